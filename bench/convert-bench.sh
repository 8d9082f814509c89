#!/usr/bin/env bash
# pelmaro-convert against the tools a build would otherwise call, in one run:
#  (a) 1,000 RAW files of 176 x 220 with mask planes turned into BMP files:
#      one `pelmaro-convert -q` call (pictures and masks) against a shell loop
#      of one ffmpeg call per file, and against one Python process using Pillow
#      (pixel planes only);
#  (b) one 4096 x 4096 RAW file (with its mask plane) turned into BMP files,
#      against ffmpeg on the same file, and against plain_stream.c, the
#      plainest C program that streams 64 rows at a time (picture and mask);
#  (c) one 4096 x 4096 24-bit BMP with its mask BMP turned into a RAW file,
#      against ffmpeg's exact mode (nearest neighbour, rgb565be, pixel plane
#      only), with the peak memory of pelmaro-convert;
#  (d) 1,000 BMP files of 176 x 220 with mask BMPs turned into RAW files, one
#      `pelmaro-convert -q` call against one Python process using Pillow
#      (masks included);
#  (d2) 1,000 RGBA PNG files of 176 x 220 turned into RAW files with their
#      masks from the alpha channel, one `pelmaro-convert -q` call against one
#      Python process using Pillow doing the same (RGB565 big-endian words,
#      then the packed mask plane); the two must write the same files.
# Prints each comparison as the other tool's time over pelmaro-convert's (above
# 1: pelmaro-convert is faster); a tool that is missing and cannot be installed
# skips its comparison with a message.
#
# Usage: bench/convert-bench.sh [path/to/pelmaro-convert]
#   Without a path, builds pelmaro-convert (Release) into build-bench/.
# Environment:
#   BENCH_FILES             number of small files (default 1000)
#   BENCH_RUNS              timed runs of each fast command (default 10)
#   BENCH_FFMPEG_LOOP_RUNS  timed runs of the ffmpeg loop (default 1: it takes minutes)
#   BENCH_DIR               work folder (default: a temporary folder, removed after)
set -euo pipefail

repo=$(cd "$(dirname "$0")/.." && pwd)
files=${BENCH_FILES:-1000}
runs=${BENCH_RUNS:-10}
loop_runs=${BENCH_FFMPEG_LOOP_RUNS:-1}
width=176
height=220
big=4096

say() { printf '%s\n' "$*" >&2; }

# --- tools ---------------------------------------------------------------------

install_missing() {
  local wanted=() package
  for package in "$@"; do
    dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed' ||
      wanted+=("$package")
  done
  [ ${#wanted[@]} -eq 0 ] && return 0
  local as_root=()
  if [ "$(id -u)" -ne 0 ]; then
    command -v sudo >/dev/null || { say "Not installed (no root, no sudo): ${wanted[*]}"; return 0; }
    as_root=(sudo)
  fi
  command -v apt-get >/dev/null || { say "Not installed (no apt-get): ${wanted[*]}"; return 0; }
  say "Installing: ${wanted[*]}"
  "${as_root[@]}" env DEBIAN_FRONTEND=noninteractive apt-get update -qq >&2 || true
  "${as_root[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends \
    "${wanted[@]}" >&2 || say "Could not install all of: ${wanted[*]}"
}

install_missing ffmpeg python3-pil hyperfine

convert=${1:-}
if [ -z "$convert" ]; then
  say "Building pelmaro-convert (Release) in build-bench/ ..."
  cmake -S "$repo" -B "$repo/build-bench" -DCMAKE_BUILD_TYPE=Release >/dev/null
  cmake --build "$repo/build-bench" --target pelmaro-convert -j"$(nproc)" >/dev/null
  convert="$repo/build-bench/pelmaro-convert"
fi
convert=$(realpath "$convert")
[ -x "$convert" ] || { say "No program at $convert"; exit 2; }

have_ffmpeg=0
command -v ffmpeg >/dev/null && have_ffmpeg=1
pillow_python=
for candidate in /usr/bin/python3 python3; do
  if command -v "$candidate" >/dev/null && "$candidate" -c 'import PIL' 2>/dev/null; then
    pillow_python=$(command -v "$candidate")
    break
  fi
done
[ "$have_ffmpeg" -eq 1 ] || say "ffmpeg is missing: its comparisons are skipped."
[ -n "$pillow_python" ] || say "Pillow (python3-pil) is missing: its comparison is skipped."

# --- data ----------------------------------------------------------------------

if [ -n "${BENCH_DIR:-}" ]; then
  work=$BENCH_DIR
  mkdir -p "$work"
else
  work=$(mktemp -d)
  trap 'rm -rf "$work"' EXIT
fi
cd "$work"
rm -rf raw bmp out
mkdir -p raw bmp out/pelmaro out/ffmpeg out/pillow out/big out/plain out/bmp-pelmaro out/bmp-pillow

# Random pixels (the converters' work does not depend on them) and a full mask plane.
pixels=$((width * height))
file_bytes=$((2 * pixels + (pixels + 7) / 8))
say "Writing $files RAW files of ${width}x${height} ($file_bytes bytes each) and one of ${big}x${big} ..."
head -c $((file_bytes * files)) /dev/urandom | split -a 4 -d -b "$file_bytes" - raw/pic
for part in raw/pic*; do mv "$part" "$part.raw"; done
big_pixels=$((big * big))
head -c $((2 * big_pixels + (big_pixels + 7) / 8)) /dev/urandom >big.raw

cat >pillow_convert.py <<EOF
# One process turning every RAW pixel plane (RGB565, big-endian) into a BMP file.
import array, os, sys
from PIL import Image
width, height = $width, $height
for path in sys.argv[2:]:
    with open(path, "rb") as source:
        words = array.array("H", source.read(2 * width * height))
    if sys.byteorder == "little":
        words.byteswap()  # Pillow's 5-6-5 unpacker reads little-endian words
    picture = Image.frombytes("RGB", (width, height), words.tobytes(), "raw", "BGR;16")
    name = os.path.basename(path)[:-3] + "bmp"
    picture.save(os.path.join(sys.argv[1], name), "BMP")
EOF

# The BMP inputs (pictures and masks) are the converter's own output for the RAW files.
say "Writing their BMP files ..."
"$convert" -q -s ${width}x${height} -o bmp raw/*.raw
"$convert" -q -s ${big}x${big} -o . big.raw
[ -f big.BMP ] && [ -f big_mask.BMP ] || { say "No BMP of big.raw"; exit 2; }

cc=$(command -v cc || command -v gcc || command -v clang || true)
plain=
if [ -n "$cc" ]; then
  "$cc" -O2 -o plain_stream "$repo/bench/plain_stream.c" && plain=$PWD/plain_stream
fi
[ -n "$plain" ] || say "No C compiler: the plain C comparison is skipped."

cat >pillow_to_raw.py <<EOF
# One process turning every BMP and its _mask.BMP into a RAW file: RGB565
# big-endian words, then one bit a pixel, black set, first pixel in the 0x80 bit.
import array, os, sys
from PIL import Image, ImageOps
for path in sys.argv[2:]:
    picture = Image.open(path).convert("RGB")
    words = array.array("H", picture.convert("BGR;16").tobytes())
    if sys.byteorder == "little":
        words.byteswap()
    mask_path = path[:-4] + "_mask" + path[-4:]
    if os.path.exists(mask_path):
        mask = ImageOps.invert(Image.open(mask_path).convert("L")).convert("1", dither=Image.NONE)
        bits = mask.tobytes()  # rows of 176 pixels fill whole bytes
    else:
        bits = b"\\xff" * ((picture.width * picture.height + 7) // 8)
    name = os.path.basename(path)[:-3] + "RAW"
    with open(os.path.join(sys.argv[1], name), "wb") as target:
        target.write(words.tobytes())
        target.write(bits)
EOF

# RGBA pictures like a program's artwork (smooth colour with some grain,
# opaque in the middle, fading out to transparent corners): 50 drawn, copied
# under the other names.
cat >make_rgba_png.py <<EOF
import os, shutil, sys
from PIL import Image, ImageChops
width, height = $width, $height
folder, count = sys.argv[1], int(sys.argv[2])
red = Image.linear_gradient("L").resize((width, height))
green = Image.radial_gradient("L").resize((width, height))
grain = Image.effect_noise((width, height), 4)
alpha = Image.radial_gradient("L").resize((width, height)).point(
    lambda d: 255 if d < 150 else (0 if d > 200 else (200 - d) * 255 // 50))
for i in range(count):
    name = os.path.join(folder, "pic%04d.png" % i)
    if i >= 50:
        shutil.copyfile(os.path.join(folder, "pic%04d.png" % (i % 50)), name)
        continue
    r = ImageChops.offset(red, 3 * i % width, 0)
    g = ImageChops.add(ImageChops.offset(green, 0, 5 * i % height), grain, 1, -128)
    b = ImageChops.offset(grain, 7 * i % width, 11 * i % height)
    Image.merge("RGBA", (r, g, b, alpha)).save(name)
EOF

cat >pillow_png_to_raw.py <<EOF
# One process turning every RGBA PNG into a RAW file with its mask from the
# alpha channel: RGB565 big-endian words of the colours as stored, then one
# bit a pixel, set where alpha >= 128, the first pixel in the 0x80 bit.
import array, os, sys
from PIL import Image
drawn = [255 if a >= 128 else 0 for a in range(256)]
for path in sys.argv[2:]:
    picture = Image.open(path).convert("RGBA")
    words = array.array("H", picture.convert("RGB").convert("BGR;16").tobytes())
    if sys.byteorder == "little":
        words.byteswap()
    bits = picture.getchannel("A").point(drawn, "1").tobytes()  # rows of 176 pixels fill whole bytes
    name = os.path.basename(path)[:-3] + "RAW"
    with open(os.path.join(sys.argv[1], name), "wb") as target:
        target.write(words.tobytes())
        target.write(bits)
EOF

cat >ffmpeg_loop.sh <<EOF
for f in raw/*.raw; do
  name=\${f##*/}
  ffmpeg -v error -y -f rawvideo -pix_fmt rgb565be -s ${width}x${height} -i "\$f" -frames:v 1 "out/ffmpeg/\${name%.raw}.bmp"
done
EOF

# --- timing --------------------------------------------------------------------

# measure <runs> <warmup runs> <command>: prints the mean wall time in seconds.
measure() {
  local count=$1 warmup=$2 command=$3
  if command -v hyperfine >/dev/null; then
    hyperfine --shell=bash --style=basic --runs "$count" --warmup "$warmup" \
      --export-csv timing.csv "$command" >&2
    awk -F, 'NR == 2 { print $2 }' timing.csv
    return
  fi
  local i
  for ((i = 0; i < warmup; i++)); do bash -c "$command" >/dev/null; done
  : >timing.txt
  for ((i = 0; i < count; i++)); do
    if [ -x /usr/bin/time ]; then
      /usr/bin/time -f %e -a -o timing.txt bash -c "$command" >/dev/null
    else
      local start end
      start=$(date +%s.%N)
      bash -c "$command" >/dev/null
      end=$(date +%s.%N)
      echo "$end - $start" | bc -l >>timing.txt
    fi
  done
  awk '{ sum += $1 } END { printf "%.6f\n", sum / NR }' timing.txt
}

results=()
# report <what> <ours> <theirs>
report() {
  local what=$1 ours=$2 theirs=$3
  results+=("$(awk -v what="$what" -v ours="$ours" -v theirs="$theirs" 'BEGIN {
    printf "%-44s %9.3f s %9.3f s %8.2f x", what, ours, theirs, theirs / ours }')")
}

say ""
say "== pelmaro-convert -q on $files files (pictures and masks)"
ours_small=$(measure "$runs" 1 "'$convert' -q -s ${width}x${height} -o out/pelmaro raw/*.raw")

if [ -n "$pillow_python" ]; then
  say "== one Pillow process on $files files (pixel planes only)"
  pillow=$(measure "$runs" 1 "'$pillow_python' pillow_convert.py out/pillow raw/*.raw")
  report "$files files: Pillow, one process" "$ours_small" "$pillow"
fi
if [ "$have_ffmpeg" -eq 1 ]; then
  say "== one ffmpeg call per file, $files files ($loop_runs run(s); this takes minutes)"
  ffmpeg_loop=$(measure "$loop_runs" 0 "bash ffmpeg_loop.sh")
  report "$files files: ffmpeg, one call per file" "$ours_small" "$ffmpeg_loop"
fi

say "== pelmaro-convert -q on one ${big}x${big} file (picture and mask)"
ours_big=$(measure 5 1 "'$convert' -q -s ${big}x${big} -o out/big big.raw")
if [ "$have_ffmpeg" -eq 1 ]; then
  say "== ffmpeg on the same file"
  ffmpeg_big=$(measure 5 1 "ffmpeg -v error -y -f rawvideo -pix_fmt rgb565be -s ${big}x${big} -i big.raw -frames:v 1 out/big/ffmpeg.bmp")
  report "${big}x${big}: ffmpeg" "$ours_big" "$ffmpeg_big"
fi
if [ -n "$plain" ]; then
  say "== plain C, 64 rows at a time, on the same file"
  plain_big=$(measure 5 1 "'$plain' $big $big big.raw out/plain/big.bmp out/plain/big_mask.bmp")
  report "${big}x${big}: plain C streaming" "$ours_big" "$plain_big"
fi

say "== pelmaro-convert -q on one ${big}x${big} BMP and its mask BMP"
ours_big_bmp=$(measure 5 1 "'$convert' -q -o out/big big.BMP")
peak_kib=
if [ -x /usr/bin/time ]; then
  peak_kib=$(/usr/bin/time -f %M "$convert" -q -o out/big big.BMP 2>&1 >/dev/null | tail -1)
  results+=("$(awk -v kib="$peak_kib" 'BEGIN {
    printf "%-44s %9.1f MiB", "BMP 4096x4096 -> RAW: peak memory", kib / 1024 }')")
fi
if [ "$have_ffmpeg" -eq 1 ]; then
  say "== ffmpeg, exact mode, on the same BMP (pixel plane only)"
  ffmpeg_big_bmp=$(measure 5 1 "ffmpeg -v error -y -i big.BMP -sws_flags neighbor -pix_fmt rgb565be -f rawvideo out/big/ffmpeg.raw")
  report "BMP ${big}x${big} -> RAW: ffmpeg exact" "$ours_big_bmp" "$ffmpeg_big_bmp"
fi

say "== pelmaro-convert -q on $files BMP files and their masks"
ours_small_bmp=$(measure "$runs" 1 "'$convert' -q -o out/bmp-pelmaro \$(ls bmp/*.BMP | grep -v _mask)")
if [ -n "$pillow_python" ]; then
  say "== one Pillow process on the same files (masks included)"
  pillow_bmp=$(measure "$runs" 1 "'$pillow_python' pillow_to_raw.py out/bmp-pillow \$(ls bmp/*.BMP | grep -v _mask)")
  report "$files BMP files -> RAW: Pillow, one process" "$ours_small_bmp" "$pillow_bmp"
fi

if [ -n "$pillow_python" ]; then
  say "== pelmaro-convert -q on $files RGBA PNG files (masks from alpha)"
  mkdir -p png out/png-pelmaro out/png-pillow
  "$pillow_python" make_rgba_png.py png "$files"
  ours_png=$(measure "$runs" 1 "'$convert' -q -o out/png-pelmaro png/*.png")
  say "== one Pillow process on the same files (masks from alpha)"
  pillow_png=$(measure "$runs" 1 "'$pillow_python' pillow_png_to_raw.py out/png-pillow png/*.png")
  if ! diff -rq out/png-pelmaro out/png-pillow >/dev/null; then
    say "pelmaro-convert and Pillow wrote different RAW files: not the same work."
    exit 1
  fi
  report "$files RGBA PNG -> RAW, alpha masks: Pillow" "$ours_png" "$pillow_png"
fi

echo
printf 'pelmaro-convert: %d files of %dx%d in %.3f s (%.3f ms a file); %dx%d in %.3f s\n' \
  "$files" "$width" "$height" "$ours_small" "$(awk -v t="$ours_small" -v n="$files" 'BEGIN { print 1000 * t / n }')" \
  "$big" "$big" "$ours_big"
printf 'BMP -> RAW: %d files in %.3f s; %dx%d in %.3f s, peak %s KiB\n' \
  "$files" "$ours_small_bmp" "$big" "$big" "$ours_big_bmp" "${peak_kib:-?}"
printf '%-44s %11s %11s %10s\n' "comparison" "pelmaro" "other" "speed-up"
for line in "${results[@]}"; do echo "$line"; done

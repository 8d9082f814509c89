#!/usr/bin/env bash
# pelmaro-convert against the tools a build would otherwise call, in one run:
#  (a) 1,000 RAW files of 176 x 220 with mask planes turned into BMP files:
#      one `pelmaro-convert -q` call (pictures and masks) against a shell loop
#      of one ffmpeg call per file, and against one Python process using Pillow
#      (pixel planes only);
#  (b) one 4096 x 4096 RAW file (with its mask plane) turned into BMP files,
#      against ffmpeg on the same file.
# Goals: (a) at least 50 x faster than the ffmpeg loop and 2 x faster than
# Pillow, (b) at least 2 x faster than ffmpeg. Exits 1 when a goal measured
# here is missed, 0 otherwise; a tool that is missing and cannot be installed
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
  cmake -S "$repo" -B "$repo/build-bench" -DCMAKE_BUILD_TYPE=Release \
    -DPELMARO_BUILD_TESTS=OFF -DPELMARO_BUILD_BENCHMARKS=OFF >/dev/null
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
rm -rf raw out
mkdir -p raw out/pelmaro out/ffmpeg out/pillow out/big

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
missed=0
# report <what> <ours> <theirs> <goal>
report() {
  local what=$1 ours=$2 theirs=$3 goal=$4
  local line
  line=$(awk -v what="$what" -v ours="$ours" -v theirs="$theirs" -v goal="$goal" 'BEGIN {
    ratio = theirs / ours
    met = ratio >= goal
    printf "%-44s %9.3f s %9.3f s %8.1f x  (goal %s x: %s)", what, ours, theirs, ratio, goal,
           (met ? "met" : "MISSED")
    exit (met ? 0 : 1) }') || missed=1
  results+=("$line")
}

say ""
say "== pelmaro-convert -q on $files files (pictures and masks)"
ours_small=$(measure "$runs" 1 "'$convert' -q -s ${width}x${height} -o out/pelmaro raw/*.raw")

if [ -n "$pillow_python" ]; then
  say "== one Pillow process on $files files (pixel planes only)"
  pillow=$(measure "$runs" 1 "'$pillow_python' pillow_convert.py out/pillow raw/*.raw")
  report "$files files: Pillow, one process" "$ours_small" "$pillow" 2
fi
if [ "$have_ffmpeg" -eq 1 ]; then
  say "== one ffmpeg call per file, $files files ($loop_runs run(s); this takes minutes)"
  ffmpeg_loop=$(measure "$loop_runs" 0 "bash ffmpeg_loop.sh")
  report "$files files: ffmpeg, one call per file" "$ours_small" "$ffmpeg_loop" 50
fi

say "== pelmaro-convert -q on one ${big}x${big} file (picture and mask)"
ours_big=$(measure 5 1 "'$convert' -q -s ${big}x${big} -o out/big big.raw")
if [ "$have_ffmpeg" -eq 1 ]; then
  say "== ffmpeg on the same file"
  ffmpeg_big=$(measure 5 1 "ffmpeg -v error -y -f rawvideo -pix_fmt rgb565be -s ${big}x${big} -i big.raw -frames:v 1 out/big/ffmpeg.bmp")
  report "${big}x${big}: ffmpeg" "$ours_big" "$ffmpeg_big" 2
fi

echo
printf 'pelmaro-convert: %d files of %dx%d in %.3f s (%.3f ms a file); %dx%d in %.3f s\n' \
  "$files" "$width" "$height" "$ours_small" "$(awk -v t="$ours_small" -v n="$files" 'BEGIN { print 1000 * t / n }')" \
  "$big" "$big" "$ours_big"
printf '%-44s %11s %11s %10s\n' "comparison" "pelmaro" "other" "speed-up"
for line in "${results[@]}"; do echo "$line"; done
[ "$missed" -eq 0 ] || { echo "A goal was missed."; exit 1; }

#!/usr/bin/env bash
# Converts the pictures of samples/ with pelmaro-convert, as the window's Convert
# would, into an output folder, and lists each file written.
# Usage: scripts/demo.sh <pelmaro-convert> <output folder>
set -euo pipefail
if [ $# -ne 2 ]; then
  echo "usage: $0 <pelmaro-convert> <output folder>" >&2
  exit 2
fi
convert="$1"
out="$2"
samples="$(cd "$(dirname "$0")/../samples" && pwd)"

# Every RAW file and every picture, but not the masks: a mask is read with its picture.
sources=()
for file in "$samples"/*.raw "$samples"/*.bmp; do
  case "$file" in
    *_mask.bmp) ;;
    *) sources+=("$file") ;;
  esac
done

mkdir -p "$out"
echo "Converting ${#sources[@]} sample pictures into $out/:"
# The files written, then what each RAW file puts into flash.
"$convert" --verbose --output-dir "$out" "${sources[@]}" |
    sed -e '/ bytes of flash/!s/^/  wrote /' -e '/ bytes of flash/s/^/  /'
echo "Done: the BMP files open in any picture viewer; in a desktop session ./run.sh opens the window."

#!/usr/bin/env bash
# How long a C compiler takes over `pelmaro-convert -f c` output: the C file of
# a 512 x 512 picture with its mask plane (557,056 bytes) written as string
# literals (the default) and as a brace list (--c-braces), each compiled with
# `-O2 -c` by gcc and, when present, clang-14. Prints the mean time of each
# form and the ratio brace list / string literals (the speed-up).
#
# Usage: bench/c-compile-bench.sh [path/to/pelmaro-convert]
#   Without a path, uses build/pelmaro-convert.
# Environment:
#   BENCH_RUNS  timed compilations of each form (default 5)
set -euo pipefail

repo=$(cd "$(dirname "$0")/.." && pwd)
convert=$(realpath "${1:-$repo/build/pelmaro-convert}")
runs=${BENCH_RUNS:-5}
[ -x "$convert" ] || { echo "No program at $convert" >&2; exit 2; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# 512 x 512 words and 32,768 mask bytes of noise: nothing for a compressor.
head -c $((512 * 512 * 2 + 512 * 512 / 8)) /dev/urandom >"$work/art(512x512).raw"
"$convert" -q -f c -o "$work/strings" "$work/art(512x512).raw"
"$convert" -q -f c --c-braces -o "$work/braces" "$work/art(512x512).raw"

# Mean seconds of `runs` compilations of one file.
mean_seconds() {
  local compiler=$1 source=$2 start end
  start=$(date +%s.%N)
  for _ in $(seq "$runs"); do
    "$compiler" -O2 -Wall -Wextra -Werror -c "$source" -o "$work/art.o"
  done
  end=$(date +%s.%N)
  awk -v s="$start" -v e="$end" -v n="$runs" 'BEGIN { print (e - s) / n }'
}

for compiler in gcc clang-14; do
  command -v "$compiler" >/dev/null || { echo "$compiler: not installed, skipped"; continue; }
  strings=$(mean_seconds "$compiler" "$work/strings/art.c")
  braces=$(mean_seconds "$compiler" "$work/braces/art.c")
  printf '%-9s string literals %.3f s, brace list %.3f s: %.1f x faster\n' \
    "$compiler" "$strings" "$braces" "$(awk -v b="$braces" -v s="$strings" 'BEGIN { print b / s }')"
done

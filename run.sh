#!/usr/bin/env bash
# Builds Pelmaro (Release) and starts its window.
set -euo pipefail
cd "$(dirname "$0")"
scripts/install-deps.sh build
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release -DPELMARO_BUILD_TESTS=OFF -DPELMARO_BUILD_BENCHMARKS=OFF >/dev/null
cmake --build build --target pelmaro -j"$(nproc)"
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "Pelmaro's window needs a desktop session (no DISPLAY or WAYLAND_DISPLAY is set)." >&2
  exit 1
fi
exec build/pelmaro

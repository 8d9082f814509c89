#!/usr/bin/env bash
# Builds Pelmaro with its tests and runs every test; exits non-zero on any failure.
set -euo pipefail
cd "$(dirname "$0")"
scripts/install-deps.sh test
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release -DPELMARO_BUILD_TESTS=ON -DPELMARO_BUILD_BENCHMARKS=ON
cmake --build build -j"$(nproc)"
cd build
ctest --output-on-failure -j"$(nproc)"

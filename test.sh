#!/usr/bin/env bash
# Builds Pelmaro with its tests and runs every test; exits non-zero on any failure.
#
#   ./test.sh          the Release build (build/) and its tests, the Debian
#                      package (label package) among them, then every test
#                      again under AddressSanitizer and UndefinedBehaviorSanitizer
#                      (preset asan, build-asan/), then each fuzz target for
#                      PELMARO_FUZZ_SECONDS (default 60) from its seeds (preset
#                      fuzz, clang, build-fuzz/), then pelmaro-convert.exe
#                      cross-built with MinGW-w64 and its tests under Wine
#                      (preset windows, build-windows/), then the engine and
#                      the converter built to WebAssembly and their tests in
#                      Node, with the web page's in Chromium (preset web,
#                      build-web/). CI runs this.
#   ./test.sh --quick  the Release build and its tests only (clang, which only
#                      the fuzz targets need, is then not installed).
# The package test is left out of the sanitizer run: a package is made from the
# Release programs.
set -euo pipefail
cd "$(dirname "$0")"

all=true
case "${1:-}" in
  "" | --all) ;;
  --quick) all=false ;;
  *) echo "usage: $0 [--quick]" >&2; exit 2 ;;
esac
jobs="$(nproc)"
# Each stage ends with the time it took, so that a slow one shows in the log.
stage_start=$SECONDS
stage_done() {
  echo "== $1: $((SECONDS - stage_start)) s"
  stage_start=$SECONDS
}

if $all; then
  scripts/install-deps.sh test fuzz windows web
else
  scripts/install-deps.sh test
fi
stage_done "installing packages"
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release -DPELMARO_BUILD_TESTS=ON -DPELMARO_BUILD_BENCHMARKS=ON
cmake --build build -j"$jobs"
stage_done "Release build"
(cd build && ctest --output-on-failure -j"$jobs")
stage_done "Release tests"

if $all; then
  cmake --preset asan
  cmake --build --preset asan -j"$jobs"
  stage_done "sanitizer build"
  ctest --preset asan -j"$jobs"
  stage_done "sanitizer tests"

  cmake --preset fuzz -DPELMARO_FUZZ_SECONDS="${PELMARO_FUZZ_SECONDS:-60}"
  cmake --build --preset fuzz -j"$jobs"
  stage_done "fuzz build"
  ctest --preset fuzz -j"$jobs"
  stage_done "fuzz runs"

  cmake --preset windows
  cmake --build --preset windows -j"$jobs"
  stage_done "Windows build"
  ctest --preset windows -j"$jobs"
  stage_done "Windows tests under Wine"

  cmake --preset web
  cmake --build --preset web -j"$jobs"
  stage_done "WebAssembly build"
  ctest --preset web -j"$jobs"
  stage_done "WebAssembly tests in Node and Chromium"
fi

#!/usr/bin/env bash
# Installs the Debian packages that are missing, with apt-get (through sudo
# when not root). Usage: scripts/install-deps.sh [build] [test] [fuzz] [windows] [web]
#   build  the programs, their manual pages and the Debian package (always)
#   test   the Release suite and the benchmarks (with avr-gcc and arm-none-eabi-gcc,
#          which the firmware tests compile the C output with, and groff, which
#          reads the generated manual page)
#   fuzz   clang and its libFuzzer runtime, for the fuzz targets
#   windows  MinGW-w64 and Wine, to cross-build pelmaro-convert.exe and run it
#          (the `windows` preset), and groff for the text of its manual in the zip
#   web    Emscripten (with its clang, lld, binaryen and the acorn module it runs
#          under Node), to build the engine and pelmaro-convert to WebAssembly
#          and run them and their tests in Node (the `web` preset), with npm
#          and chromium for the test of the web page
set -euo pipefail

build_packages=(cmake g++ make qt6-base-dev libstb-dev libcli11-dev libgl-dev fonts-dejavu-core fonts-liberation2 dpkg-dev file)
test_packages=(libgtest-dev libgmock-dev libbenchmark-dev python3 xvfb xdotool x11-utils imagemagick
               lintian bash-completion gcc ninja-build zlib1g-dev gcc-avr avr-libc
               gcc-arm-none-eabi libnewlib-arm-none-eabi groff-base)
fuzz_packages=(clang-14 libclang-rt-14-dev)
windows_packages=(g++-mingw-w64-x86-64-posix wine64 ninja-build groff-base)
web_packages=(emscripten node-acorn nodejs python3 ninja-build chromium)

wanted=("${build_packages[@]}")
for set in "$@"; do
  case "$set" in
    build) ;;
    test) wanted+=("${test_packages[@]}") ;;
    fuzz) wanted+=("${fuzz_packages[@]}") ;;
    windows) wanted+=("${windows_packages[@]}") ;;
    web) wanted+=("${web_packages[@]}")
         # Some nodejs packages bring npm with them; Debian's comes apart.
         command -v npm >/dev/null || wanted+=(npm) ;;
    *) echo "usage: $0 [build] [test] [fuzz] [windows] [web]" >&2; exit 2 ;;
  esac
done

missing=()
for package in "${wanted[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$package")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "Installing: ${missing[*]}"
as_root=()
if [ "$(id -u)" -ne 0 ]; then
  if ! command -v sudo >/dev/null; then
    echo "Missing packages (${missing[*]}) and no sudo to install them: install them as root." >&2
    exit 1
  fi
  as_root=(sudo)
fi
"${as_root[@]}" env DEBIAN_FRONTEND=noninteractive apt-get update -qq
"${as_root[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}"

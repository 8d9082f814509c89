#!/usr/bin/env bash
# Builds Pelmaro (Release) and starts its window. Without a desktop session (no
# DISPLAY or WAYLAND_DISPLAY) it converts the pictures of samples/ with
# pelmaro-convert into <build>/samples-out/ instead.
#
# PELMARO_BUILD_DIR names the build folder (default: build). A new folder is
# configured with the defaults (the programs and their manual pages, which is
# what `cmake --install` and the package take); a folder that is already
# configured keeps its settings.
#
# ./run.sh --web builds the web page with the `web` preset (Emscripten) and
# serves build-web/web on 127.0.0.1 (port PELMARO_WEB_PORT, default 8000)
# until interrupted.
set -euo pipefail
cd "$(dirname "$0")"
if [ "${1:-}" = "--web" ]; then
  scripts/install-deps.sh web
  [ -f build-web/CMakeCache.txt ] || cmake --preset web >/dev/null
  cmake --build --preset web --target pelmaro_web -j"${PELMARO_JOBS:-1}"
  echo "Open the address below in a browser; Ctrl+C stops the server."
  exec python3 web/serve.py build-web/web --port "${PELMARO_WEB_PORT:-8000}"
fi
build="${PELMARO_BUILD_DIR:-build}"
scripts/install-deps.sh build
if [ ! -f "$build/CMakeCache.txt" ]; then
  cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release >/dev/null
fi
cmake --build "$build" -j"$(nproc)"
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "Pelmaro's window needs a desktop session (no DISPLAY or WAYLAND_DISPLAY is set): converting samples/ with pelmaro-convert instead."
  exec scripts/demo.sh "$build/pelmaro-convert" "$build/samples-out"
fi
exec "$build/pelmaro"

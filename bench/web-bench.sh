#!/bin/sh
# The web page against pelmaro-convert on the same files (see web-bench.mjs).
# Needs the web preset built with its page test's packages installed
# (ctest --preset web -R npm-ci) and a native build.
#   bench/web-bench.sh [build-web] [pelmaro-convert]
set -eu
here=$(cd "$(dirname "$0")" && pwd)
root=$(dirname "$here")
build_web=${1:-$root/build-web}
converter=${2:-$root/build/pelmaro-convert}
for needed in "$build_web/web/index.html" "$build_web/web-test/node_modules/playwright-core" "$converter"; do
  if [ ! -e "$needed" ]; then
    echo "web-bench: $needed is missing" >&2
    exit 1
  fi
done
exec node "$here/web-bench.mjs" "$build_web" "$(cd "$(dirname "$converter")" && pwd)/$(basename "$converter")" \
  "$root/web/serve.py" "${CHROMIUM:-/usr/bin/chromium}"

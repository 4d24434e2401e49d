#!/usr/bin/env bash
# Builds the web page into build-web/web/ (index.html is the entry) and
# serves that folder on 127.0.0.1 with Python's static server:
#   scripts/web.sh [--build-only] [PORT]
# Installs what is missing first (scripts/install-deps.sh). The C libraries
# are built once into build-web/deps and kept there.
set -euo pipefail
cd "$(dirname "$0")/.."
build_only=0
if [ "${1:-}" = "--build-only" ]; then build_only=1; shift; fi
port=${1:-8000}

scripts/install-deps.sh
scripts/web-deps.sh build-web/deps
# Debian's emscripten runs its optimiser with node, which finds Debian's
# acorn only here.
export NODE_PATH=/usr/share/nodejs${NODE_PATH:+:$NODE_PATH}
if [ ! -f build-web/engine/build.ninja ]; then
  emcmake cmake -S web -B build-web/engine -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DKORINA_WEB_DEPS="$PWD/build-web/deps" -DKORINA_WEB_OUT="$PWD/build-web/web" >/dev/null
fi
cmake --build build-web/engine
echo "The page: $PWD/build-web/web/index.html"
[ "$build_only" = 1 ] && exit 0
echo "Serving it at http://127.0.0.1:$port/ (Ctrl+C ends)"
exec python3 -m http.server "$port" --bind 127.0.0.1 --directory build-web/web

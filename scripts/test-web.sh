#!/usr/bin/env bash
# The web page's tests: builds the page (scripts/web.sh --build-only) and
# drives it in headless Chromium and Firefox ESR against `korina export`
# of the desktop build (build/, made by scripts/build.sh tests):
#   scripts/test-web.sh [--browser chrome|firefox]...
# Browser profiles live in temporary folders, removed afterwards.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/web.sh --build-only >/dev/null
export NODE_PATH=$PWD/build-web/tests/node_modules
cp web/tests/page-test.mjs web/tests/bench.mjs web/tests/browsers.mjs build-web/tests/
exec node build-web/tests/page-test.mjs --korina build/app/korina --page build-web/web "$@"

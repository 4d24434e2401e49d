#!/usr/bin/env bash
# The web page's tests: builds the page (scripts/web.sh --build-only),
# checks the engine's glyph inks in node, and drives it in headless Chromium and Firefox ESR against `korina export`
# of the desktop build (build/, made by scripts/build.sh tests):
#   scripts/test-web.sh [--browser chrome|firefox]...
# Browser profiles live in temporary folders, removed afterwards.
set -euo pipefail
cd "$(dirname "$0")/.."
# puppeteer-core into build-web/tests (a fresh checkout has none yet).
scripts/install-deps.sh --browser-tests >/dev/null
scripts/web.sh --build-only >/dev/null
export NODE_PATH=$PWD/build-web/tests/node_modules
cp web/tests/page-test.mjs web/tests/bench.mjs web/tests/browsers.mjs web/tests/engine-inks.mjs \
  web/tests/animation-test.mjs build-web/tests/
# The engine's glyph inks against the desktop's outlines, in node.
node build-web/tests/engine-inks.mjs --engine build-web/engine/korina-engine.js \
  --inks build/app/korina_glyph_ink_table
# The page of an animated picture as both browsers play it.
node build-web/tests/animation-test.mjs --korina build/app/korina "$@"
exec node build-web/tests/page-test.mjs --korina build/app/korina --page build-web/web "$@"

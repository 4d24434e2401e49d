#!/usr/bin/env bash
# Takes the README's picture of the web page (docs/web-page.png): the page
# from build-web/web (scripts/web.sh --build-only) in headless Chromium,
# with the sunset photograph of the window's pictures (scripts/sunset.sh).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/web.sh --build-only >/dev/null
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# The window's photograph (scripts/sunset.sh), twice its size for the page's
# larger view.
scripts/sunset.sh "$work/small.jpg"
djpeg "$work/small.jpg" | convert - -resize 640x480 ppm:- | cjpeg -quality 90 -outfile "$work/sunset.jpg"
export NODE_PATH=$PWD/build-web/tests/node_modules
cp web/tests/screenshot.mjs web/tests/browsers.mjs build-web/tests/
node build-web/tests/screenshot.mjs --page build-web/web --picture "$work/sunset.jpg" --out docs/web-page.png

#!/usr/bin/env bash
# Takes the README's picture of the web page (docs/web-page.png): the page
# from build-web/web (scripts/web.sh --build-only) in headless Chromium,
# with the same sunset photograph as scripts/screenshot.sh draws.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/web.sh --build-only >/dev/null
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
convert -size 640x480 gradient:'#2a3a7c'-'#ffb35c' \
  \( -size 640x480 -seed 5 plasma:'#ffffff'-'#c9a0a0' -blur 0x8 \) -compose soft-light -composite \
  \( -size 640x480 xc:none -fill '#fff1b8' -draw 'circle 392,272 392,216' -blur 0x18 \) -compose over -composite \
  -fill '#fffae6' -draw 'circle 392,272 392,234' \
  -fill '#4a3560' -draw 'polygon 0,336 72,284 140,312 224,248 300,320 412,300 500,256 580,300 640,280 640,480 0,480' \
  -fill '#24193a' -draw 'polygon 0,408 100,360 240,396 380,368 524,400 640,376 640,480 0,480' \
  -attenuate 0.5 +noise Gaussian -blur 0x0.7 ppm:- | cjpeg -quality 90 -outfile "$work/sunset.jpg"
export NODE_PATH=$PWD/build-web/tests/node_modules
cp web/tests/screenshot.mjs web/tests/browsers.mjs build-web/tests/
node build-web/tests/screenshot.mjs --page build-web/web --picture "$work/sunset.jpg" --out docs/web-page.png

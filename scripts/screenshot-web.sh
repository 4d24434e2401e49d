#!/usr/bin/env bash
# Takes the docs' pictures of the web page from build-web/web
# (scripts/web.sh --build-only), opened from its file as a person does, with
# the sunset photograph of the window's pictures (scripts/sunset.sh):
# - docs/web-page.png: Chromium at 1280 x 800 (README.md, WEB.md);
# - docs/web-page-firefox.png: Firefox ESR at 1280 x 800 with ordinary
#   scroll bars;
# - docs/web-page-dark.png: Chromium at 1280 x 800 in the browser's dark mode;
# - docs/web-page-phone.png, docs/web-page-phone-firefox.png: the page
#   390 x 844, as on a phone, in each browser: the top screen and the one
#   scrolled down to the preview, side by side.
# Each is made small: a palette of its own (pngquant), then optipng.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh --browser-tests optipng pngquant >/dev/null
scripts/web.sh --build-only >/dev/null
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# The window's photograph (scripts/sunset.sh), twice its size for the page's
# larger view.
scripts/sunset.sh "$work/small.jpg"
djpeg "$work/small.jpg" | convert - -resize 640x480 ppm:- | cjpeg -quality 90 -outfile "$work/sunset.jpg"
export NODE_PATH=$PWD/build-web/tests/node_modules
cp web/tests/screenshot.mjs web/tests/browsers.mjs build-web/tests/
shot() {
  local out="$1"
  shift
  node build-web/tests/screenshot.mjs --page build-web/web --picture "$work/sunset.jpg" --out "$out" "$@"
  pngquant --quality 70-95 --speed 1 --strip --force --output "$out" "$out"
  optipng -quiet -o2 -strip all "$out"
}
shot docs/web-page.png
shot docs/web-page-firefox.png --browser firefox --scroll-bars
shot docs/web-page-dark.png --dark
# A phone's two screens side by side: the top, and scrolled down to the
# preview.
phone() {
  local out="$1"
  shift
  node build-web/tests/screenshot.mjs --page build-web/web --picture "$work/sunset.jpg" --out "$work/top.png" \
    --second "$work/preview.png" --width 390 --height 844 "$@"
  convert "$work/top.png" "$work/preview.png" -background '#888' -splice 12x0 +append -chop 12x0 "$out"
  pngquant --quality 70-95 --speed 1 --strip --force --output "$out" "$out"
  optipng -quiet -o2 -strip all "$out"
  echo "$out written"
}
phone docs/web-page-phone.png
phone docs/web-page-phone-firefox.png --browser firefox

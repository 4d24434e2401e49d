#!/usr/bin/env bash
# Measures how the page's cells come out in browsers: renders pages of
# 32 x 32 cells (red and blue alternating, written by the program's own page
# builder through build/bench/sample_pages) in headless Chromium and
# headless Firefox, without and with the square-cells line, and measures
# the cell pitch from the screenshots (scripts/cell_pitch.py). Prints a
# Markdown table: browser, square cells off/on, glyph, pitch x and y in px,
# and y / x (1 for square cells).
#
#   scripts/measure-cells.sh [--all-glyphs] [--fonts DIR]
#
# --all-glyphs  every glyph the window offers, not only ●
# --fonts DIR   the browsers see only the fonts in DIR (through a fontconfig
#               file of its own), e.g. /usr/share/fonts/truetype/dejavu for
#               a machine without a Japanese font
#
# Installs what it needs (Chromium, Firefox ESR) with scripts/install-deps.sh
# and builds the page writer if it is missing.
set -euo pipefail
cd "$(dirname "$0")/.."

all_glyphs=""
fonts=""
while [ $# -gt 0 ]; do
  case "$1" in
    --all-glyphs) all_glyphs=1; shift ;;
    --fonts) fonts="$(realpath "${2:?--fonts needs a folder}")"; shift 2 ;;
    *) echo "usage: scripts/measure-cells.sh [--all-glyphs] [--fonts DIR]" >&2; exit 2 ;;
  esac
done

scripts/install-deps.sh chromium firefox-esr
writer=build/bench/sample_pages
if [ ! -x "$writer" ]; then
  cmake --preset tests >/dev/null
  cmake --build build --target sample_pages
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
if [ -n "$fonts" ]; then
  mkdir "$work/fontcache"
  cat >"$work/fonts.conf" <<CONF
<?xml version="1.0"?>
<!DOCTYPE fontconfig SYSTEM "fonts.dtd">
<fontconfig>
  <dir>$fonts</dir>
  <cachedir>$work/fontcache</cachedir>
</fontconfig>
CONF
  export FONTCONFIG_FILE="$work/fonts.conf"
fi

# A window large enough for the whole page at any pitch the browsers give
# it; the page is centred and starts at the top.
size=900,900
sandbox=""
if [ "$(id -u)" -eq 0 ]; then sandbox="--no-sandbox"; fi  # Chromium's sandbox refuses root

chromium_shot() {  # page, screenshot
  rm -rf "$work/chromium"
  timeout 120 chromium --headless $sandbox --disable-gpu --no-first-run --disable-background-networking \
    --disable-component-update --disable-sync --hide-scrollbars --force-device-scale-factor=1 \
    --user-data-dir="$work/chromium" --window-size="$size" --screenshot="$2" "file://$1" >/dev/null 2>&1
}

firefox_shot() {  # page, screenshot
  # Firefox waits for ever on a profile folder that does not exist.
  rm -rf "$work/firefox"
  mkdir "$work/firefox"
  timeout 120 firefox-esr --headless --no-remote --profile "$work/firefox" \
    --screenshot "$2" --window-size="$size" "file://$1" >/dev/null 2>&1
}

"$writer" "$work" >"$work/pages"
echo "| browser | square cells | glyph | pitch x (px) | pitch y (px) | y / x |"
echo "|---|---|---|---|---|---|"
for browser in chromium firefox; do
  while read -r style glyph page; do
    if [ -z "$all_glyphs" ] && [ "$glyph" != "●" ]; then continue; fi
    shot="$work/shot.png"
    rm -f "$shot"
    if ! "${browser}_shot" "$page" "$shot" || [ ! -s "$shot" ]; then
      echo "$browser took no screenshot of $page" >&2
      exit 1
    fi
    read -r x y < <(scripts/cell_pitch.py "$shot" 32)
    on=off
    [ "$style" = square ] && on=on
    echo "| $browser | $on | $glyph | $x | $y | $(python3 -c "print(f'{$y / $x:.2f}')") |"
  done <"$work/pages"
done

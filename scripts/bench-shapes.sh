#!/usr/bin/env bash
# Measures 字形を選ぶ and マスの背景色 in Chromium: for the eight photographs
# build/bench/look_alike_pages draws (portraits, landscapes, a night scene,
# a detailed sample; 594 px, 6 a cell), the whole picture at 99 square cells
# through `korina export`: the plain page, ● with cell backgrounds, the set
# 図形 without and with them, 罫線, on white and on black, and the pages of
# cell backgrounds again with 上限 at half their size. Prints one line per
# page: picture, way, bytes, mean CIEDE2000 of the cells and SSIM of L* at
# 2 x 2 samples a cell (scripts/shape_cells.py).
#
#   scripts/bench-shapes.sh [--keep DIR]
set -euo pipefail
cd "$(dirname "$0")/.."
keep=""
if [ "${1:-}" = "--keep" ]; then keep="$(realpath "${2:?--keep needs a folder}")"; fi
scripts/install-deps.sh chromium
for tool in look_alike_pages; do
  [ -x build/bench/$tool ] || { cmake --preset tests >/dev/null; cmake --build build --target $tool; }
done
[ -x build/app/korina ] || cmake --build build --target korina
korina=$PWD/build/app/korina
if [ -n "$keep" ]; then
  work="$keep"
  mkdir -p "$work"
else
  work=$(mktemp -d)
  trap 'rm -rf "$work"' EXIT
fi
export HOME="$work/home" XDG_CONFIG_HOME="$work/config" XDG_CACHE_HOME="$work/cache"
mkdir -p "$HOME"
sandbox=""
if [ "$(id -u)" -eq 0 ]; then sandbox="--no-sandbox"; fi
shot() {  # page, screenshot
  rm -rf "$work/chromium"
  timeout 120 chromium --headless $sandbox --disable-gpu --no-first-run --disable-background-networking \
    --disable-component-update --disable-sync --hide-scrollbars --force-device-scale-factor=1 \
    --user-data-dir="$work/chromium" --window-size=1100,1010 --screenshot="$2" "file://$1" >/dev/null 2>&1
}
# The first cell's corner: 99 cells of 10 px centred between the body's
# margins of 8 px, the first line at the top margin.
left=$(((1100 - 16 - 990) / 2 + 8))
top=8
QT_QPA_PLATFORM=offscreen build/bench/look_alike_pages "$work" >/dev/null
measure() {  # picture, way, options...
  local picture=$1 way=$2
  shift 2
  "$korina" export --whole -n 99 --square "$@" -o "$work/$picture-$way.html" "$work/$picture.png" 2>/dev/null
  shot "$work/$picture-$way.html" "$work/$picture-$way.png"
  echo "$picture $way $(stat -c %s "$work/$picture-$way.html") $(scripts/shape_cells.py "$work/$picture.png" \
    "$work/$picture-$way.png" $left $top)"
}
for p in portrait-bright portrait-dark mountains-day sunset-sea night-city snow-field forest detail-sample; do
  for bg in white:#FFFFFF black:#000000; do
    b=${bg%%:*}
    c=${bg#*:}
    measure $p plain-$b --background "$c"
    measure $p dot-cells-$b --cell-background --background "$c"
    measure $p shapes-$b --glyphs 図形 --background "$c"
    measure $p shape-cells-$b --glyphs 図形 --cell-background --background "$c"
    measure $p lines-$b --glyphs 罫線 --background "$c"
  done
  for way in dot-cells-white shape-cells-white; do
    half=$(($(stat -c %s "$work/$p-$way.html") / 2))
    glyphs=()
    [ $way = shape-cells-white ] && glyphs=(--glyphs 図形)
    measure $p $way-half "${glyphs[@]}" --cell-background --max-bytes $half
  done
done

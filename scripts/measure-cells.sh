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
#   scripts/measure-cells.sh --coverage [--fonts DIR]
#
# --all-glyphs  every glyph the window offers, not only ●
# --coverage    instead, the ink coverage of each glyph of its cell, black
#               on white (scripts/glyph_coverage.py), on the plain page and
#               with square cells, in both browsers; writes the table
#               engine/internal/MeasuredCoverage.h that 見た目の色 uses
# --fonts DIR   the browsers see only the fonts in DIR (through a fontconfig
#               file of its own), e.g. /usr/share/fonts/truetype/dejavu for
#               a machine without a Japanese font
#
# Installs what it needs (Chromium, Firefox ESR) with scripts/install-deps.sh
# and builds the page writer if it is missing.
set -euo pipefail
cd "$(dirname "$0")/.."

all_glyphs=""
coverage=""
fonts=""
while [ $# -gt 0 ]; do
  case "$1" in
    --all-glyphs) all_glyphs=1; shift ;;
    --coverage) coverage=1; shift ;;
    --fonts) fonts="$(realpath "${2:?--fonts needs a folder}")"; shift 2 ;;
    *) echo "usage: scripts/measure-cells.sh [--all-glyphs | --coverage] [--fonts DIR]" >&2; exit 2 ;;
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
# The browsers keep crash reports under the user's folders whatever profile
# they are given: here they go to the run's own.
export HOME="$work/home" XDG_CONFIG_HOME="$work/config" XDG_CACHE_HOME="$work/cache"
mkdir -p "$HOME"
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

shoot() {  # browser, page, screenshot
  rm -f "$3"
  if ! "${1}_shot" "$2" "$3" || [ ! -s "$3" ]; then
    echo "$1 took no screenshot of $2" >&2
    exit 1
  fi
}

if [ -n "$coverage" ]; then
  "$writer" --coverage "$work" >"$work/pages"
  table="$work/table"
  : >"$table"
  # One line per glyph: the glyph, then the coverage of the plain cell in
  # Chromium and Firefox, then of the square cell in Chromium and Firefox.
  declare -A row
  glyphs=()
  while read -r style glyph cells page; do
    [ "$cells" = 1 ] || continue
    many=${page%-1.htm}-32.htm
    [ -n "${row[$glyph]+x}" ] || glyphs+=("$glyph")
    for browser in chromium firefox; do
      shoot "$browser" "$page" "$work/one.png"
      shoot "$browser" "$many" "$work/many.png"
      read -r c px py < <(scripts/glyph_coverage.py "$work/one.png" "$work/many.png" 32)
      echo "$browser $style $glyph: coverage $c, cell $px x $py px" >&2
      row[$glyph]="${row[$glyph]:-} $c"
    done
  done <"$work/pages"
  {
    echo "// The ink coverage of each glyph of its cell as browsers draw the page:"
    echo "// 1 - the mean luminance in linear light of black glyphs on white,"
    echo "// headless, in $(chromium --version 2>/dev/null | head -1 | sed 's/ built on.*//')"
    echo "// and $(firefox-esr --version 2>/dev/null | head -1), with $(fc-match -f '%{family[0]}' 'IPAGothic')"
    echo "// for the square cells and the browsers' own choice of font for the"
    echo "// plain page, on Debian 12."
    echo "// Made by scripts/measure-cells.sh --coverage; remake it with that script"
    echo "// (after adding characters to bench/export/sample_pages.cpp) rather than edit it."
    echo "#pragma once"
    echo
    echo "struct TMeasuredCoverage {"
    echo "    char32_t Char;"
    echo "    double PlainChromium, PlainFirefox, SquareChromium, SquareFirefox;"
    echo "};"
    echo
    echo "// clang-format off"
    echo "inline constexpr TMeasuredCoverage kMeasuredCoverage[] = {"
    for g in "${glyphs[@]}"; do
      read -r a b c d <<<"${row[$g]}"
      printf '    {U'"'"'%s'"'"', %s, %s, %s, %s},\n' "$g" "$a" "$b" "$c" "$d"
    done
    echo "};"
    echo "// clang-format on"
  } >engine/internal/MeasuredCoverage.h
  echo "wrote engine/internal/MeasuredCoverage.h" >&2
  exit 0
fi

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

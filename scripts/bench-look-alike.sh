#!/usr/bin/env bash
# Measures 見た目の色 in browsers: for eight photographs drawn by
# build/bench/look_alike_pages (portraits, landscapes, dark and bright), the
# whole picture at 99 square cells, plain and look-alike, for ● and ■ on
# white and on black, rendered in headless Chromium and Firefox ESR. Each
# rendered cell is the mean of its pixels in linear light; its CIEDE2000
# difference from the picture's block is averaged over the page
# (scripts/look_alike_cells.py). Prints a Markdown table per browser, glyph
# and background: the mean difference of the plain pages, of the look-alike
# pages, and how much less it is.
#
#   scripts/bench-look-alike.sh [--keep DIR]
#
# --keep DIR   leaves the pages and screenshots in DIR
set -euo pipefail
cd "$(dirname "$0")/.."

keep=""
if [ "${1:-}" = "--keep" ]; then keep="$(realpath "${2:?--keep needs a folder}")"; fi

scripts/install-deps.sh chromium firefox-esr
writer=build/bench/look_alike_pages
if [ ! -x "$writer" ]; then
  cmake --preset tests >/dev/null
  cmake --build build --target look_alike_pages
fi

if [ -n "$keep" ]; then
  work="$keep"
  mkdir -p "$work"
else
  work=$(mktemp -d)
  trap 'rm -rf "$work"' EXIT
fi
# The browsers keep crash reports under the user's folders whatever profile
# they are given: here they go to the run's own.
export HOME="$work/home" XDG_CONFIG_HOME="$work/config" XDG_CACHE_HOME="$work/cache"
mkdir -p "$HOME"

# 99 cells of 10 px and the body's margins fit; the page is centred.
width=1100
height=1010
sandbox=""
if [ "$(id -u)" -eq 0 ]; then sandbox="--no-sandbox"; fi

chromium_shot() {  # page, screenshot
  rm -rf "$work/chromium"
  timeout 120 chromium --headless $sandbox --disable-gpu --no-first-run --disable-background-networking \
    --disable-component-update --disable-sync --hide-scrollbars --force-device-scale-factor=1 \
    --user-data-dir="$work/chromium" --window-size="$width,$height" --screenshot="$2" "file://$1" >/dev/null 2>&1
}

firefox_shot() {  # page, screenshot
  rm -rf "$work/firefox"
  mkdir "$work/firefox"
  timeout 120 firefox-esr --headless --no-remote --profile "$work/firefox" \
    --screenshot "$2" --window-size="$width,$height" "file://$1" >/dev/null 2>&1
}

# The first cell's corner: the line of 99 cells centred between the body's
# margins of 8 px, the first line at the top margin.
left=$(((width - 16 - 990) / 2 + 8))
top=8

QT_QPA_PLATFORM=offscreen "$writer" "$work" >"$work/pages"
results="$work/results"
: >"$results"
while read -r picture glyph background way page blocks; do
  for browser in chromium firefox; do
    shot="$work/$(basename "$page" .htm)-$browser.png"
    rm -f "$shot"
    if ! "${browser}_shot" "$page" "$shot" || [ ! -s "$shot" ]; then
      echo "$browser took no screenshot of $page" >&2
      exit 1
    fi
    read -r mean largest < <(scripts/look_alike_cells.py "$shot" "$blocks" "$left" "$top")
    echo "$browser $glyph $background $way $picture $mean $largest" | tee -a "$results" >&2
  done
done <"$work/pages"

python3 - "$results" <<'PY'
import collections
import sys

rows = collections.defaultdict(list)
pictures = collections.defaultdict(dict)
for line in open(sys.argv[1]):
    browser, glyph, background, way, picture, mean, largest = line.split()
    rows[(browser, glyph, background, way)].append(float(mean))
    pictures[(browser, glyph, background, picture)][way] = float(mean)
print("| browser | glyph | background | plain mean ΔE00 | look-alike mean ΔE00 | less by | pictures at least 40 % less |")
print("|---|---|---|---|---|---|---|")
for browser in ("chromium", "firefox"):
    for glyph in ("●", "■"):
        for background in ("white", "black"):
            plain = rows[(browser, glyph, background, "plain")]
            look = rows[(browser, glyph, background, "look-alike")]
            p, l = sum(plain) / len(plain), sum(look) / len(look)
            each = [v for k, v in pictures.items() if k[:3] == (browser, glyph, background)]
            good = sum(1 for v in each if v["look-alike"] <= 0.6 * v["plain"])
            print(f"| {browser} | {glyph} | {background} | {p:.2f} | {l:.2f} | {100 * (1 - l / p):.0f} % | {good} of {len(each)} |")
print()
print("| picture | browser | glyph | background | plain | look-alike |")
print("|---|---|---|---|---|---|")
for (browser, glyph, background, picture), v in sorted(pictures.items()):
    print(f"| {picture} | {browser} | {glyph} | {background} | {v['plain']:.2f} | {v['look-alike']:.2f} |")
PY

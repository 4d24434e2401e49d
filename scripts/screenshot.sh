#!/usr/bin/env bash
# Starts the program under a virtual X server with a light window manager,
# lets the save button put the white picture area into the view (the save
# dialog is cancelled), takes a screenshot of the window into
# docs/screenshot.png and closes the program with its exit button.
set -euo pipefail
cd "$(dirname "$0")/.."
exe=build/app/korina
[ -x "$exe" ] || scripts/build.sh -DKORINA_TESTS=OFF -DKORINA_BENCH=OFF

display=":$((50 + RANDOM % 200))"
Xvfb "$display" -screen 0 1024x768x24 -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
wm=""
korina=""
cleanup() {
  for p in $korina $wm $xvfb; do kill "$p" 2>/dev/null || true; done
}
trap cleanup EXIT
export DISPLAY="$display"
for _ in $(seq 50); do xdpyinfo >/dev/null 2>&1 && break; sleep 0.1; done
if command -v openbox >/dev/null; then
  openbox >/dev/null 2>&1 &
  wm=$!
  sleep 1
fi

"$exe" &
korina=$!
win=$(timeout 20 xdotool search --sync --name '^ＫＯＲＩＮＡ$' | head -n 1)
sleep 1
caption=$(xprop -id "$win" _NET_WM_NAME | sed 's/^[^=]*= //')
echo "caption: $caption"
if [ "$caption" != '"ＫＯＲＩＮＡ"' ]; then
  echo "unexpected caption" >&2
  exit 1
fi

# The save button; the dialog opens after the page was built from the view.
xdotool mousemove --window "$win" 400 72 click 1
sleep 2
xdotool key Escape
sleep 1

mkdir -p docs
# The outer window: the window manager's frame around the client, the
# child of the root window that holds it.
root=$(xwininfo -root | awk '/Window id:/{print $4}')
outer="$win"
while :; do
  parent=$(xwininfo -tree -id "$outer" | awk '/Parent window id:/{print $4}')
  [ -z "$parent" ] || [ "$((parent))" -eq "$((root))" ] && break
  outer="$parent"
done
geometry=$(xwininfo -id "$outer" | awk '/Absolute upper-left X/{x=$NF} /Absolute upper-left Y/{y=$NF} /Width:/{w=$NF} /Height:/{h=$NF} END{print w"x"h"+"x"+"y}')
echo "window: $geometry"
if [ -n "$wm" ] && [ "$geometry" != "466x372+126+72" ]; then
  echo "unexpected outer bounds" >&2
  exit 1
fi
import -window root /tmp/korina-root.png
convert /tmp/korina-root.png -crop "$geometry" +repage docs/screenshot.png
rm -f /tmp/korina-root.png

# The exit button ends the program.
xdotool mousemove --window "$win" 400 112 click 1
for _ in $(seq 50); do kill -0 "$korina" 2>/dev/null || break; sleep 0.1; done
if kill -0 "$korina" 2>/dev/null; then
  echo "the program did not end" >&2
  exit 1
fi
wait "$korina" || true
korina=""
echo "docs/screenshot.png written"

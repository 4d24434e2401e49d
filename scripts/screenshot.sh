#!/usr/bin/env bash
# Takes every picture of the README and the guides, driving the real program
# as a user would (no arguments; each picture is written again, as a small
# optimised PNG):
# - makes a photograph-like JPEG here (ImageMagick draws a sunset scene,
#   cjpeg encodes it; nothing is downloaded);
# - starts the program under a virtual X server with a light window manager,
#   loads that JPEG through the load button and its dialog, places a 64-cell
#   frame on the sun, saves the page through the save dialog, opens the
#   preview with Ctrl+P, takes both windows into docs/screenshot.png and
#   closes the program with its exit button; the same again at
#   QT_SCALE_FACTOR=2 into docs/screenshot-scale2.png and under a dark
#   colour scheme (qt6ct's "darker", Fusion) into docs/screenshot-dark.png,
#   each run with settings of its own;
# - starts it again on a 1920 x 1080 screen, as a run that left the window
#   maximised leaves its settings, with a 24-megapixel photograph named on
#   the command line, presses 全体 (which shows the whole picture at
#   画面に合わせる), and takes the screen into docs/screenshot-maximised.png;
# - renders the saved page with headless Chromium into docs/page.png, opened
#   from its file as a user does (the page declares its Shift_JIS);
# - last, scripts/screenshot-web.sh takes the web page's pictures.
# Installs what it needs (Chromium, qt6ct, pngquant and optipng among it) with
# scripts/install-deps.sh.
set -euo pipefail
cd "$(dirname "$0")/.."
# qt6ct for the dark theme, pngquant and optipng to make the pictures small.
scripts/install-deps.sh qt6ct optipng pngquant
exe=build/app/korina
[ -x "$exe" ] || scripts/build.sh release

work=$(mktemp -d)
# The program's settings are the script's own: each run starts at the start
# values whatever the user's last run left (each scene below has a folder of
# its own).
export XDG_CONFIG_HOME="$work/config"
# The window manager keeps a cache; it goes to the run's own folder too.
export XDG_CACHE_HOME="$work/cache"
xvfb=""
wm=""
korina=""
cleanup() {
  for p in $korina $wm $xvfb; do kill "$p" 2>/dev/null || true; done
  rm -rf "$work"
}
trap cleanup EXIT

# A picture for the docs, small: a palette of at most 256 colours chosen
# for it (pngquant; a photograph's noise would otherwise weigh most), then
# the smallest lossless encoding of that (optipng).
optimise() {
  pngquant --quality 70-95 --speed 1 --strip --force --output "$1" "$1"
  optipng -quiet -o2 -strip all "$1"
}

# The picture (scripts/sunset.sh), small enough for the view.
photo="$work/sunset.jpg"
scripts/sunset.sh "$photo"
page="$work/sunset.htm"

# SCREENSHOT_DISPLAY picks the virtual X server's number (":89").
display=${SCREENSHOT_DISPLAY:-":$((50 + RANDOM % 200))"}
Xvfb "$display" -screen 0 1920x1080x24 -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
export DISPLAY="$display"
for _ in $(seq 50); do xdpyinfo >/dev/null 2>&1 && break; sleep 0.1; done
if command -v openbox >/dev/null; then
  openbox >/dev/null 2>&1 &
  wm=$!
  sleep 1
fi

# A window's outer bounds: the window manager's frame around the client,
# the child of the root window that holds it, as "x y w h".
root=$(xwininfo -root | awk '/Window id:/{print $4}')
outer_bounds() {
  local outer="$1" parent
  while :; do
    parent=$(xwininfo -tree -id "$outer" | awk '/Parent window id:/{print $4}')
    [ -z "$parent" ] || [ "$((parent))" -eq "$((root))" ] && break
    outer="$parent"
  done
  xwininfo -id "$outer" | awk '/Absolute upper-left X/{x=$NF} /Absolute upper-left Y/{y=$NF} /Width:/{w=$NF} /Height:/{h=$NF} END{print x, y, w, h}'
}
client_width() { xwininfo -id "$1" | awk '/Width:/{print $NF}'; }

# Types a full file name into the file dialog that has just opened (the
# program's other visible window) and confirms it.
answer_file_dialog() {
  local dialog=""
  for _ in $(seq 100); do
    dialog=$(xdotool search --onlyvisible --pid "$korina" 2>/dev/null | grep -vx "$win" | head -n 1 || true)
    [ -n "$dialog" ] && break
    sleep 0.1
  done
  if [ -z "$dialog" ]; then
    echo "no file dialog" >&2
    exit 1
  fi
  xdotool windowactivate --sync "$dialog" 2>/dev/null || true
  sleep 0.5
  xdotool key --clearmodifiers ctrl+a
  xdotool type --delay 20 "$1"
  xdotool key Return
  for _ in $(seq 50); do
    xdotool search --onlyvisible --pid "$korina" 2>/dev/null | grep -qx "$dialog" || return 0
    sleep 0.1
  done
  echo "the file dialog stayed open" >&2
  exit 1
}

# The window's scene: the photograph loaded through the load button and its
# dialog, the frame on the sun at 64 cells, the page saved through the save
# dialog, the preview opened with Ctrl+P, both windows taken into OUT, the
# program closed with its exit button. SCALE is Qt's scale factor (the
# controls' places grow with it); THEME "dark" starts the program under
# qt6ct with its darker colour scheme.
window_scene() {
  local out="$1" scale="$2" theme="$3"
  local config="$work/config-$(basename "$out" .png)"
  mkdir -p "$config"
  local -a environment=(XDG_CONFIG_HOME="$config" QT_SCALE_FACTOR="$scale")
  if [ "$theme" = dark ]; then
    mkdir -p "$config/qt6ct"
    cat >"$config/qt6ct/qt6ct.conf" <<CONF
[Appearance]
color_scheme_path=/usr/share/qt6ct/colors/darker.conf
custom_palette=true
style=Fusion
CONF
    environment+=(QT_QPA_PLATFORMTHEME=qt6ct)
  fi
  # A place in the window's own coordinates, at the scale.
  at() { awk -v s="$scale" -v x="$1" -v y="$2" 'BEGIN{printf "%d %d", x * s, y * s}'; }
  click() { xdotool mousemove --window "$win" $(at "$1" "$2") click 1; }

  env "${environment[@]}" "$exe" &
  korina=$!
  win=$(timeout 20 xdotool search --sync --pid "$korina" --name '^ＫＯＲＩＮＡ$' | head -n 1)
  sleep 1
  caption=$(xprop -id "$win" _NET_WM_NAME | sed 's/^[^=]*= //')
  echo "caption: $caption"
  if [ "$caption" != '"ＫＯＲＩＮＡ"' ]; then
    echo "unexpected caption" >&2
    exit 1
  fi

  # Load: the button, then the name.
  click 400 32
  answer_file_dialog "$photo"
  sleep 2

  # The frame on the sun: a press on the picture puts its corner there (the
  # view sits 8 pixels in plus the box's border), then 64 cells.
  click 174 114
  click 390 210
  xdotool key --clearmodifiers ctrl+a
  xdotool type "64"
  xdotool key Tab
  sleep 0.5

  # Save: the page is built from the view, then the dialog asks for the name.
  rm -f "$page"
  click 400 72
  answer_file_dialog "$page"
  sleep 2
  if [ ! -s "$page" ]; then
    echo "the page was not saved" >&2
    exit 1
  fi

  # The preview opens beside the window.
  xdotool windowactivate --sync "$win" 2>/dev/null || true
  xdotool key --clearmodifiers ctrl+p
  preview=""
  for _ in $(seq 50); do
    preview=$(xdotool search --onlyvisible --pid "$korina" 2>/dev/null | grep -vx "$win" | head -n 1 || true)
    [ -n "$preview" ] && break
    sleep 0.1
  done
  if [ -z "$preview" ]; then
    echo "no preview window" >&2
    exit 1
  fi
  sleep 1

  read -r x y w h < <(outer_bounds "$win")
  echo "window: ${w}x${h}+${x}+${y}"
  # Wholly on the screen, whatever controls the window has grown.
  if [ -n "$wm" ] && { [ "$x" -lt 0 ] || [ "$y" -lt 0 ] || [ $((x + w)) -gt 1920 ] || [ $((y + h)) -gt 1080 ]; }; then
    echo "the window is not wholly on the screen" >&2
    exit 1
  fi
  scene_width=$(client_width "$win")
  read -r px py pw ph < <(outer_bounds "$preview")
  echo "preview: ${pw}x${ph}+${px}+${py}"
  # Both windows, with what lies between them.
  left=$((x < px ? x : px)); top=$((y < py ? y : py))
  right=$((x + w > px + pw ? x + w : px + pw)); bottom=$((y + h > py + ph ? y + h : py + ph))
  import -window root "$work/root.png"
  mkdir -p docs
  convert "$work/root.png" -crop "$((right - left))x$((bottom - top))+${left}+${top}" +repage "$out"
  optimise "$out"

  # The exit button ends the program.
  click 400 112
  for _ in $(seq 50); do kill -0 "$korina" 2>/dev/null || break; sleep 0.1; done
  if kill -0 "$korina" 2>/dev/null; then
    echo "the program did not end" >&2
    exit 1
  fi
  wait "$korina" || true
  korina=""
  echo "$out written"
}

window_scene docs/screenshot-dark.png 1 dark
window_scene docs/screenshot-scale2.png 2 light
# The light run at scale 1 last: its settings and page serve what follows.
window_scene docs/screenshot.png 1 light
XDG_CONFIG_HOME="$work/config-screenshot"
start_width=$scene_width

# The same scene as a 24-megapixel photograph, and a window that the last
# run left maximised.
big="$work/sunset-24mp.jpg"
djpeg "$photo" | convert - -seed 6 -resize 5664x4248 -attenuate 0.3 +noise Gaussian ppm:- | cjpeg -quality 90 -outfile "$big"
settings="$XDG_CONFIG_HOME/korina/korina.conf"
grep -q '^maximized=false$' "$settings" || { echo "the window's settings were not written" >&2; exit 1; }
sed -i 's/^maximized=false$/maximized=true/' "$settings"
"$exe" "$big" &
korina=$!
win=$(timeout 20 xdotool search --sync --pid "$korina" --name '^ＫＯＲＩＮＡ$' | head -n 1)
sleep 10
read -r x y w h < <(outer_bounds "$win")
echo "maximised window: ${w}x${h}+${x}+${y}"
if [ -n "$wm" ] && [ "$w" -lt 1800 ]; then
  echo "the window did not come back maximised" >&2
  exit 1
fi
# 全体: its button keeps its distance from the view's right edge, which
# moved right by what the window grew.
grown=$(($(client_width "$win") - start_width))
xdotool mousemove --window "$win" $((464 + grown + 40)) 272 click 1
sleep 3
import -window root docs/screenshot-maximised.png
optimise docs/screenshot-maximised.png
kill "$korina" 2>/dev/null || true
wait "$korina" || true
korina=""
echo "docs/screenshot-maximised.png written"

# The page as a browser shows it, opened from its file.
sandbox=""
if [ "$(id -u)" -eq 0 ]; then sandbox="--no-sandbox"; fi  # Chromium's sandbox refuses root
chromium --headless $sandbox --disable-gpu --hide-scrollbars --no-first-run \
  --user-data-dir="$work/chromium" --window-size=900,1000 \
  --screenshot="$work/page.png" "file://$page" >/dev/null 2>&1
# Cut away the empty rest of the browser's window, keeping a margin.
convert "$work/page.png" -trim +repage -bordercolor white -border 24 docs/page.png
optimise docs/page.png
echo "docs/page.png written"

scripts/screenshot-web.sh

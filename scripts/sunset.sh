#!/usr/bin/env bash
# Draws the README pictures' photograph with ImageMagick: sky, a setting sun
# with its glow, two mountain ridges and grain, 320 x 240 (small enough for
# the window's view without scrolling), as a JPEG of quality 90:
#   scripts/sunset.sh OUT.jpg
set -euo pipefail
convert -size 320x240 gradient:'#2a3a7c'-'#ffb35c' \
  \( -size 320x240 -seed 5 plasma:'#ffffff'-'#c9a0a0' -blur 0x4 \) -compose soft-light -composite \
  \( -size 320x240 xc:none -fill '#fff1b8' -draw 'circle 196,136 196,108' -blur 0x9 \) -compose over -composite \
  -fill '#fffae6' -draw 'circle 196,136 196,117' \
  -fill '#4a3560' -draw 'polygon 0,168 36,142 70,156 112,124 150,160 206,150 250,128 290,150 320,140 320,240 0,240' \
  -fill '#24193a' -draw 'polygon 0,204 50,180 120,198 190,184 262,200 320,188 320,240 0,240' \
  -attenuate 0.5 +noise Gaussian -blur 0x0.7 ppm:- | cjpeg -quality 90 -outfile "$1"

#!/usr/bin/env python3
"""Draws the program's 32 x 32 icon (app/korina.png): a small picture of
coloured dots, the way the program turns pixels into glyphs, with the
selection frame over part of it. Run once; the PNG is committed."""
import subprocess, sys, os

W = H = 32
px = [[(255, 255, 255)] * W for _ in range(H)]

palette = {
    'k': (0, 0, 0), 'r': (255, 0, 0), 'o': (255, 128, 0), 'y': (255, 255, 0),
    'g': (0, 128, 0), 'b': (0, 0, 255), 'n': (0, 0, 128), 'w': (255, 255, 255),
}
# 7 x 7 dots of 4 px: a sun over the sea
art = [
    "bbbbbbb",
    "bbyyybb",
    "byyoyyb",
    "byoroyb",
    "nnnnnnn",
    "ngnnngn",
    "ggggggg",
]
dot = [".##.", "####", "####", ".##."]
for row, line in enumerate(art):
    for col, c in enumerate(line):
        for dy in range(4):
            for dx in range(4):
                if dot[dy][dx] == '#':
                    px[2 + row * 4 + dy][2 + col * 4 + dx] = palette[c]
# the frame: a 2-pixel outline, drawn inverted
for y in range(9, 23):
    for x in range(13, 27):
        if x < 15 or x > 24 or y < 11 or y > 20:
            r, g, b = px[y][x]
            px[y][x] = (255 - r, 255 - g, 255 - b)
# border
for i in range(W):
    px[0][i] = px[H - 1][i] = px[i][0] = px[i][W - 1] = (0, 0, 0)

out = os.path.join(os.path.dirname(__file__), '..', 'app', 'korina.png')
ppm = b"P6 32 32 255\n" + bytes(v for row in px for p in row for v in p)
subprocess.run(['convert', 'ppm:-', '-colors', '16', 'PNG8:' + out], input=ppm, check=True)

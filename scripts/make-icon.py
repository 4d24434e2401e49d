#!/usr/bin/env python3
"""Draws the program's icons: a small picture of coloured dots, the way the
program turns pixels into glyphs, with the selection frame over part of it.
- app/korina.png, 32 x 32, drawn pixel by pixel (the window's own icon);
- dist/icons/korina.svg, the same design drawn with shapes, and from those
  shapes dist/icons/korina-<size>.png at the sizes desktops ask for.
Run once; the files are committed. Needs ImageMagick (convert)."""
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


# The scalable design: the same 7 x 7 dots and frame on a 32-unit square,
# as shapes, so that every size is drawn sharp instead of scaled up.
def shapes():
    out = [('rect', (0, 0, 32, 32), (0, 0, 0)), ('rect', (1, 1, 31, 31), (255, 255, 255))]
    for row, line in enumerate(art):
        for col, c in enumerate(line):
            out.append(('circle', (4 + col * 4, 4 + row * 4, 1.9), palette[c]))
    # the frame: a white band edged in black, as the inverted outline looks
    out.append(('rect', (13, 9, 27, 23), (0, 0, 0)))
    out.append(('rect', (13.5, 9.5, 26.5, 22.5), (255, 255, 255)))
    out.append(('rect', (14.5, 10.5, 25.5, 21.5), (0, 0, 0)))
    out.append(('clip', (15, 11, 25, 21), None))
    return out


def hexcolour(c):
    return '#%02x%02x%02x' % c


def svg():
    body = []
    inner = []
    target = body
    for kind, p, c in shapes():
        if kind == 'clip':
            # the dots inside the frame, drawn again over its black inner edge
            x0, y0, x1, y1 = p
            body.append('<clipPath id="inside"><rect x="%g" y="%g" width="%g" height="%g"/></clipPath>'
                        % (x0, y0, x1 - x0, y1 - y0))
            body.append('<g clip-path="url(#inside)"><rect x="%g" y="%g" width="%g" height="%g" fill="#ffffff"/>%s</g>'
                        % (x0, y0, x1 - x0, y1 - y0, ''.join(inner)))
            continue
        if kind == 'rect':
            x0, y0, x1, y1 = p
            target.append('<rect x="%g" y="%g" width="%g" height="%g" fill="%s"/>'
                          % (x0, y0, x1 - x0, y1 - y0, hexcolour(c)))
        else:
            x, y, r = p
            e = '<circle cx="%g" cy="%g" r="%g" fill="%s"/>' % (x, y, r, hexcolour(c))
            target.append(e)
            inner.append(e)
    return ('<svg xmlns="http://www.w3.org/2000/svg" width="256" height="256" viewBox="0 0 32 32">\n'
            + '\n'.join(body) + '\n</svg>\n')


def png(size, path):
    k = size / 32
    draw = []
    dots = []
    for kind, p, c in shapes():
        if kind == 'clip':
            x0, y0, x1, y1 = p
            draw.append('fill %s rectangle %g,%g %g,%g' % ('#ffffff', x0 * k, y0 * k, x1 * k - 1, y1 * k - 1))
            # the dots again, inside the frame only (drawn on a layer cut to it below)
            continue
        if kind == 'rect':
            x0, y0, x1, y1 = p
            draw.append('fill %s rectangle %g,%g %g,%g' % (hexcolour(c), x0 * k, y0 * k, x1 * k - 1, y1 * k - 1))
        else:
            x, y, r = p
            e = 'fill %s circle %g,%g %g,%g' % (hexcolour(c), x * k - 0.5, y * k - 0.5, x * k - 0.5 + r * k, y * k - 0.5)
            draw.append(e)
            dots.append(e)
    x0, y0, x1, y1 = [v * size / 32 for v in (15, 11, 25, 21)]
    subprocess.run(['convert', '-size', '%dx%d' % (size, size), 'xc:white', '-draw', ' '.join(draw),
                    '(', '-size', '%dx%d' % (size, size), 'xc:white', '-draw', ' '.join(dots),
                    '-crop', '%dx%d+%d+%d' % (x1 - x0, y1 - y0, x0, y0), ')',
                    '-geometry', '+%d+%d' % (x0, y0), '-composite',
                    '-define', 'png:exclude-chunks=date,time', '-strip', 'PNG32:' + path], check=True)


icons = os.path.join(os.path.dirname(__file__), '..', 'dist', 'icons')
os.makedirs(icons, exist_ok=True)
with open(os.path.join(icons, 'korina.svg'), 'w') as f:
    f.write(svg())
for size in (48, 64, 128, 256):
    png(size, os.path.join(icons, 'korina-%d.png' % size))

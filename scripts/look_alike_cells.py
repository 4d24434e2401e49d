#!/usr/bin/env python3
"""Measures how far a rendered page's cells are from the picture's blocks.

The page is 99 x 99 square cells of 10 x 10 px (the square-cells line),
its first cell's top-left corner at (LEFT, TOP) of the screenshot. Each
cell is measured as the mean of its pixels in linear light, and compared
with the picture's block (the BLOCKS file: 99 lines of 99 RRGGBB) in
CIEDE2000. Prints the mean and the largest difference.

    look_alike_cells.py SCREENSHOT.png BLOCKS LEFT TOP
"""
import math
import subprocess
import sys

CELL = 10


def linear(v):
    c = v / 255.0
    return c / 12.92 if c <= 0.04045 else ((c + 0.055) / 1.055) ** 2.4


LINEAR = [linear(v) for v in range(256)]


def lab(r, g, b):
    def f(t):
        d = 6 / 29
        return t ** (1 / 3) if t > d ** 3 else t / (3 * d * d) + 4 / 29
    x = (0.4124564 * r + 0.3575761 * g + 0.1804375 * b) / 0.95047
    y = 0.2126729 * r + 0.7151522 * g + 0.0721750 * b
    z = (0.0193339 * r + 0.1191920 * g + 0.9503041 * b) / 1.08883
    return 116 * f(y) - 16, 500 * (f(x) - f(y)), 200 * (f(y) - f(z))


def de2000(p, q):
    """CIEDE2000 as in Sharma, Wu and Dalal (2005)."""
    L1, a1, b1 = p
    L2, a2, b2 = q
    c7 = ((math.hypot(a1, b1) + math.hypot(a2, b2)) / 2) ** 7
    g = 0.5 * (1 - math.sqrt(c7 / (c7 + 25 ** 7)))
    a1, a2 = (1 + g) * a1, (1 + g) * a2
    c1, c2 = math.hypot(a1, b1), math.hypot(a2, b2)
    h1 = math.degrees(math.atan2(b1, a1)) % 360 if c1 else 0
    h2 = math.degrees(math.atan2(b2, a2)) % 360 if c2 else 0
    dL, dC = L2 - L1, c2 - c1
    dh = 0
    if c1 * c2:
        dh = h2 - h1
        dh = dh - 360 if dh > 180 else dh + 360 if dh < -180 else dh
    dH = 2 * math.sqrt(c1 * c2) * math.sin(math.radians(dh / 2))
    Lm, Cm = (L1 + L2) / 2, (c1 + c2) / 2
    hm = h1 + h2
    if c1 * c2:
        hm = (h1 + h2) / 2 if abs(h1 - h2) <= 180 else (h1 + h2 + 360) / 2 if h1 + h2 < 360 else (h1 + h2 - 360) / 2
    t = (1 - 0.17 * math.cos(math.radians(hm - 30)) + 0.24 * math.cos(math.radians(2 * hm))
         + 0.32 * math.cos(math.radians(3 * hm + 6)) - 0.20 * math.cos(math.radians(4 * hm - 63)))
    dtheta = 30 * math.exp(-((hm - 275) / 25) ** 2)
    rc = 2 * math.sqrt(Cm ** 7 / (Cm ** 7 + 25 ** 7))
    sl = 1 + 0.015 * (Lm - 50) ** 2 / math.sqrt(20 + (Lm - 50) ** 2)
    sc, sh = 1 + 0.045 * Cm, 1 + 0.015 * Cm * t
    rt = -math.sin(math.radians(2 * dtheta)) * rc
    return math.sqrt((dL / sl) ** 2 + (dC / sc) ** 2 + (dH / sh) ** 2 + rt * (dC / sc) * (dH / sh))


def main():
    if len(sys.argv) != 5:
        sys.exit("usage: look_alike_cells.py SCREENSHOT.png BLOCKS LEFT TOP")
    shot, blocks, left, top = sys.argv[1], sys.argv[2], int(sys.argv[3]), int(sys.argv[4])
    ppm = subprocess.run(["convert", shot, "-depth", "8", "ppm:-"], check=True, capture_output=True).stdout
    _, width, height, _, pixels = ppm.split(maxsplit=4)
    width = int(width)
    rows = [line.split() for line in open(blocks)]
    n = len(rows)
    total = largest = 0.0
    for i in range(n):
        for j in range(n):
            s = [0.0, 0.0, 0.0]
            for y in range(top + i * CELL, top + (i + 1) * CELL):
                base = 3 * (y * width + left + j * CELL)
                for k in range(3 * CELL):
                    s[k % 3] += LINEAR[pixels[base + k]]
            seen = lab(*(v / (CELL * CELL) for v in s))
            block = rows[i][j]
            want = lab(*(LINEAR[int(block[k:k + 2], 16)] for k in (0, 2, 4)))
            d = de2000(seen, want)
            total += d
            largest = max(largest, d)
    print(f"{total / (n * n):.2f} {largest:.2f}")


if __name__ == "__main__":
    main()

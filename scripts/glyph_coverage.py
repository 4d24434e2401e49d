#!/usr/bin/env python3
"""Measures a glyph's ink coverage of its cell from two browser screenshots.

Both pages hold black glyphs on white: one of a single cell, one of N x N
cells. Each pixel's ink is 1 - its luminance in linear light. The ink of a
row of glyphs spans (N - 1) pitches plus one glyph's ink, so the pitch is
the N-cell page's ink extent less the one-cell page's, over N - 1, in x and
in y; the coverage is the N-cell page's whole ink over N * N cells of that
pitch. Prints "coverage pitch_x pitch_y".

    glyph_coverage.py ONE_CELL.png N_CELLS.png N
"""
import subprocess
import sys

# A pixel counts towards a glyph's extent from this much ink on: low, so
# that the faint anti-aliased edges count the same in both screenshots.
EXTENT_INK = 0.02


def linear(v):
    c = v / 255.0
    return c / 12.92 if c <= 0.04045 else ((c + 0.055) / 1.055) ** 2.4


LINEAR = [linear(v) for v in range(256)]


def ink(path):
    """Total ink and the extent (x0, x1, y0, y1) of the pixels with ink."""
    ppm = subprocess.run(["convert", path, "-depth", "8", "ppm:-"], check=True, capture_output=True).stdout
    magic, width, height, _, pixels = ppm.split(maxsplit=4)
    if magic != b"P6":
        sys.exit(f"{path}: not a colour picture")
    width, height = int(width), int(height)
    total = 0.0
    x0, x1, y0, y1 = width, -1, height, -1
    for y in range(height):
        row = pixels[3 * width * y:3 * width * (y + 1)]
        for x in range(width):
            r, g, b = row[3 * x], row[3 * x + 1], row[3 * x + 2]
            if r == 255 and g == 255 and b == 255:
                continue
            d = 1.0 - (0.2126 * LINEAR[r] + 0.7152 * LINEAR[g] + 0.0722 * LINEAR[b])
            total += d
            if d >= EXTENT_INK:
                x0, x1, y0, y1 = min(x0, x), max(x1, x), min(y0, y), max(y1, y)
    if x1 < 0:
        sys.exit(f"{path}: no ink")
    return total, (x0, x1, y0, y1)


def main():
    if len(sys.argv) != 4:
        sys.exit("usage: glyph_coverage.py ONE_CELL.png N_CELLS.png N")
    n = int(sys.argv[3])
    _, (ax0, ax1, ay0, ay1) = ink(sys.argv[1])
    total, (bx0, bx1, by0, by1) = ink(sys.argv[2])
    pitch_x = ((bx1 - bx0) - (ax1 - ax0)) / (n - 1)
    pitch_y = ((by1 - by0) - (ay1 - ay0)) / (n - 1)
    print(f"{total / (n * n * pitch_x * pitch_y):.4f} {pitch_x:.3f} {pitch_y:.3f}")


if __name__ == "__main__":
    main()

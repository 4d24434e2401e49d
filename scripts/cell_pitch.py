#!/usr/bin/env python3
"""Measures the cell pitch of a page of N x N cells from a browser's screenshot.

The page's cells alternate between pure red and pure blue on white, so each
glyph is a patch of one colour that touches no other patch of its colour.
The centre of every patch is found (specks that the thin points of a glyph
such as a star leave apart from it are passed over: the same in every cell,
they move no pitch); the pitch is the distance between the
centres of the first and the last cell of a row (or column) over N - 1,
averaged over all rows (columns). Prints "pitch_x pitch_y".

    cell_pitch.py SCREENSHOT.png N
"""
import subprocess
import sys

# A pixel belongs to a cell when its colour is at least this far towards red
# or blue. Low, so that the pale anti-aliased pixels that join the thin
# points of a small star to its body count: neighbouring cells differ in
# colour, so a wide patch never runs into the next cell.
THRESHOLD = 32


def load(path):
    """Width, height and RGB bytes of a picture, through ImageMagick."""
    ppm = subprocess.run(["convert", path, "-depth", "8", "ppm:-"], check=True, capture_output=True).stdout
    magic, width, height, _, pixels = ppm.split(maxsplit=4)
    if magic != b"P6":
        sys.exit(f"{path}: not a colour picture")
    return int(width), int(height), pixels


def patches(width, height, pixels):
    """Centres (x, y) of the connected patches of red and of blue pixels."""
    kind = bytearray(width * height)
    for i in range(width * height):
        r, g, b = pixels[3 * i], pixels[3 * i + 1], pixels[3 * i + 2]
        if r - g > THRESHOLD and r - b > THRESHOLD:
            kind[i] = 1
        elif b - r > THRESHOLD and b - g > THRESHOLD:
            kind[i] = 2
    seen = bytearray(width * height)
    centres = []
    for start in range(width * height):
        if not kind[start] or seen[start]:
            continue
        k = kind[start]
        seen[start] = 1
        stack = [start]
        sx = sy = count = 0
        while stack:
            p = stack.pop()
            x, y = p % width, p // width
            sx += x
            sy += y
            count += 1
            for q, inside in ((p - 1, x > 0), (p + 1, x < width - 1), (p - width, y > 0), (p + width, y < height - 1)):
                if inside and kind[q] == k and not seen[q]:
                    seen[q] = 1
                    stack.append(q)
        centres.append((sx / count, sy / count, count))
    usual = sorted(c[2] for c in centres)[len(centres) // 2] if centres else 0
    return [(x, y) for x, y, count in centres if count * 5 >= usual]


def main():
    if len(sys.argv) != 3:
        sys.exit("usage: cell_pitch.py SCREENSHOT.png N")
    path, n = sys.argv[1], int(sys.argv[2])
    centres = patches(*load(path))
    if len(centres) != n * n:
        sys.exit(f"{path}: found {len(centres)} cells, not {n * n} (is the whole page in the window?)")
    centres.sort(key=lambda c: c[1])
    rows = [sorted(centres[i * n:(i + 1) * n]) for i in range(n)]
    # A row must lie wholly above the next one, or the cells were not found
    # as a grid.
    for upper, lower in zip(rows, rows[1:]):
        if max(c[1] for c in upper) >= min(c[1] for c in lower):
            sys.exit(f"{path}: the cells do not form {n} rows")
    pitch_x = sum((row[-1][0] - row[0][0]) / (n - 1) for row in rows) / n
    pitch_y = sum((rows[-1][j][1] - rows[0][j][1]) / (n - 1) for j in range(n)) / n
    print(f"{pitch_x:.2f} {pitch_y:.2f}")


main()

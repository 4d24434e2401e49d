#!/usr/bin/env python3
"""Measures a rendered page of 99 x 99 square cells against its picture.

The picture is 594 x 594 pixels (6 a cell, as build/bench/look_alike_pages
draws them); the page's first cell's top-left corner is at (LEFT, TOP) of
the screenshot, each cell 10 x 10 px. Prints two figures: the mean
CIEDE2000 difference of each rendered cell (the linear-light mean of its
pixels) from the picture's block, and the structure: the mean SSIM of
CIE L* between picture and page at 2 x 2 samples a cell (8 x 8 windows,
every 4 samples).

    shape_cells.py PICTURE.png SCREENSHOT.png LEFT TOP
"""
import sys, subprocess, math
sys.path.insert(0, __import__('os').path.dirname(__file__))
from look_alike_cells import lab, de2000, LINEAR
def load(p):
    d = subprocess.run(['convert', p, '-depth','8','ppm:-'], capture_output=True).stdout
    parts = d.split(b'\n', 3); w, h = map(int, parts[1].split()); return w, h, parts[3]
def means(w, d, x0, y0, n, cell, sub):
    # linear means of sub x sub samples per cell: list [i*sub+si][j*sub+sj] -> (r,g,b)
    out = [[None]*(n*sub) for _ in range(n*sub)]
    step = cell / sub
    for i in range(n*sub):
        ya, yb = int(round(y0 + i*step)), int(round(y0 + (i+1)*step))
        for j in range(n*sub):
            xa, xb = int(round(x0 + j*step)), int(round(x0 + (j+1)*step))
            s = [0.0]*3; c = 0
            for y in range(ya, yb):
                row = y*w
                for x in range(xa, xb):
                    k = (row + x)*3
                    s[0] += LINEAR[d[k]]; s[1] += LINEAR[d[k+1]]; s[2] += LINEAR[d[k+2]]; c += 1
            out[i][j] = (s[0]/c, s[1]/c, s[2]/c)
    return out
def ssim(a, b):
    # global-free: mean SSIM over 8x8 windows, step 4, of L* values
    n = len(a); C1 = (0.01*100)**2; C2 = (0.03*100)**2; tot = 0; cnt = 0
    for i in range(0, n-7, 4):
        for j in range(0, n-7, 4):
            xs = [a[i+u][j+v] for u in range(8) for v in range(8)]; ys = [b[i+u][j+v] for u in range(8) for v in range(8)]
            mx = sum(xs)/64; my = sum(ys)/64
            vx = sum((x-mx)**2 for x in xs)/63; vy = sum((y-my)**2 for y in ys)/63
            cxy = sum((x-mx)*(y-my) for x, y in zip(xs, ys))/63
            tot += ((2*mx*my+C1)*(2*cxy+C2))/((mx*mx+my*my+C1)*(vx+vy+C2)); cnt += 1
    return tot/cnt
pic, shot, left, top = sys.argv[1], sys.argv[2], int(sys.argv[3]), int(sys.argv[4])
pw, ph, pd = load(pic); sw, sh, sd = load(shot)
P1 = means(pw, pd, 0, 0, 99, 6, 1); S1 = means(sw, sd, left, top, 99, 10, 1)
de = sum(de2000(lab(*P1[i][j]), lab(*S1[i][j])) for i in range(99) for j in range(99))/99/99
P2 = means(pw, pd, 0, 0, 99, 6, 2); S2 = means(sw, sd, left, top, 99, 10, 2)
L = lambda m: [[lab(*c)[0] for c in row] for row in m]
print('%.2f %.3f' % (de, ssim(L(P2), L(S2))))

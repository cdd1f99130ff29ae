#!/usr/bin/python3
# A supersampled reference of the per-dab coverage model: every row (or column) of a
# figure is covered along its chord at the row's centre, weighted by how much of the
# row the figure's box covers. Each pixel is sampled 64 x 64 times per unit along the
# span axis and across it, in double precision with NumPy.
# stdin: lines "kind cx cy r flat deg rows W H" (cx, cy, r as 16.16 integers), then the
# W*H values of our map. stdout: the largest difference in units of 1/65536.
import sys
import numpy as np

N = 64 * 64


def main():
    worst = 0.0
    data = sys.stdin.read().split()
    i = 0
    while i < len(data):
        kind = data[i]
        cx, cy, r, flat, deg, rows, W, H = (int(v) for v in data[i + 1:i + 9])
        i += 9
        ours = np.array([int(v) for v in data[i:i + W * H]], dtype=np.float64).reshape(H, W) / 65536.0
        i += W * H
        cxf, cyf, rf = cx / 65536.0, cy / 65536.0, r / 65536.0
        if kind == "circle":
            ex = ey = rf
            A = B = C = D = det = None
        else:
            a = rf
            b = a * flat / 100.0
            t = deg * np.pi / 180.0
            sn, cn = np.sin(t), np.cos(t)
            A = sn * sn * a * a + cn * cn * b * b
            B = 2 * cn * sn * (a * a - b * b)
            C = cn * cn * a * a + sn * sn * b * b
            D = a * a * b * b
            det = 4 * A * C - B * B
            ex = np.sqrt(4 * C * D / det)
            ey = np.sqrt(4 * A * D / det)
        along = rows == 1
        ca, cb = (cxf, cyf) if along else (cyf, cxf)
        ea, eb = (ex, ey) if along else (ey, ex)
        L = np.floor(ca - ea)
        T = np.floor(cb - eb)
        lo_b, hi_b = cb - eb, cb + eb
        ref = np.zeros((H, W))
        if ea < 0.5:
            # A figure thinner than half a pixel: one span at half weight on the first line.
            nspan = W if along else H
            s = (np.arange(nspan * N) + 0.5) / N + L
            inside = (s >= ca - ea) & (s <= ca + ea)
            line = inside.reshape(nspan, N).mean(axis=1) * 0.5
            if along:
                ref[0, :] = line
            else:
                ref[:, 0] = line
        else:
            nlines = H if along else W
            nspan = W if along else H
            s = (np.arange(nspan * N) + 0.5) / N + L
            for k in range(nlines):
                t = T + k
                d = t + 0.5 - cb
                if kind == "circle":
                    q = ea * ea - d * d
                    if q <= 0:
                        continue
                    h = np.sqrt(q)
                    lo, hi = -h, h
                else:
                    if abs(d) >= eb:
                        continue
                    Q = A if along else C
                    disc = -det * d * d + 4 * Q * D
                    if disc < 0:
                        continue
                    lo = (-B * d - np.sqrt(disc)) / (2 * Q)
                    hi = (-B * d + np.sqrt(disc)) / (2 * Q)
                # How much of line t lies inside the box across the spans.
                u = (np.arange(N) + 0.5) / N + t
                cross = ((u >= lo_b) & (u <= hi_b)).mean()
                inside = (s >= ca + lo) & (s <= ca + hi)
                line = inside.reshape(nspan, N).mean(axis=1) * cross
                if along:
                    ref[k, :] = line
                else:
                    ref[:, k] = line
        worst = max(worst, float(np.abs(ref - ours).max()))
    print(int(round(worst * 65536)))


main()

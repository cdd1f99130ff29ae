"""The free transform's projective mapping against NumPy: the homography of four point
pairs against numpy.linalg.solve of the same 8 x 8 system, and the centre map at full
perspective against the homography from the frame back to the source, evaluated in
double precision at every pixel centre."""
import os
import sys
import tempfile

import numpy as np

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "common"))
from zvpy import zvtool, serve_commands  # noqa: E402

serve_commands()


def solve_h(X, U):
    """h with X = H(U) for four pairs, as the 8 x 8 system of the direct linear method."""
    M, t = [], []
    for (x, y), (u, v) in zip(X, U):
        M.append([u, v, 1, 0, 0, 0, -x * u, -x * v])
        M.append([0, 0, 0, u, v, 1, -y * u, -y * v])
        t += [x, y]
    return np.linalg.solve(np.array(M, float), np.array(t, float))


def apply_h(h, u, v):
    d = h[6] * u + h[7] * v + 1
    return (h[0] * u + h[1] * v + h[2]) / d, (h[3] * u + h[4] * v + h[5]) / d


def check_homography(rng):
    for case in range(40):
        X = rng.uniform(0, 64, (4, 2))
        X = X[np.argsort(np.arctan2(X[:, 1] - X[:, 1].mean(), X[:, 0] - X[:, 0].mean()))]
        U = X + rng.uniform(-12, 12, (4, 2))
        level, rel = case % 3, case % 2
        _, out, _ = zvtool("transform", "homography", level, rel, *[f"{v:.6f}" for v in X.ravel()],
                           *[f"{v:.6f}" for v in U.ravel()])
        got = np.array(out.split(), float)
        s = 2.0 ** level
        o = X[0] if rel else np.zeros(2)
        # The same values the tool was given, as Single.
        Xs = (X.astype(np.float32).astype(float) - o) / s
        Us = (U.astype(np.float32).astype(float) - o) / s
        want = solve_h(Xs, Us)
        assert np.allclose(got, want, rtol=1e-3, atol=1e-3), (case, got, want)


def read_map(path):
    rows = [l.split() for l in open(path) if l[0].isdigit() or l[0] == "-"]
    a = np.array(rows, np.int64)
    return a


def check_centre_map(tmp):
    # A 48 x 32 source turned and put in perspective on a 96 x 96 paper.
    corners = [(20.0, 10.5), (75.25, 18.0), (70.0, 80.0), (12.0, 66.75)]
    out = os.path.join(tmp, "map.txt")
    zvtool("transform", "run", out, 96, 96, 8, 8, 56, 40, "corners",
           *[f"{c}" for p in corners for c in p], "center", 0)
    m = read_map(out)
    F = np.array([(8, 8), (56, 8), (56, 40), (8, 40)], float)
    h = solve_h(F - F[0], np.array(corners) - F[0])  # view point (relative) -> source point (relative)
    checked = 0
    for x, y, cx, cy, *_ in m:
        if cx == -2147483648 or (cx == 0 and cy == 0):  # no source, or outside the built rectangle
            continue
        sx, sy = apply_h(h, x + 0.5 - 8, y + 0.5 - 8)
        wx, wy = 64 * sx + 64 * 8, 64 * sy + 64 * 8
        # Inside the frame: the source position of the pixel centre, to a 1/64 step and a
        # little float accumulation along the row.
        if -0.5 <= sx <= 48.5 and -0.5 <= sy <= 32.5:
            assert abs(cx - wx) <= 2 and abs(cy - wy) <= 2, (x, y, cx, cy, wx, wy)
            checked += 1
    assert checked > 1500, checked


def inverse_bilinear(P, px, py):
    """(u, v) with P0 + u top + v left + u v twist = p, by Newton steps in double precision."""
    P0, P1, P2, P3 = [np.array(p, float) for p in P]
    top, left, twist = P1 - P0, P3 - P0, P2 - P1 - P3 + P0
    u, v = 0.5, 0.5
    target = np.array([px, py]) - P0
    for _ in range(30):
        f = u * top + v * left + u * v * twist - target
        J = np.column_stack([top + v * twist, left + u * twist])
        du, dv = np.linalg.solve(J, f)
        u, v = u - du, v - dv
    return u, v


def check_bilinear_map(tmp):
    # At ratio 0 the centre map inverts the bilinear patch of the frame: a trapezoid whose
    # sides are not parallel, so the quadratic case is the one taken.
    corners = [(14.0, 9.0), (70.0, 12.0), (78.0, 70.0), (6.0, 60.0)]
    out = os.path.join(tmp, "bil.txt")
    zvtool("transform", "run", out, 96, 96, 8, 8, 56, 40, "ratio", 0, "corners",
           *[f"{c}" for p in corners for c in p], "center", 0)
    checked = 0
    for x, y, cx, cy, *_ in read_map(out):
        if cx == -2147483648 or (cx == 0 and cy == 0):
            continue
        u, v = inverse_bilinear(corners, x + 0.5, y + 0.5)
        if 0.02 <= u <= 0.98 and 0.02 <= v <= 0.98:
            wx, wy = np.floor(64 * 48 * u + 64 * 8), np.floor(64 * 32 * v + 64 * 8)
            assert abs(cx - wx) <= 2 and abs(cy - wy) <= 2, (x, y, cx, cy, wx, wy)
            checked += 1
    assert checked > 2000, checked
    # The corner map of the same frame: level-0 source pixels at every pixel corner.
    out = os.path.join(tmp, "corners.txt")
    zvtool("transform", "run", out, 96, 96, 8, 8, 56, 40, "ratio", 0, "corners",
           *[f"{c}" for p in corners for c in p], "integration", 0)
    checked = 0
    for line in open(out):
        w = line.split()
        if not w[0].isdigit():
            continue
        x, y, px, py = int(w[0]), int(w[1]), float(w[2]), float(w[3])
        u, v = inverse_bilinear(corners, x, y)
        if 0.02 <= u <= 0.98 and 0.02 <= v <= 0.98:
            assert abs(px - (8 + 48 * u)) < 0.05 and abs(py - (8 + 32 * v)) < 0.05, (x, y, px, py, u, v)
            checked += 1
    assert checked > 2000, checked


def main():
    rng = np.random.default_rng(41)
    check_homography(rng)
    with tempfile.TemporaryDirectory() as tmp:
        check_centre_map(tmp)
        check_bilinear_map(tmp)
    print("ok")


if __name__ == "__main__":
    main()

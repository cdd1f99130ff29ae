"""The flood fill against scipy's connected components: the filled area is the
4-connected component of the start pixel in the mask of pixels passing the
premultiplied tolerance test; the fill's own grow and shrink against scipy's
grey dilation and erosion with the same rounded-square footprint."""
import os
import sys
import tempfile

import numpy as np
from scipy import ndimage

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "common"))
from zvpy import zvtool, serve_commands  # noqa: E402

serve_commands()


def passes(img, seed, tol):
    b, g, r, a = [img[..., i].astype(np.int32) for i in range(4)]
    pm = [c * a // 255 for c in (b, g, r)]
    sy, sx = seed
    ok = np.abs(a - a[sy, sx]) <= tol
    for c in pm:
        ok &= np.abs(c - c[sy, sx]) <= tol
    return ok


def flood(img, seed, tol, aa, tmp):
    h, w = img.shape[:2]
    src, dst = os.path.join(tmp, "in.bgra"), os.path.join(tmp, "out.raw")
    img.astype(np.uint8).tofile(src)
    zvtool("flood", w, h, src, seed[1], seed[0], tol, int(aa), dst)
    return np.fromfile(dst, np.uint8).reshape(h, w)


def line_art(rng, w, h):
    img = np.full((h, w, 4), 255, np.uint8)
    for _ in range(40):
        y = rng.integers(0, h)
        x0, x1 = sorted(rng.integers(0, w, 2))
        img[y, x0:x1, :3] = rng.integers(0, 60)
        x = rng.integers(0, w)
        y0, y1 = sorted(rng.integers(0, h, 2))
        img[y0:y1, x, :3] = rng.integers(0, 60)
    # Noise within small tolerances, transparent patches of any colour.
    img[..., :3] = np.clip(img[..., :3].astype(np.int32) + rng.integers(-6, 7, img.shape[:2] + (3,)), 0, 255)
    patch = img[h // 3: h // 3 + 9, w // 4: w // 2 + 1]
    patch[..., 3] = 0
    patch[..., :3] = rng.integers(0, 256, patch.shape[:2] + (3,))
    return img


def check_components(tmp):
    rng = np.random.default_rng(15)
    for (w, h) in ((97, 61), (1, 40), (40, 1)):
        img = line_art(rng, w, h)
        for tol in (0, 10, 255):
            for seed in ((h // 2, w // 2), (0, 0), (h // 3 + 4 if h > 9 else 0, w // 3 if w > 3 else 0)):
                got = flood(img, seed, tol, False, tmp)
                lab, _ = ndimage.label(passes(img, seed, tol))
                want = np.where(lab == lab[seed], 255, 0)
                assert np.array_equal(got, want), (w, h, tol, seed, int(np.sum(got != want)))


def check_antialias(tmp):
    # A single pixel: 64 on its four neighbours, nothing on the diagonals.
    img = np.full((7, 7, 4), 255, np.uint8)
    img[3, 3] = (0, 0, 0, 255)
    got = flood(img, (3, 3), 0, True, tmp)
    assert got[3, 3] == 255 and got[2, 3] == got[4, 3] == got[3, 2] == got[3, 4] == 64, got
    assert got[2, 2] == got[4, 4] == got[2, 4] == got[4, 2] == 0, got
    # A run of four along a wall: 31, 95, 159, 223 rising towards the wall.
    img = np.full((6, 8, 4), 255, np.uint8)
    img[3, 0:5] = (0, 0, 0, 255)
    img[2, 4] = (0, 0, 0, 255)
    got = flood(img, (3, 0), 0, True, tmp)
    assert list(got[2, 0:4]) == [31, 95, 159, 223], got


def footprint(n):
    b = (n + 1) // 2
    fp = np.zeros((2 * n + 1, 2 * n + 1), bool)
    for d in range(-n, n + 1):
        k = n if abs(d) <= b else n + b - abs(d)
        fp[n - k: n + k + 1, d + n] = True
    return fp


def check_grow_shrink(tmp):
    rng = np.random.default_rng(3)
    h, w = 53, 71
    img = np.zeros((h, w), np.uint8)
    img[10:40, 12:60] = 255
    img[20:25, 30:35] = 0
    img[5, 5] = 200
    img += (rng.random((h, w)) < 0.02).astype(np.uint8) * 90
    src, dst = os.path.join(tmp, "m.raw"), os.path.join(tmp, "o.raw")
    img.tofile(src)
    for n in (1, 2, 4, 7):
        fp = footprint(n)
        for op, ref in (("grow", ndimage.grey_dilation), ("shrink", ndimage.grey_erosion)):
            zvtool("selext", op, n, w, h, src, dst)
            got = np.fromfile(dst, np.uint8).reshape(h, w)
            want = ref(img, footprint=fp, mode="constant", cval=0)
            assert np.array_equal(got, want), (op, n, int(np.sum(got != want)))
    assert footprint(2).sum() == 21


with tempfile.TemporaryDirectory() as tmp:
    check_components(tmp)
    check_antialias(tmp)
    check_grow_shrink(tmp)
print("ok")

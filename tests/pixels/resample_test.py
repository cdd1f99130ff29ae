"""Resamplers, reductions, rotation and flips against an
independent NumPy computation of the resampling formulas, on random images.

The area resampler accumulates in single precision; the oracle repeats the
engine's order of accumulation with float32 so that the bytes must agree.
"""
import math
import os
import struct
import sys
import tempfile
import unittest

import numpy as np

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "common"))
from zvpy import zvtool, SANITIZED, serve_commands  # noqa: E402

serve_commands()

F = np.float32
INV16 = F(1.0 / 65536.0)
BIAS = F(0.01)


def write_raw(path, img):
    h, w, _ = img.shape
    with open(path, "wb") as f:
        f.write(struct.pack("<II", w, h))
        f.write(np.ascontiguousarray(img, dtype=np.uint8).tobytes())


def read_raw(path):
    with open(path, "rb") as f:
        w, h = struct.unpack("<II", f.read(8))
        return np.frombuffer(f.read(), dtype=np.uint8).reshape(h, w, 4).copy()


def clip_box(b, w, h):
    x0, y0 = max(b[0], 0), max(b[1], 0)
    x1, y1 = min(b[0] + b[2], w), min(b[1] + b[3], h)
    if x0 >= x1 or y0 >= y1:
        return None
    return (x0, y0, x1 - x0, y1 - y0)


def fix_div(a, b):
    return int(round(a * 65536.0 / b))  # round half to even, as the engine


# ---- area averaging ------------------------------------------------------------


def area_average(src, x0, y0, x1, y1, alpha_weighted, bytes_only=False):
    """One footprint in 16.16, accumulated in float32 in the same order as the engine."""
    sh, sw, _ = src.shape
    x1, y1 = min(x1, sw << 16), min(y1, sh << 16)
    x0, y0 = min(x0, x1 - 1), min(y0, y1 - 1)  # a footprint past the far edge takes the edge
    cx0, cy0 = (x0 + 0xFFFF) & ~0xFFFF, (y0 + 0xFFFF) & ~0xFFFF
    fx1i, fy1i = x1 & 0xFFFF, y1 & 0xFFFF
    fx0, fy0 = F(cx0 - x0) * INV16, F(cy0 - y0) * INV16
    fx1, fy1 = F(fx1i) * INV16, F(fy1i) * INV16
    nx, ny = ((x1 - fx1i) - cx0) >> 16, ((y1 - fy1i) - cy0) >> 16
    px, py = x0 >> 16, y0 >> 16
    acc = np.zeros(4, dtype=F)

    def value(x, y):
        p = src[y, x].astype(F)  # B, G, R, A
        if alpha_weighted:
            return np.array([p[0] * p[3], p[1] * p[3], p[2] * p[3], p[3]], dtype=F)
        return p

    def add(x, y, w=None):
        nonlocal acc
        v = value(x, y)
        acc = acc + v if w is None else acc + F(w) * v

    def row(r, wy, whole):
        x = px
        if cx0 != x0:
            add(x, r, fx0 if whole else F(fx0 * wy))
            x += 1
        for _ in range(nx):
            add(x, r, None if whole else wy)
            x += 1
        if fx1i:
            add(x, r, fx1 if whole else F(fx1 * wy))

    if nx < 0 and ny < 0:
        add(px, py)
        t = F(1.0)
    elif nx < 0:
        y = py
        if cy0 != y0:
            add(px, y, fy0)
            y += 1
        for _ in range(ny):
            add(px, y)
            y += 1
        if fy1i:
            add(px, y, fy1)
        t = F(y1 - y0) * INV16
    elif ny < 0:
        row(py, F(1), True)
        t = F(x1 - x0) * INV16
    else:
        y = py
        if cy0 != y0:
            row(y, fy0, False)
            y += 1
        for _ in range(ny):
            row(y, F(1), True)
            y += 1
        if fy1i:
            row(y, fy1, False)
        t = F(F(x1 - x0) * INV16) * F(F(y1 - y0) * INV16)

    def trunc8(v):
        return int(min(max(math.trunc(float(v)), 0), 255))

    if bytes_only:  # the 8-bit store: no offset
        return trunc8(F(acc[0] / t))
    if not alpha_weighted:
        bias = F(BIAS * t) if t < 1 else BIAS
        return [trunc8(F(acc[c] + bias) / t) for c in range(4)]
    if acc[3] == 0:
        return [255, 255, 255, 0]
    out = [trunc8(F(acc[c] / acc[3]) + BIAS) for c in range(3)]
    return out + [trunc8(F(acc[3] / t) + BIAS)]


def oracle_scale(src, dst_size, sb, db, alpha_weighted):
    dw, dh = dst_size
    out = np.zeros((dh, dw, 4), dtype=np.uint8)
    sh, sw, _ = src.shape
    sb, db = clip_box(sb, sw, sh), clip_box(db, dw, dh)
    if sb is None or db is None:
        return out, False
    rx, ry = fix_div(sb[2], db[2]), fix_div(sb[3], db[3])
    for j in range(db[3]):
        y0 = (sb[1] << 16) + j * ry
        for i in range(db[2]):
            x0 = (sb[0] << 16) + i * rx
            out[db[1] + j, db[0] + i] = area_average(src, x0, y0, x0 + rx, y0 + ry, alpha_weighted)
    return out, True


def oracle_bytes(plane, dw, dh, ox, oy, angle, scale_x, scale_y, fill):
    """The 8-bit turn and scale: 16.16 products, footprints averaged as above."""
    sh, sw = plane.shape
    src = plane.reshape(sh, sw, 1)
    c, s = round(math.cos(angle) * 65536.0), round(math.sin(angle) * 65536.0)
    hx, hy = round(1.0 / scale_x * 65536.0), round(1.0 / scale_y * 65536.0)
    ofx, ofy = round(ox * 65536.0), round(oy * 65536.0)

    def fm(a, b):
        return (a * b) >> 16

    def half(v):  # division by 2 truncating towards zero
        return -((-v) // 2) if v < 0 else v // 2

    def to32(v):
        return max(min(v, 2**31 - 1), -(2**31))

    out = np.zeros((dh, dw), dtype=np.uint8)
    for y in range(dh):
        v = (2 * y + 1 - dh) * 32768
        for x in range(dw):
            u = (2 * x + 1 - dw) * 32768
            sx = fm(fm(u, c) - fm(v, s), hx) + ofx - half(hx)
            sy = fm(fm(u, s) + fm(v, c), hy) + ofy - half(hy)
            r = [to32(sx), to32(sy), to32(sx + hx), to32(sy + hy)]
            r = [max(r[0], 0), max(r[1], 0), min(r[2], sw << 16), min(r[3], sh << 16)]
            if r[0] < r[2] and r[1] < r[3]:
                out[y, x] = area_average(src, *r, False, bytes_only=True)
            else:
                out[y, x] = fill
    return out


# ---- reductions, rotation ------------------------------------------------


def oracle_smallen(src, dw, dh, rect=None):
    sh, sw, _ = src.shape
    rx, ry = sw * 1024 // dw, sh * 1024 // dh
    kx, ky = sw // dw + 1, sh // dh + 1
    out = np.zeros((dh, dw, 4), dtype=np.uint8)
    x0, y0, x1, y1 = rect if rect else (0, 0, dw, dh)
    s64 = src.astype(np.int64)
    for y in range(y0, y1):
        rows = np.minimum((ry * y >> 10) + np.arange(ky), sh - 1)
        for x in range(x0, x1):
            cols = np.minimum((rx * x >> 10) + np.arange(kx), sw - 1)
            out[y, x] = s64[np.ix_(rows, cols)].sum(axis=(0, 1)) // (kx * ky)
    return out


def oracle_smallen_hq(src, dw, dh):
    sh, sw, _ = src.shape
    rx, ry = sw * 1024 // dw, sh * 1024 // dh
    ys = np.minimum(((ry * np.arange(dh))[:, None] + (ry // 4) * np.arange(4)[None, :]) >> 10, sh - 1)
    xs = np.minimum(((rx * np.arange(dw))[:, None] + (rx // 4) * np.arange(4)[None, :]) >> 10, sw - 1)
    s = src.astype(np.int64)
    total = np.zeros((dh, dw, 4), dtype=np.int64)
    for i in range(4):
        for j in range(4):
            total += s[ys[:, i]][:, xs[:, j]]
    return (total >> 4).astype(np.uint8)


def oracle_rotate(src, dst_size, cp, rot, zoom, box=None):
    dw, dh = dst_size
    out = np.zeros((dh, dw, 4), dtype=np.uint8)
    b = clip_box(box if box else (0, 0, dw, dh), dw, dh)
    if b is None:
        return out, False
    sh, sw, _ = src.shape
    c, s, z = math.cos(rot), math.sin(rot), float(zoom)
    step_u, step_v = round(z * c * 65536.0), round(z * s * 65536.0)
    cx, cy = float(dw // 2) - 0.5, float(dh // 2) - 0.5
    grey = np.array([0x80, 0x80, 0x80, 0], dtype=np.uint8)
    for y in range(b[1], b[1] + b[3]):
        dx, dy = float(b[0]) - cx, float(y) - cy
        u = round((float(cp[0]) + 0.5 + z * (c * dx - s * dy)) * 65536.0)
        v = round((float(cp[1]) + 0.5 + z * (s * dx + c * dy)) * 65536.0)
        for x in range(b[0], b[0] + b[2]):
            if 0 <= u < sw << 16 and 0 <= v < sh << 16:
                out[y, x] = src[v >> 16, u >> 16]
            else:
                out[y, x] = grey
            u += step_u
            v += step_v
    return out, True


class ResampleAgainstNumPy(unittest.TestCase):
    def setUp(self):
        self.tmp = tempfile.TemporaryDirectory()
        self.rng = np.random.default_rng(20261212)

    def tearDown(self):
        self.tmp.cleanup()

    def image(self, w, h, transparent_share=0.2):
        img = self.rng.integers(0, 256, size=(h, w, 4), dtype=np.uint8)
        img[..., 3][self.rng.random((h, w)) < transparent_share] = 0
        return img

    def run_tool(self, op, src, *args):
        i, o = os.path.join(self.tmp.name, "in.raw"), os.path.join(self.tmp.name, "out.raw")
        write_raw(i, src)
        _, out, _ = zvtool("resample", op, i, o, *args)
        return read_raw(o), out.decode().strip() == "true"

    def assert_same(self, got, want, what):
        diff = np.argwhere(np.any(got != want, axis=-1))
        if len(diff):
            y, x = diff[0]
            self.fail(f"{what}: {len(diff)} pixels differ, first at ({x}, {y}): {got[y, x]} != {want[y, x]}")

    def test_area_scale_and_alpha_weighted_scale(self):
        cases = [
            ((37, 23), (11, 9), (0, 0, 37, 23), (0, 0, 11, 9)),  # fractional reduction
            ((9, 7), (31, 25), (0, 0, 9, 7), (0, 0, 31, 25)),  # fractional enlargement
            ((20, 16), (10, 8), (0, 0, 20, 16), (0, 0, 10, 8)),  # exactly half
            ((30, 20), (14, 12), (3, 2, 25, 15), (1, 2, 12, 9)),  # sub-boxes
            ((16, 16), (12, 12), (-4, 0, 20, 16), (-3, 5, 20, 20)),  # both boxes clipped
            ((3, 2), (40, 3), (0, 0, 3, 2), (0, 0, 40, 3)),  # strong stretch on one axis
            ((50, 1), (7, 1), (0, 0, 50, 1), (0, 0, 7, 1)),  # one row
        ]
        if SANITIZED:
            cases = cases[:4]
        for (sw, sh), dsize, sb, db in cases:
            src = self.image(sw, sh)
            for op, aw in (("scale", False), ("scale2", True)):
                got, ok = self.run_tool(op, src, *dsize, *sb, *db)
                want, want_ok = oracle_scale(src, dsize, sb, db, aw)
                self.assertEqual(ok, want_ok)
                self.assert_same(got, want, f"{op} {sw}x{sh} {sb} -> {dsize} {db}")

    def test_byte_plane_turn_and_scale(self):
        plane_src = self.image(15, 11, transparent_share=0)
        for dw, dh, ox, oy, angle, sx, sy in [
            (13, 12, 7.5, 5.5, 0.4, 1.0, 1.0),
            (9, 9, 6.25, 4.75, -1.3, 0.7, 1.6),
            (20, 7, 3.0, 8.0, 2.9, 2.5, 0.45),
        ]:
            vals = [float(F(v)) for v in (ox, oy, angle, sx, sy)]
            got, ok = self.run_tool("bytes", plane_src, dw, dh, *["%.9g" % v for v in vals], 77)
            self.assertTrue(ok)
            want = oracle_bytes(plane_src[..., 0], dw, dh, *vals, 77)
            diff = np.argwhere(got[..., 0] != want)
            self.assertEqual(len(diff), 0, f"bytes {dw}x{dh} angle {angle}: first difference at {diff[:1]}")

    def test_box_average_reductions(self):
        for (sw, sh), (dw, dh) in [((17, 13), (5, 4)), ((64, 48), (32, 24)), ((10, 10), (3, 7)), ((5, 5), (9, 2))]:
            src = self.image(sw, sh)
            got, _ = self.run_tool("smallen", src, dw, dh)
            self.assert_same(got, oracle_smallen(src, dw, dh), f"smallen {sw}x{sh} -> {dw}x{dh}")
            got, _ = self.run_tool("smallenhq", src, dw, dh)
            self.assert_same(got, oracle_smallen_hq(src, dw, dh), f"smallenhq {sw}x{sh} -> {dw}x{dh}")
        src = self.image(23, 19)
        got, ok = self.run_tool("smallenpart", src, 7, 6, 2, -1, 9, 4)
        self.assertTrue(ok)
        self.assert_same(got, oracle_smallen(src, 7, 6, (2, 0, 7, 3)), "smallenpart")

    def test_rotation_with_zoom(self):
        src = self.image(21, 15)
        for dsize, cp, rot, zoom, box in [
            ((16, 12), (10, 7), 0.3, 1.0, None),
            ((17, 13), (4, 11), -2.2, 0.6, None),
            ((12, 12), (10, 7), 1.1, 2.5, (2, -3, 8, 9)),
            ((9, 9), (0, 0), 3.0, 1.7, None),
        ]:
            rot32, zoom32 = float(F(rot)), float(F(zoom))
            args = [*dsize, *cp, "%.9g" % rot32, "%.9g" % zoom32] + (list(box) if box else [])
            got, ok = self.run_tool("rotate", src, *args)
            want, want_ok = oracle_rotate(src, dsize, cp, rot32, zoom32, box)
            self.assertEqual(ok, want_ok)
            self.assert_same(got, want, f"rotate {dsize} cp {cp} rot {rot} zoom {zoom}")

    def test_in_place_flips(self):
        src = self.image(9, 7)
        for box in [(0, 0, 9, 7), (2, 1, 5, 5), (-3, 4, 8, 10), (1, 1, 4, 2)]:
            x, y, w, h = clip_box(box, 9, 7)
            for op, fn in (
                ("fliptb", lambda a: a[::-1]),
                ("fliplr", lambda a: a[:, ::-1]),
                ("rot180", lambda a: a[::-1, ::-1]),
            ):
                want = src.copy()
                want[y:y + h, x:x + w] = fn(src[y:y + h, x:x + w])
                got, ok = self.run_tool(op, src, *box)
                self.assertTrue(ok)
                self.assert_same(got, want, f"{op} {box}")
        got, ok = self.run_tool("fliptb", src, 9, 0, 2, 2)
        self.assertFalse(ok)
        self.assert_same(got, src, "a box outside changes nothing")


if __name__ == "__main__":
    unittest.main()

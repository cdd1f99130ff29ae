"""Turned, rotated and scaled layers of `zvtool layergeom` checked against NumPy.

Quarter turns are compared with numpy.rot90 placed where the turn formula puts them;
free rotation with a vectorised NumPy evaluation of the 16.16 sampler (straight and
premultiplied, the latter in float32 as the engine computes it); an exact 2x reduction
with the 2 x 2 block mean.
"""
import os
import struct
import sys
import tempfile
import unittest

import numpy as np

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "common"))
from zvpy import zvtool, serve_commands  # noqa: E402

serve_commands()

BLANK = 0x00FFFFFF  # a new layer of the normal mode, and what lies outside a source


def write_raw(path, img):
    h, w = img.shape
    with open(path, "wb") as f:
        f.write(struct.pack("<II", w, h))
        f.write(img.astype("<u4").tobytes())


def read_raw(path):
    with open(path, "rb") as f:
        w, h = struct.unpack("<II", f.read(8))
        return np.frombuffer(f.read(), dtype="<u4").reshape(h, w).astype(np.uint32)


def random_image(rng, w, h, opaque=False):
    img = rng.integers(0, 2**32, size=(h, w), dtype=np.uint64).astype(np.uint32)
    if opaque:
        img |= np.uint32(0xFF000000)
    return img


def run(op, img, paper, vp, *args):
    with tempfile.TemporaryDirectory() as d:
        src, dst = os.path.join(d, "in.raw"), os.path.join(d, "out.raw")
        write_raw(src, img)
        _, out, _ = zvtool("layergeom", op, src, dst, paper[0], paper[1], vp[0], vp[1], *args)
        vx, vy = map(int, out.split())
        return read_raw(dst), (vx, vy)


def div0(a, b):
    """Integer division truncating toward zero (the engine's div)."""
    q = np.abs(a) // np.abs(b)
    return np.where((a < 0) != (b < 0), -q, q)


def fix_round(v):
    return int(np.floor(abs(v) * 65536.0 + 0.5)) * (1 if v >= 0 else -1)


def rotate_oracle(img, paper, vp, deg, premultiplied):
    pw, ph = paper
    H, W = img.shape
    vx, vy = vp
    hw, hh = pw * 65536 // 2, ph * 65536 // 2
    rad = np.float32(deg) * np.float32(3.14159265358979) / np.float32(180.0)
    s, c = fix_round(np.sin(np.float64(rad))), fix_round(np.cos(np.float64(rad)))

    def turn(x, y, s_):
        return (x >> 8) * (c >> 8) - (y >> 8) * (s_ >> 8), (x >> 8) * (s_ >> 8) + (y >> 8) * (c >> 8)

    x0, y0, x1, y1 = -vx, -vy, W - vx, H - vy
    corners = [turn(x * 65536 - hw, y * 65536 - hh, s) for x, y in ((x0, y0), (x1, y0), (x0, y1), (x1, y1))]
    xs, ys = [p[0] for p in corners], [p[1] for p in corners]

    def axis(half, mn, mx, edge):
        if half - abs(mn) > 0:
            return max(edge, int(div0(np.int64(mx + half), 65536))), 0
        return max(edge, int(div0(np.int64(mx - mn), 65536))), int(div0(np.int64(-mn - half), 65536))

    width, NX = axis(hw, min(xs), max(xs), pw)
    height, NY = axis(hh, min(ys), max(ys), ph)
    width, height = max(width, pw + NX), max(height, ph + NY)
    Sx, Sy = vx * 65536 + hw, vy * 65536 + hh
    Dx, Dy = NX * 65536 + hw, NY * 65536 + hh
    X, Y = np.meshgrid(np.arange(width, dtype=np.int64), np.arange(height, dtype=np.int64))
    rx, ry = turn(X * 65536 - Dx + 32768, Y * 65536 - Dy + 32768, -s)
    sx, sy = Sx + rx - 32768, Sy + ry - 32768
    ix, iy = div0(sx, 65536), div0(sy, 65536)

    def weights(v):
        cv = (v + 65535) & ~np.int64(0xFFFF)
        w0 = np.where(cv == v, 65536, cv - v)
        return w0, 65536 - w0

    wx0, wx1 = weights(sx)
    wy0, wy1 = weights(sy)
    w00, w10, w01 = (wx0 * wy0) >> 16, (wx1 * wy0) >> 16, (wx0 * wy1) >> 16
    w11 = 65536 - w00 - w10 - w01

    def get(x, y):
        inside = (x >= 0) & (y >= 0) & (x < W) & (y < H)
        v = img[np.clip(y, 0, H - 1), np.clip(x, 0, W - 1)]
        p = np.where(inside, v, np.uint32(BLANK)).astype(np.int64)
        return [(p >> (8 * k)) & 0xFF for k in range(4)]  # B, G, R, A

    taps = [(w00, get(ix, iy)), (w10, get(ix + 1, iy)), (w01, get(ix, iy + 1)), (w11, get(ix + 1, iy + 1))]
    clampshift = lambda v: np.clip(v, 0, 0xFF0000) >> 16  # noqa: E731
    if not premultiplied:
        ch = [clampshift(sum(w * t[k] for w, t in taps)) for k in range(4)]
    else:
        asum = sum(w * t[3] for w, t in taps)
        ch = []
        for k in range(3):
            csum = sum(w * np.trunc(t[k].astype(np.float32) * (t[3].astype(np.float32) / np.float32(255)))
                       .astype(np.int64) for w, t in taps)
            safe = np.where(asum == 0, 1, asum)
            v = np.trunc(csum.astype(np.float32) / safe.astype(np.float32) * np.float32(255)).astype(np.int64)
            ch.append(np.where(asum == 0, 0, np.clip(v, 0, 255)))
        ch.append(np.where(asum == 0, 0, clampshift(asum)))
    out = ch[0] | (ch[1] << 8) | (ch[2] << 16) | (ch[3] << 24)
    return out.astype(np.uint32), (NX, NY)


class LayerGeometryOracle(unittest.TestCase):
    def setUp(self):
        self.rng = np.random.default_rng(20261212)

    def test_quarter_turns_match_rot90(self):
        img = random_image(self.rng, 37, 23)
        paper, vp = (30, 20), (3, 2)
        W, H = 37, 23
        pw, ph = paper
        hx, hy = pw // 2, ph // 2
        for right in (True, False):
            out, (nx, ny) = run("right" if right else "left", img, paper, vp)
            if right:
                NX, NY = (H - vp[1] - ph) + hy - hx, vp[0] + hx - hy
            else:
                NX, NY = vp[1] + hy - hx, (W - vp[0] - pw) + hx - hy
            OX, OY = max(0, -NX), max(0, -NY)
            self.assertEqual((nx, ny), (max(NX, 0), max(NY, 0)))
            turned = np.rot90(img, k=-1 if right else 1)
            np.testing.assert_array_equal(out[OY:OY + W, OX:OX + H], turned)
            rest = out.copy()
            rest[OY:OY + W, OX:OX + H] = BLANK
            self.assertTrue(np.all(rest == BLANK))

    def test_free_rotation_matches_fixed_point_sampler(self):
        img = random_image(self.rng, 50, 36)
        paper, vp = (40, 30), (4, 3)
        for deg in (17.5, -120.0, 90.0, 0.0, 233.25):
            for premultiplied in (False, True):
                with self.subTest(deg=deg, premultiplied=premultiplied):
                    out, pos = run("rotate2" if premultiplied else "rotate", img, paper, vp, deg)
                    want, wpos = rotate_oracle(img, paper, vp, deg, premultiplied)
                    self.assertEqual(pos, wpos)
                    self.assertEqual(out.shape, want.shape)
                    np.testing.assert_array_equal(out, want)

    def test_exact_halving_is_block_mean(self):
        img = random_image(self.rng, 40, 30, opaque=True)
        out, pos = run("scale", img, (40, 30), (0, 0), 20, 15)
        self.assertEqual(pos, (0, 0))
        got = out[:15, :20]
        b = np.stack([(img >> (8 * k)) & 0xFF for k in range(4)], axis=-1).astype(np.float64)
        mean = b.reshape(15, 2, 20, 2, 4).mean(axis=(1, 3))
        g = np.stack([(got >> (8 * k)) & 0xFF for k in range(4)], axis=-1).astype(np.float64)
        self.assertLessEqual(np.abs(g - mean).max(), 1.0)


if __name__ == "__main__":
    unittest.main()

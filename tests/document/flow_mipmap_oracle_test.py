"""The flow image's level rebuild checked with NumPy.

A layer A is loaded into the flow, its level 0 is replaced by B, and the levels are rebuilt
over a rectangle. Inside the rectangle widened to 32-pixel blocks every level must be the
weighted 2 x 2 reduction of the level above (alpha (sum + 3) // 4, colour sum(c * a) // sum(a),
colour kept where all four alphas are 0); outside it every level must be as loaded.
"""
import os
import struct
import sys
import unittest

import numpy as np

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "common"))
from zvpy import zvtool, serve_commands  # noqa: E402

serve_commands()


def raw(img):
    h, w = img.shape[:2]
    return b"ZVRB" + struct.pack("<II", w, h) + img.astype(np.uint8).tobytes()


def read_levels(data, count):
    out, pos = [], 0
    for _ in range(count):
        assert data[pos:pos + 4] == b"ZVRB"
        w, h = struct.unpack("<II", data[pos + 4:pos + 12])
        n = w * h * 4
        out.append(np.frombuffer(data[pos + 12:pos + 12 + n], dtype=np.uint8).reshape(h, w, 4).copy())
        pos += 12 + n
    assert pos == len(data)
    return out


def reduce(src, kept):
    """The weighted 2 x 2 reduction (BGRA); kept supplies colour where the four alphas are 0."""
    h, w = kept.shape[:2]
    q = src[:2 * h, :2 * w].astype(np.int64).reshape(h, 2, w, 2, 4)
    a = q[..., 3]
    asum = a.sum(axis=(1, 3))
    out = kept.astype(np.int64).copy()
    out[..., 3] = (asum + 3) >> 2
    for c in range(3):
        num = (q[..., c] * a).sum(axis=(1, 3))
        out[..., c] = np.where(asum > 0, num // np.maximum(asum, 1), kept[..., c])
    return out.astype(np.uint8)


class FlowMipmapOracle(unittest.TestCase):
    def run_case(self, w, h, rect, seed):
        rng = np.random.default_rng(seed)
        a = rng.integers(0, 256, (h, w, 4), dtype=np.uint8)
        b = rng.integers(0, 256, (h, w, 4), dtype=np.uint8)
        b[rng.random((h, w)) < 0.2, 3] = 0  # transparent pixels in places
        b[:8, :8, 3] = 0  # a whole quad of alpha 0 keeps the loaded colour
        _, base, _ = zvtool("flow", "mipmap", 0, 0, 0, 0, stdin=raw(a) + raw(a))
        _, got, _ = zvtool("flow", "mipmap", *rect, stdin=raw(a) + raw(b))
        base, got = read_levels(base, 4), read_levels(got, 4)
        x0, y0, x1, y1 = rect
        x0, y0 = max(x0, 0) // 32 * 32, max(y0, 0) // 32 * 32
        x1, y1 = min(-(-min(x1, w) // 32) * 32, w), min(-(-min(y1, h) // 32) * 32, h)
        above = b
        for k in range(4):
            x0, y0, x1, y1 = x0 // 2, y0 // 2, x1 // 2, y1 // 2
            want = base[k].copy()
            region = (slice(y0, y1), slice(x0, x1))
            want[region] = reduce(above[2 * y0:2 * y1, 2 * x0:2 * x1], base[k][region])
            diff = np.argwhere(want != got[k])
            self.assertEqual(len(diff), 0, f"level {k + 1}: first differences at {diff[:5].tolist()}")
            above = got[k]

    def test_rectangle_inside(self):
        self.run_case(128, 96, (40, 33, 45, 35), 1)

    def test_rectangle_over_the_edge(self):
        self.run_case(96, 64, (-10, 20, 500, 63), 2)

    def test_whole_image(self):
        self.run_case(64, 64, (0, 0, 64, 64), 3)


if __name__ == "__main__":
    unittest.main()

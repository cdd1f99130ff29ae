"""Round dabs against an independent NumPy computation in single precision."""
import os
import sys
import unittest

import numpy as np

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "common"))
from zvpy import zvtool, SANITIZED, serve_commands  # noqa: E402

serve_commands()

f32 = np.float32
W, H = 48, 40


def arg(v):
    return "%.9g" % v  # round-trips a single exactly


def weight(v):
    """trunc of a single, saturated to a weight."""
    return int(min(max(np.trunc(v), 0), 255))


def dot_oracle(table, cx, cy, r, s):
    out = np.zeros((H, W), np.uint8)
    x0, x1 = max(int(np.floor(cx - r)), 0), min(int(np.ceil(cx + r)), W)
    y0, y1 = max(int(np.floor(cy - r)), 0), min(int(np.ceil(cy + r)), H)
    s16 = int(np.rint(f32(s) * f32(65536)))  # ties to even
    for y in range(y0, y1):
        dy = f32(y) + f32(0.5) - cy
        for x in range(x0, x1):
            dx = f32(x) + f32(0.5) - cx
            d = np.sqrt(dx * dx + dy * dy, dtype=f32)
            t = int(table[min(int(d * f32(2047) / r), 2047)]) if d < r else 0
            out[y, x] = min(max(((t * s16) >> 16) >> 16, 0), 255)
    return out


def span_oracle(out, c, line, half, s):
    if s == 0 or not 0 <= line < H:
        return
    a0, a1 = c - half, c + half
    first, last = int(np.floor(a0)), int(np.ceil(a1)) - 1
    u = weight(s * f32(255))
    if last - first + 1 <= 1:
        if 0 <= first < W:
            out[line, first] = weight(s * (a1 - a0) * f32(255))
        return
    v = weight(s * (f32(first) + f32(1) - a0) * f32(255))
    w = weight(s * (f32(1) - (f32(last + 1) - a1)) * f32(255))
    for i in range(max(first, 0), min(last, W - 1) + 1):
        out[line, i] = w if i == last else v if i == first else u


def disc_oracle(cx, cy, r, s):
    out = np.zeros((H, W), np.uint8)
    if r < f32(0.5):
        span_oracle(out, cx, int(np.floor(cy)), r, s * f32(0.5))
        return out
    top, end = int(np.floor(cy - r)), int(np.ceil(cy + r))
    r2 = r * r

    def line(y, st):
        d = f32(y) - cy
        h = r2 - d * d
        if h > 0:
            span_oracle(out, cx, y, np.sqrt(h, dtype=f32), st)

    line(top, s * (f32(top) + f32(1) - (cy - r)))
    for y in range(top + 1, end - 1):
        line(y, s)
    if end - 1 != top:
        line(end - 1, s * ((cy + r) - f32(end - 1)))
    return out


class DabOracle(unittest.TestCase):
    def cases(self, n):
        rng = np.random.default_rng(5)
        for _ in range(n):
            cx = f32(rng.uniform(-4, W + 4))
            cy = f32(rng.uniform(-4, H + 4))
            r = f32(rng.choice([rng.uniform(0.05, 0.5), rng.uniform(0.5, 3), rng.uniform(3, 18)]))
            s = f32(rng.choice([1.0, rng.uniform(0.05, 1.0)]))
            yield cx, cy, r, s

    def test_dot_weights(self):
        q = 1.0 - np.arange(2048) / 2047.0
        table = np.round(255 * 65536 * q * q * (3 - 2 * q)).astype("<i4")
        for cx, cy, r, s in self.cases(10 if SANITIZED else 30):
            _, got, _ = zvtool("dab", "dot", W, H, arg(cx), arg(cy), arg(r), arg(s), stdin=table.tobytes())
            got = np.frombuffer(got, np.uint8).reshape(H, W)
            np.testing.assert_array_equal(got, dot_oracle(table, cx, cy, r, s), err_msg=f"{cx} {cy} {r} {s}")

    def test_disc_spans(self):
        for cx, cy, r, s in self.cases(10 if SANITIZED else 30):
            _, got, _ = zvtool("dab", "disc", W, H, arg(cx), arg(cy), arg(r), arg(s))
            got = np.frombuffer(got, np.uint8).reshape(H, W)
            np.testing.assert_array_equal(got, disc_oracle(cx, cy, r, s), err_msg=f"{cx} {cy} {r} {s}")


if __name__ == "__main__":
    unittest.main()

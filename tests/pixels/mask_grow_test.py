"""Growing and shrinking a mask by one pixel against NumPy's 3 by 3 grey
dilation and erosion (the edge pixel repeated beyond the border).

Masks go to zvtool as 24-bit grey BMP files written by PIL and come back as 8-bit
grey BMP files that PIL reads."""
import os
import sys
import tempfile
import unittest

import numpy as np
from PIL import Image

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "common"))
from zvpy import SANITIZED, zvtool, serve_commands  # noqa: E402

serve_commands()


def extreme3(a, fn):
    """The 3 by 3 maximum or minimum with the edge pixel repeated."""
    p = np.pad(a, 1, mode="edge")
    h, w = a.shape
    shifts = [p[dy:dy + h, dx:dx + w] for dy in range(3) for dx in range(3)]
    return fn(np.stack(shifts), axis=0)


def sparse_mask(rng, w, h, blobs):
    """Rectangles of noise, of one value and of 255 on an empty mask, so that
    whole blocks stay empty or uniform."""
    m = np.zeros((h, w), dtype=np.uint8)
    for _ in range(blobs):
        x, y = rng.integers(0, w), rng.integers(0, h)
        bw, bh = rng.integers(1, 90), rng.integers(1, 90)
        cell = m[y:y + bh, x:x + bw]
        kind = rng.integers(0, 3)
        if kind == 0:
            cell[...] = rng.integers(0, 256, size=cell.shape)
        else:
            cell[...] = 255 if kind == 1 else rng.integers(1, 256)
    return m


class MaskGrowShrink(unittest.TestCase):
    def setUp(self):
        self.tmp = tempfile.TemporaryDirectory()

    def tearDown(self):
        self.tmp.cleanup()

    def run_tool(self, op, mask):
        src = os.path.join(self.tmp.name, "in.bmp")
        dst = os.path.join(self.tmp.name, "out.bmp")
        Image.fromarray(np.dstack([mask] * 3), "RGB").save(src)
        zvtool("mask", op, src, dst)
        with Image.open(dst) as im:
            self.assertEqual(im.size, (mask.shape[1], mask.shape[0]))
            return np.asarray(im.convert("L"))

    def check(self, mask):
        np.testing.assert_array_equal(self.run_tool("grow", mask), extreme3(mask, np.max))
        np.testing.assert_array_equal(self.run_tool("shrink", mask), extreme3(mask, np.min))

    def test_random_masks(self):
        rng = np.random.default_rng(1234)
        sizes = [(150, 97), (257, 130)] if SANITIZED else [(150, 97), (257, 130), (640, 480), (64, 64)]
        for w, h in sizes:
            with self.subTest(size=(w, h)):
                self.check(sparse_mask(rng, w, h, blobs=max(4, w * h // 4000)))

    def test_dense_noise_and_edge_cases(self):
        rng = np.random.default_rng(99)
        self.check(rng.integers(0, 256, size=(70, 131), dtype=np.uint8))
        self.check(np.zeros((40, 40), dtype=np.uint8))        # nothing to grow
        self.check(np.full((65, 129), 255, dtype=np.uint8))   # touches every border
        one = np.zeros((50, 50), dtype=np.uint8)
        one[0, 49] = 200                                       # a corner pixel
        self.check(one)
        self.check(np.array([[7]], dtype=np.uint8))

    def test_bad_input_gives_the_status_code(self):
        bad = os.path.join(self.tmp.name, "bad.bmp")
        with open(bad, "wb") as f:
            f.write(b"PK not a bitmap at all, long enough to hold two headers" * 2)
        code, _, _ = zvtool("mask", "grow", bad, os.path.join(self.tmp.name, "o.bmp"), check=False)
        self.assertEqual(code, 16)  # wrong tag
        code, _, _ = zvtool("mask", "thicken", bad, "o.bmp", check=False)
        self.assertEqual(code, 64)
        code, _, _ = zvtool("mask", "grow", os.path.join(self.tmp.name, "none.bmp"), "o.bmp", check=False)
        self.assertNotEqual(code, 0)


if __name__ == "__main__":
    unittest.main()

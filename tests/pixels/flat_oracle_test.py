"""The flat buffers' per-pixel arithmetic against NumPy computations of the same formulas."""
import os
import sys
import unittest

import numpy as np

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "common"))
from zvpy import zvtool, serve_commands  # noqa: E402

serve_commands()


def random_image(rng, w, h):
    return rng.integers(0, 256, size=(h, w, 4), dtype=np.uint8)


class FlatOracle(unittest.TestCase):
    def test_byte_table_blend_every_case(self):
        _, out, _ = zvtool("flat", "bytetable")
        got = np.frombuffer(out, dtype=np.uint8).reshape(256, 256, 256)
        w = np.arange(256, dtype=np.int64)[:, None, None]
        p = np.arange(256, dtype=np.int64)[None, :, None]
        v = np.arange(256, dtype=np.int64)[None, None, :]
        d = (v >> 1) - (p >> 1)
        step = np.trunc(w * d * 2 / 255.0).astype(np.int64)  # truncation towards zero
        want = ((p + step) % 256).astype(np.uint8)
        want = np.where(w == 0, p, want)
        want = np.where(w == 255, v, want)
        np.testing.assert_array_equal(got, np.broadcast_to(want, got.shape))

    def test_flatten_onto_background(self):
        rng = np.random.default_rng(5)
        img = random_image(rng, 37, 23)
        img[0, :4, 3] = [0, 255, 128, 1]
        _, out, _ = zvtool("flat", "convert24", 37, 23, "80FF10", stdin=img.tobytes())
        got = np.frombuffer(out, dtype=np.uint8).reshape(img.shape)
        bg = np.array([0x10, 0xFF, 0x80], dtype=np.int64)  # blue, green, red
        c = img[..., :3].astype(np.int64)
        a = img[..., 3:4].astype(np.int64)
        flat = bg + np.trunc((c - bg) * a / 255.0).astype(np.int64)
        want = np.where(a == 255, c, flat)
        np.testing.assert_array_equal(got[..., :3], want.astype(np.uint8))
        self.assertTrue((got[..., 3] == 255).all())

    def test_component_screen_into_channel(self):
        rng = np.random.default_rng(6)
        img = random_image(rng, 19, 11)
        ch = rng.integers(0, 256, size=(11, 19), dtype=np.uint8)
        for kind in range(4):
            _, out, _ = zvtool("flat", "tochannel", 19, 11, kind, stdin=img.tobytes() + ch.tobytes())
            got = np.frombuffer(out, dtype=np.uint8).reshape(ch.shape)
            d = ch.astype(np.int64)
            v = img[..., kind].astype(np.int64)
            np.testing.assert_array_equal(got, (d + v - d * v // 255).astype(np.uint8))

    def test_luminance_channel(self):
        rng = np.random.default_rng(7)
        img = random_image(rng, 13, 9)
        _, out, _ = zvtool("flat", "luma", 13, 9, stdin=img.tobytes())
        got = np.frombuffer(out, dtype=np.uint8).reshape(9, 13)
        b, g, r = (img[..., i].astype(np.int64) for i in range(3))
        np.testing.assert_array_equal(got, ((r * 19595 + g * 38469 + b * 7472) >> 16).astype(np.uint8))


if __name__ == "__main__":
    unittest.main()

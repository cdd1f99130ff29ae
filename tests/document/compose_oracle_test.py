"""The merged image of `zvtool compose` checked against ImageMagick and hand-built fixtures.

For the modes whose formula ImageMagick shares, two opaque random layers merged by the
engine must equal `convert base.png top.png -compose <Mode> -composite` within 1 per
channel. Opacity, hidden layers, clipping groups, masks, nested sets and pass-through sets
are checked on small solid fixtures whose expected pixels follow from the blend formulas.
"""
import os
import struct
import subprocess
import sys
import tempfile
import unittest

import numpy as np
from PIL import Image

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "common"))
from zvpy import SANITIZED, zvtool  # noqa: E402

IM_MODES = {"MUL": "Multiply", "SCR": "Screen", "DARK": "Darken", "LIGHT": "Lighten", "DIF": "Difference",
            "OVLY": "Overlay", "HARDLIGHT": "HardLight", "EXCLUSION": "Exclusion"}


def d255(x):
    return (x * 32897) >> 23


def lerp(a, b, w):
    """The engine's blend of b into a with weight w: a + (b - a) * w / 255 (fast division)."""
    a = np.asarray(a, dtype=np.int64)
    b = np.asarray(b, dtype=np.int64)
    return d255(b * w + a * (255 - w))


def write_bmp(path, rgba, bits):
    """An uncompressed bottom-up BMP with a 40-byte header; rgba is (h, w, 4) uint8."""
    h, w = rgba.shape[:2]
    bgra = rgba[:, :, [2, 1, 0, 3]]
    if bits == 24:
        rows = bgra[:, :, :3]
        stride = (w * 3 + 3) & ~3
    else:
        rows = bgra
        stride = w * 4
    data = bytearray()
    for y in range(h - 1, -1, -1):
        r = rows[y].tobytes()
        data += r + b"\0" * (stride - len(r))
    hdr = struct.pack("<2sIHHI", b"BM", 54 + len(data), 0, 0, 54)
    info = struct.pack("<IiiHHIIiiII", 40, w, h, 1, bits, 0, len(data), 3780, 3780, 0, 0)
    with open(path, "wb") as f:
        f.write(hdr + info + bytes(data))


def read_rgb(path):
    return np.asarray(Image.open(path).convert("RGB"), dtype=np.int64)


def solid(w, h, rgb, a=255):
    img = np.zeros((h, w, 4), dtype=np.uint8)
    img[:, :, :3] = rgb
    img[:, :, 3] = a
    return img


class ComposeTest(unittest.TestCase):
    def setUp(self):
        self.tmp = tempfile.TemporaryDirectory()
        self.dir = self.tmp.name

    def tearDown(self):
        self.tmp.cleanup()

    def path(self, name):
        return os.path.join(self.dir, name)

    def compose(self, script, check=True):
        sp = self.path("script.txt")
        with open(sp, "w") as f:
            f.write(script)
        out = self.path("out.bmp")
        rc, _, err = zvtool("compose", sp, out, check=check)
        return (rc, err) if not check else read_rgb(out)

    def test_modes_match_imagemagick(self):
        rng = np.random.default_rng(7)
        w, h = (16, 12) if SANITIZED else (48, 32)
        base = solid(w, h, 0)
        top = solid(w, h, 0)
        base[:, :, :3] = rng.integers(0, 256, (h, w, 3))
        top[:, :, :3] = rng.integers(0, 256, (h, w, 3))
        # Edge values in the first rows.
        base[0, :, :3] = 0
        top[1, :, :3] = 255
        base[2, :, :3] = 255
        write_bmp(self.path("base.bmp"), base, 24)
        write_bmp(self.path("top.bmp"), top, 24)
        Image.fromarray(base[:, :, :3]).save(self.path("base.png"))
        Image.fromarray(top[:, :, :3]).save(self.path("top.png"))
        for mode, im in IM_MODES.items():
            with self.subTest(mode=mode):
                got = self.compose(f"paper {w} {h} FFFFFF\nlayer base.bmp STD 255\nlayer top.bmp {mode} 255\n")
                ref = self.path(f"ref_{im}.png")
                subprocess.run(["convert", self.path("base.png"), self.path("top.png"), "-compose", im, "-composite",
                                ref], check=True)
                want = read_rgb(ref)
                diff = np.abs(got - want)
                self.assertLessEqual(int(diff.max()), 1, f"{mode}: worst at {np.unravel_index(diff.argmax(), diff.shape)}")

    def test_opacity_offset_and_hidden(self):
        A, B = np.array([40, 90, 200]), np.array([250, 10, 120])
        write_bmp(self.path("a.bmp"), solid(8, 8, A), 24)
        write_bmp(self.path("b.bmp"), solid(4, 4, B), 24)
        write_bmp(self.path("red.bmp"), solid(8, 8, [255, 0, 0]), 24)
        got = self.compose("paper 8 8 FFFFFF\nlayer a.bmp STD 255\nlayer b.bmp STD 128 2 3\n"
                           "layer red.bmp STD 255 hidden\n")
        want = np.tile(A, (8, 8, 1))
        want[3:7, 2:6] = lerp(A, B, 128)
        np.testing.assert_array_equal(got, want)

    def test_clipping_group_keeps_the_base_alpha(self):
        base = solid(8, 8, [30, 60, 90])
        base[:, 4:, 3] = 0  # right half transparent
        write_bmp(self.path("base.bmp"), base, 32)
        write_bmp(self.path("blue.bmp"), solid(8, 8, [0, 0, 255]), 24)
        got = self.compose("paper 8 8 FFFFFF\nlayer base.bmp STD 255\nlayer blue.bmp STD 255 clip\n")
        want = np.zeros((8, 8, 3), dtype=np.int64)
        want[:, :4] = [0, 0, 255]
        want[:, 4:] = [255, 255, 255]
        np.testing.assert_array_equal(got, want)
        # Without the clip flag the layer covers everything.
        got = self.compose("paper 8 8 FFFFFF\nlayer base.bmp STD 255\nlayer blue.bmp STD 255\n")
        np.testing.assert_array_equal(got, np.tile([0, 0, 255], (8, 8, 1)))

    def test_mask_hides_part_of_a_layer(self):
        A, C = np.array([10, 20, 30]), np.array([200, 150, 100])
        write_bmp(self.path("a.bmp"), solid(8, 8, A), 24)
        write_bmp(self.path("c.bmp"), solid(8, 8, C), 24)
        m = solid(8, 8, 255)
        m[:, 4:, :3] = 0
        write_bmp(self.path("m.bmp"), m, 24)
        got = self.compose("paper 8 8 FFFFFF\nlayer a.bmp STD 255\nlayer c.bmp STD 255\nmask m.bmp\n")
        want = np.tile(C, (8, 8, 1))
        want[:, 4:] = A
        np.testing.assert_array_equal(got, want)

    def test_nested_sets_carry_their_opacity(self):
        A, C = np.array([0, 100, 200]), np.array([255, 255, 0])
        write_bmp(self.path("a.bmp"), solid(6, 6, A), 24)
        write_bmp(self.path("c.bmp"), solid(6, 6, C), 24)
        got = self.compose("paper 6 6 FFFFFF\nlayer a.bmp STD 255\nsetbegin STD 128\nsetbegin STD 255\n"
                           "layer c.bmp STD 255\nsetend\nsetend\n")
        np.testing.assert_allclose(got, np.tile(lerp(A, C, 128), (6, 6, 1)), atol=1)
        # A hidden inner set contributes nothing.
        got = self.compose("paper 6 6 FFFFFF\nlayer a.bmp STD 255\nsetbegin STD 128\nsetbegin STD 255 hidden\n"
                           "layer c.bmp STD 255\nsetend\nsetend\n")
        np.testing.assert_array_equal(got, np.tile(A, (6, 6, 1)))

    def test_pass_through_set_blends_onto_what_lies_below(self):
        A, M = np.array([200, 100, 50]), np.array([128, 255, 64])
        write_bmp(self.path("a.bmp"), solid(6, 6, A), 24)
        write_bmp(self.path("m.bmp"), solid(6, 6, M), 24)
        body = "layer m.bmp MUL 255\nsetend\n"
        # Pass-through: the multiply reaches the base, then the set fades by its opacity.
        got = self.compose("paper 6 6 FFFFFF\nlayer a.bmp STD 255\nsetbegin PASSTHROUGH 128\n" + body)
        product = (A * M + 127) // 255
        np.testing.assert_allclose(got, np.tile(lerp(A, product, 128), (6, 6, 1)), atol=1)
        # A normal set is flattened first: its multiply has nothing beneath it.
        got = self.compose("paper 6 6 FFFFFF\nlayer a.bmp STD 255\nsetbegin STD 128\n" + body)
        np.testing.assert_allclose(got, np.tile(lerp(A, M, 128), (6, 6, 1)), atol=1)

    def test_bad_scripts_are_refused(self):
        write_bmp(self.path("a.bmp"), solid(4, 4, [1, 2, 3]), 24)
        for script in ["layer a.bmp STD 255\n",
                       "paper 4 4 FFFFFF\nsetend\n",
                       "paper 4 4 FFFFFF\nsetbegin STD 255\nlayer a.bmp STD 255\n",
                       "paper 4 4 FFFFFF\nlayer a.bmp NOPE 255\n",
                       "paper 4 4 FFFFFF\nlayer a.bmp STD 300\n",
                       "paper 4 4 FFFFFF\nmask a.bmp\n"]:
            with self.subTest(script=script):
                rc, _ = self.compose(script, check=False)
                self.assertEqual(rc, 64)
        rc, _ = self.compose("paper 4 4 FFFFFF\nlayer missing.bmp STD 255\n", check=False)
        self.assertNotEqual(rc, 0)


if __name__ == "__main__":
    unittest.main()

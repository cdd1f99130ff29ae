"""The document's merged levels, written by `zvtool compose --level N`, against NumPy.

Each reduced level is composed from the layers' own reduced images, never by halving a finer
merged level. So: one layer on a transparent paper gives exactly the layer's level-k image,
which equals k rounds of the 2 x 2 alpha-weighted reduction (alpha (sum + 3) >> 2, colour
sum(c * a) div sum(a)); and two layers on an opaque paper give, on every level, the blend of
those reduced images by the normal and multiply formulas. An edit merged only over its box
must leave every level as a merge of the edited layers from scratch.
"""
import os
import struct
import sys
import tempfile
import unittest

import numpy as np
from PIL import Image

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "common"))
from zvpy import SANITIZED, zvtool, serve_commands  # noqa: E402

serve_commands()

SIDE = 64


def d255(x):
    return (x * 32897) >> 23


def write_bmp32(path, rgba):
    h, w = rgba.shape[:2]
    bgra = rgba[:, :, [2, 1, 0, 3]]
    data = b"".join(bgra[y].tobytes() for y in range(h - 1, -1, -1))
    hdr = struct.pack("<2sIHHI", b"BM", 54 + len(data), 0, 0, 54)
    info = struct.pack("<IiiHHIIiiII", 40, w, h, 1, 32, 0, len(data), 3780, 3780, 0, 0)
    with open(path, "wb") as f:
        f.write(hdr + info + data)


def read_bgra32(path):
    """Our 32-bit BMP: PIL drops the alpha of BI_RGB files, so the rows are read here."""
    with open(path, "rb") as f:
        raw = f.read()
    off, = struct.unpack_from("<I", raw, 10)
    w, h, _, bits = struct.unpack_from("<iiHH", raw, 18)
    assert bits == 32
    rows = np.frombuffer(raw, dtype=np.uint8, count=abs(w * h) * 4, offset=off).reshape(abs(h), w, 4)
    rgba = rows[:, :, [2, 1, 0, 3]].astype(np.int64)
    return rgba[::-1] if h > 0 else rgba


def reduce2(rgba):
    """One 2 x 2 reduction: alpha-weighted colour, alpha (sum + 3) >> 2."""
    q = [rgba[0::2, 0::2], rgba[1::2, 0::2], rgba[0::2, 1::2], rgba[1::2, 1::2]]
    a = sum(p[:, :, 3] for p in q)
    out = np.zeros_like(q[0])
    for c in range(3):
        s = sum(p[:, :, c] * p[:, :, 3] for p in q)
        out[:, :, c] = np.where(a > 0, s // np.maximum(a, 1), 0)
    out[:, :, 3] = (a + 3) >> 2
    return out


def level_of(rgba, k):
    for _ in range(k):
        rgba = reduce2(rgba)
    return rgba


def blt(dst_rgb, src, opacity, mode):
    """The blt family over an opaque paper: weight opacity x source alpha, the paper's alpha kept."""
    W = d255(opacity * 255)
    w = d255(W * src[:, :, 3])[:, :, None]
    s = src[:, :, :3]
    if mode == "MUL":  # the source whitened by 1 - w, then multiplied
        return d255(dst_rgb * (255 - d255((255 - s) * w)))
    return d255(s * w + dst_rgb * (255 - w))


def noise_layer(rng, holes=True):
    img = rng.integers(0, 256, (SIDE, SIDE, 4))
    if holes:
        img[:, :, 3] = np.where(rng.integers(0, 3, (SIDE, SIDE)) == 0, 0, img[:, :, 3])
        img[:8, :8, 3] = 0  # a whole clear corner
        img[8:24, 40:56, 3] = 255
    return img.astype(np.uint8)


class MergedLevels(unittest.TestCase):
    def setUp(self):
        self.tmp = tempfile.TemporaryDirectory()
        self.dir = self.tmp.name
        self.rng = np.random.default_rng(11)

    def tearDown(self):
        self.tmp.cleanup()

    def path(self, name):
        return os.path.join(self.dir, name)

    def compose(self, script, level):
        sp = self.path("script.txt")
        with open(sp, "w") as f:
            f.write(script)
        out = self.path(f"out{level}.bmp")
        zvtool("compose", sp, out, "--level", level)
        return out

    def test_one_layer_level_is_its_own_reduction(self):
        a = noise_layer(self.rng)
        write_bmp32(self.path("a.bmp"), a)
        for k in (0, 1, 4) if SANITIZED else range(5):
            with self.subTest(level=k):
                got = read_bgra32(self.compose(f"paper {SIDE} {SIDE} transparent\nlayer a.bmp STD 255\n", k))
                want = level_of(a.astype(np.int64), k)
                self.assertEqual(got.shape, want.shape)
                np.testing.assert_array_equal(got[:, :, 3], want[:, :, 3])
                seen = want[:, :, 3] > 0
                np.testing.assert_array_equal(got[seen][:, :3], want[seen][:, :3])

    def test_levels_blend_the_reduced_layers(self):
        base, top = noise_layer(self.rng), noise_layer(self.rng)
        write_bmp32(self.path("base.bmp"), base)
        write_bmp32(self.path("top.bmp"), top)
        levels = range(5) if not SANITIZED else (0, 2, 4)
        cases = (("STD", 100), ("MUL", 180)) if SANITIZED else (("STD", 255), ("STD", 100), ("MUL", 255), ("MUL", 180))
        for mode, op in cases:
            script = f"paper {SIDE} {SIDE} 203040\nlayer base.bmp STD 255\nlayer top.bmp {mode} {op}\n"
            for k in levels:
                with self.subTest(mode=mode, opacity=op, level=k):
                    got = np.asarray(Image.open(self.compose(script, k)).convert("RGB"), dtype=np.int64)
                    b, t = level_of(base.astype(np.int64), k), level_of(top.astype(np.int64), k)
                    paper = np.broadcast_to(np.array([0x20, 0x30, 0x40]), b.shape[:2] + (3,))
                    want = blt(blt(paper, b, 255, "STD"), t, op, mode)
                    diff = np.abs(got - want)
                    self.assertEqual(int(diff.max()), 0,
                                         f"worst at {np.unravel_index(diff.argmax(), diff.shape)}")

    def test_an_edit_merged_over_its_box_equals_a_fresh_merge(self):
        """Headless: a document is built, merged, edited, merged over the edit, and written."""
        base, top = noise_layer(self.rng, holes=False), noise_layer(self.rng)
        write_bmp32(self.path("base.bmp"), base)
        write_bmp32(self.path("top.bmp"), top)
        edited = top.copy()
        edited[13:13 + 22, 5:5 + 17] = [200, 10, 60, 160]  # rows y, columns x
        write_bmp32(self.path("edited.bmp"), edited)
        body = "layer base.bmp STD 255\nsetbegin STD 200\nlayer {} MUL 230\nsetend\n"
        for k in (1,) if SANITIZED else (0, 1, 3):
            with self.subTest(level=k):
                a = self.compose(f"paper {SIDE} {SIDE} FFFFFF\n" + body.format("top.bmp") +
                                 "paint 2 5 13 17 22 A0C80A3C\n", k)
                got = np.asarray(Image.open(a).convert("RGB"))
                b = self.compose(f"paper {SIDE} {SIDE} FFFFFF\n" + body.format("edited.bmp"), k)
                want = np.asarray(Image.open(b).convert("RGB"))
                np.testing.assert_array_equal(got, want)
        # The unedited document differs inside the box only.
        plain = np.asarray(Image.open(self.compose(f"paper {SIDE} {SIDE} FFFFFF\n" + body.format("top.bmp"), 0)))
        got = np.asarray(Image.open(self.compose(f"paper {SIDE} {SIDE} FFFFFF\n" + body.format("edited.bmp"), 0)))
        changed = np.argwhere(np.any(plain != got, axis=2))
        self.assertGreater(len(changed), 0)
        self.assertTrue((changed[:, 0] >= 13).all() and (changed[:, 0] < 35).all())
        self.assertTrue((changed[:, 1] >= 5).all() and (changed[:, 1] < 22).all())

    def test_bad_level_is_refused(self):
        write_bmp32(self.path("a.bmp"), noise_layer(self.rng))
        sp = self.path("s.txt")
        with open(sp, "w") as f:
            f.write(f"paper {SIDE} {SIDE} FFFFFF\nlayer a.bmp STD 255\n")
        for bad in ("5", "-1", "x", ""):
            rc, _, _ = zvtool("compose", sp, self.path("o.bmp"), "--level", bad, check=False)
            self.assertEqual(rc, 64, bad)


if __name__ == "__main__":
    unittest.main()

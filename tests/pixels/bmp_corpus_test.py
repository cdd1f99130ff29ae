"""BMP reading and writing checked against outside readers (PIL and ImageMagick).

Every file of the good corpus either loads with the pixels both give, or is refused
with the status its kind calls for; every bad file is refused cleanly. Files the
engine writes open in both with the same pixels and resolution.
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
from zvpy import CORPUS, SANITIZED, run_served  # noqa: E402

GOOD = os.path.join(CORPUS, "bmp", "good")
BAD = os.path.join(CORPUS, "bmp", "bad")

OK, BAD_VERSION, WRONG_SIZE, BEYOND_END = 0, 12, 17, 11

# What the reader makes of each file. It reads uncompressed 24- and 32-bit files
# with a 40-byte header (bit fields only with a colour count of 3); every other
# depth, header size or compression is a kind it does not read (BAD_VERSION).
GOOD_EXPECTED = {
    "rgb24.bmp": OK,
    "rgb24pal.bmp": OK,  # a colour table before the rows: read from the row offset
    "rgb32.bmp": OK,
    "rgb32bf.bmp": BAD_VERSION,  # bit fields with a colour count of 0
    "rgb32bfdef.bmp": BAD_VERSION,
    "pal8os2.bmp": BAD_VERSION,  # 12-byte header
    "pal8v4.bmp": BAD_VERSION,  # 108-byte header
    "pal8v5.bmp": BAD_VERSION,  # 124-byte header
}
BAD_EXPECTED = {"reallybig.bmp": WRONG_SIZE}  # 24-bit, 3000000 x 2000000


def expected_status(table, name):
    # Everything not listed is a palette, 16-bit or RLE file: a depth the reader refuses.
    return table.get(name, BAD_VERSION)


def run_zvtool(*args):
    """Runs zvtool with an address-space cap (outside the sanitizers, which need
    their shadow memory), so a reader that allocated what a file claims instead of
    what it holds fails here."""

    rc, out, err = run_served(args, timeout=60, as_limit=None if SANITIZED else 1 << 30)
    return rc, out.decode(), err.decode()


def magick_rgb(path, w, h):
    raw = subprocess.run(["convert", path, "-depth", "8", "rgb:-"], capture_output=True, check=True).stdout
    return np.frombuffer(raw, np.uint8).reshape(h, w, 3)


def magick_gray(path, w, h):
    raw = subprocess.run(["convert", path, "-depth", "8", "gray:-"], capture_output=True, check=True).stdout
    return np.frombuffer(raw, np.uint8).reshape(h, w)


def magick_ppcm(path):
    out = subprocess.run(["identify", "-format", "%x %y %U", path], capture_output=True, check=True).stdout
    x, y, unit = out.decode().split()
    return float(x), float(y), unit


def read_bytes(path):
    with open(path, "rb") as f:
        return f.read()


def pil_array(path, mode):
    with Image.open(path) as im:
        return np.asarray(im.convert(mode))


def pil_dpi(path):
    with Image.open(path) as im:
        return im.info["dpi"]


def raw_rows(path):
    """The pixel rows of an uncompressed BMP as stored, upright, as (h, w, bytes per pixel)."""
    data = read_bytes(path)
    off, = struct.unpack_from("<I", data, 10)
    w, h, _, bits = struct.unpack_from("<iiHH", data, 18)
    bpp = bits // 8
    stride = (w * bpp + 3) & ~3
    rows = np.frombuffer(data, np.uint8, stride * h, off).reshape(h, stride)[:, : w * bpp]
    return rows.reshape(h, w, bpp)[::-1]


def header_fields(path):
    data = read_bytes(path)
    tag, size, _, _, off = struct.unpack_from("<2sIHHI", data, 0)
    hs, w, h, planes, bits, comp, image, xppm, yppm, used, important = struct.unpack_from(
        "<IiiHHIIiiII", data, 14)
    return dict(tag=tag, size=size, off=off, hs=hs, w=w, h=h, planes=planes, bits=bits, comp=comp,
                image=image, xppm=xppm, yppm=yppm, used=used, important=important, length=len(data))


class CorpusReading(unittest.TestCase):
    def setUp(self):
        self.tmp = tempfile.TemporaryDirectory()

    def tearDown(self):
        self.tmp.cleanup()

    def test_good_files_load_as_outside_readers_see_them_or_are_refused(self):
        names = sorted(n for n in os.listdir(GOOD) if n.endswith(".bmp"))
        self.assertIn("rgb24pal.bmp", names)
        loaded = 0
        for name in names:
            with self.subTest(name):
                src = os.path.join(GOOD, name)
                out = os.path.join(self.tmp.name, name)
                rc, _, err = run_zvtool("bmp-copy", src, out)
                self.assertEqual(rc, expected_status(GOOD_EXPECTED, name), err)
                if rc != OK:
                    self.assertFalse(os.path.exists(out))
                    continue
                loaded += 1
                pil = pil_array(src, "RGB")
                h, w = pil.shape[:2]
                mine = pil_array(out, "RGB")
                np.testing.assert_array_equal(mine, pil)
                np.testing.assert_array_equal(mine, magick_rgb(src, w, h))
                # Alpha: a 32-bit file's fourth byte is kept as it is; 24-bit gives 0.
                alpha = raw_rows(out)[:, :, 3]
                src_bits = header_fields(src)["bits"]
                want = raw_rows(src)[:, :, 3] if src_bits == 32 else np.zeros((h, w), np.uint8)
                np.testing.assert_array_equal(alpha, want)
        self.assertEqual(loaded, 3)

    def test_bad_files_are_refused_cleanly(self):
        for name in sorted(n for n in os.listdir(BAD) if n.endswith(".bmp")):
            with self.subTest(name):
                out = os.path.join(self.tmp.name, name)
                rc, _, err = run_zvtool("bmp-copy", os.path.join(BAD, name), out)
                self.assertEqual(rc, expected_status(BAD_EXPECTED, name), err)
                self.assertFalse(os.path.exists(out))

    def test_damaged_readable_files_are_refused(self):
        good = read_bytes(os.path.join(GOOD, "rgb24pal.bmp"))
        cases = {
            "truncated in the rows": (good[:-1], BEYOND_END),
            "top-down": (good[:22] + struct.pack("<i", -64) + good[26:], WRONG_SIZE),
            "row offset past the end": (good[:10] + struct.pack("<I", 0x7FFFFFFF) + good[14:], BEYOND_END),
            "colour table over the rows": (good[:46] + struct.pack("<I", 257) + good[50:], WRONG_SIZE),
            "wider than a document": (good[:18] + struct.pack("<i", 10001) + good[22:], WRONG_SIZE),
        }
        for what, (data, status) in cases.items():
            with self.subTest(what):
                path = os.path.join(self.tmp.name, "damaged.bmp")
                with open(path, "wb") as f:
                    f.write(data)
                rc, _, err = run_zvtool("bmp-info", path)
                self.assertEqual(rc, status, err)

    def test_missing_file(self):
        rc, _, _ = run_zvtool("bmp-info", os.path.join(self.tmp.name, "none.bmp"))
        self.assertEqual(rc, 4)


class WrittenFiles(unittest.TestCase):
    """Files of every kind the engine writes, from an odd-sized picture (so the
    24- and 8-bit rows are padded), opened by PIL and ImageMagick."""

    W, H = 13, 7

    @classmethod
    def setUpClass(cls):
        cls.tmp = tempfile.TemporaryDirectory()
        rng = np.random.default_rng(7)
        cls.rgba = rng.integers(0, 256, (cls.H, cls.W, 4), dtype=np.uint8)
        # The source: a 32-bit BMP written here by hand, rows bottom-up, bytes B, G, R, A.
        bgra = cls.rgba[::-1][:, :, [2, 1, 0, 3]].tobytes()
        hdr = struct.pack("<2sIHHI", b"BM", 54 + len(bgra), 0, 0, 54)
        hdr += struct.pack("<IiiHHIIiiII", 40, cls.W, cls.H, 1, 32, 0, len(bgra), 3780, 3780, 0, 0)
        cls.src = os.path.join(cls.tmp.name, "src.bmp")
        with open(cls.src, "wb") as f:
            f.write(hdr + bgra)

    @classmethod
    def tearDownClass(cls):
        cls.tmp.cleanup()

    def write(self, *opts):
        out = os.path.join(self.tmp.name, "out-%s.bmp" % "-".join(map(str, opts)))
        rc, _, err = run_zvtool("bmp-copy", self.src, out, *opts)
        self.assertEqual(rc, 0, err)
        return out

    def check_resolution(self, path, dpi):
        ppm = int(dpi * 100 / 2.54)  # pixels per metre, truncated
        f = header_fields(path)
        self.assertEqual((f["xppm"], f["yppm"]), (ppm, ppm))
        dpi_x, dpi_y = pil_dpi(path)
        self.assertAlmostEqual(dpi_x, ppm * 0.0254, places=3)
        self.assertAlmostEqual(dpi_y, ppm * 0.0254, places=3)
        x, y, unit = magick_ppcm(path)
        self.assertEqual(unit, "PixelsPerCentimeter")
        self.assertAlmostEqual(x, ppm / 100, places=2)
        self.assertAlmostEqual(y, ppm / 100, places=2)

    def test_colour_files(self):
        for bits, dpi in ((24, 72), (32, 300), (32, 96), (24, 350)):
            with self.subTest(bits=bits, dpi=dpi):
                out = self.write("-bits", bits, "-dpi", dpi)
                f = header_fields(out)
                stride = (self.W * bits // 8 + 3) & ~3
                self.assertEqual((f["hs"], f["w"], f["h"], f["bits"], f["comp"]), (40, self.W, self.H, bits, 0))
                self.assertEqual((f["off"], f["image"], f["size"], f["length"]),
                                 (54, stride * self.H, 54 + stride * self.H, 54 + stride * self.H))
                rgb = self.rgba[:, :, :3]
                np.testing.assert_array_equal(pil_array(out, "RGB"), rgb)
                np.testing.assert_array_equal(magick_rgb(out, self.W, self.H), rgb)
                if bits == 32:  # alpha travels unchanged
                    np.testing.assert_array_equal(raw_rows(out)[:, :, 3], self.rgba[:, :, 3])
                self.check_resolution(out, dpi)

    def test_grey_files(self):
        for channel, index in (("r", 0), ("g", 1), ("a", 3)):
            with self.subTest(channel=channel):
                out = self.write("-bits", 8, "-dpi", 150, "-channel", channel)
                f = header_fields(out)
                self.assertEqual((f["off"], f["bits"], f["used"], f["image"]), (1078, 8, 256, 16 * self.H))
                self.assertEqual(f["length"], 1078 + 16 * self.H)
                want = self.rgba[:, :, index]
                np.testing.assert_array_equal(pil_array(out, "L"), want)
                np.testing.assert_array_equal(magick_gray(out, self.W, self.H), want)
                self.check_resolution(out, 150)

    def test_resolution_defaults_to_the_source(self):
        out = self.write()
        self.check_resolution(out, 96)


if __name__ == "__main__":
    unittest.main()

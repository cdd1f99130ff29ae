"""Image files by extension, checked against ImageMagick and PIL.

Pictures of every kind the readers take are made by ImageMagick at run time; the
engine reads each one (zvtool image-copy IN OUT.rgba) and must give the pixels
`convert IN rgba:-` gives (JPEG within 1). Files the engine writes are read back by PIL.
"""
import os
import resource
import shutil
import struct
import subprocess
import sys
import tempfile
import unittest
import zlib

import numpy as np
from PIL import Image

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "common"))
from zvpy import CORPUS, SANITIZED, ZVTOOL  # noqa: E402

CONVERT = shutil.which("convert")
UNSUPPORTED = 2


def run(*args):
    def cap():
        # Outside the sanitizers: a reader that allocates what a file claims instead
        # of what it holds fails under this cap.
        if not SANITIZED:
            resource.setrlimit(resource.RLIMIT_AS, (1 << 31, 1 << 31))

    p = subprocess.run([ZVTOOL, *map(str, args)], capture_output=True, preexec_fn=cap, timeout=120)
    return p.returncode, p.stdout.decode()


def without_app14(data):
    """The JPEG with its APP14 (Adobe) segment left out."""
    out, i = bytearray(data[:2]), 2
    while i + 4 <= len(data) and data[i] == 0xFF and data[i + 1] != 0xDA:
        n = 2 + struct.unpack(">H", data[i + 2:i + 4])[0]
        if data[i + 1] != 0xEE:
            out += data[i:i + n]
        i += n
    return bytes(out + data[i:])


def magick(*args):
    subprocess.run([CONVERT, *map(str, args)], check=True, capture_output=True)


def magick_rgba(path):
    p = subprocess.run([CONVERT, path, "-depth", "8", "rgba:-"], check=True, capture_output=True)
    return np.frombuffer(p.stdout, dtype=np.uint8)


def engine_rgba(test, path, tmp):
    out = os.path.join(tmp, "out.rgba")
    rc, text = run("image-copy", path, out)
    test.assertEqual(rc, 0, f"{path} not read")
    w, h, dpi = map(int, text.split())
    return np.fromfile(out, dtype=np.uint8), w, h, dpi


def read(path):
    with open(path, "rb") as f:
        return f.read()


def write(path, data):
    with open(path, "wb") as f:
        f.write(data)


def bmp(w, h, bits, rows, table=b"", clr=0, sizeimg=None):
    """A BMP with a 40-byte header; rows bottom first, padded here."""
    stride = (w * bits + 31) // 32 * 4
    px = b"".join(r + b"\0" * (stride - len(r)) for r in rows)
    off = 14 + 40 + len(table)
    info = struct.pack("<IiiHHIIiiII", 40, w, h, 1, bits, 0, len(px) if sizeimg is None else sizeimg, 2835, 2835,
                       clr, 0)
    return b"BM" + struct.pack("<IHHI", off + len(px), 0, 0, off) + info + table + px


def bmp_kind(path):
    d = read(path)
    hs = struct.unpack("<I", d[14:18])[0]
    if hs == 12:
        return hs, struct.unpack("<H", d[24:26])[0], 0
    bits, comp = struct.unpack("<HI", d[28:34])
    return hs, bits, comp


def bmp_fields(hs, w, h, bits, comp, masks, rows):
    """A BMP with a 40-, 108- or 124-byte header; masks (red, green, blue[, alpha]) in
    the large header, or behind the small one when comp is 3 (bit fields)."""
    px = b"".join(rows)
    info = struct.pack("<IiiHHIIiiII", hs, w, h, 1, bits, comp, len(px), 2835, 2835, 0, 0)
    extra = b""
    if hs > 40:
        info += struct.pack("<4I", *(list(masks) + [0] * (4 - len(masks)))) + b"BGRs" + bytes(hs - 56)
    elif comp == 3:
        extra = struct.pack("<3I", *masks[:3])
    off = 14 + len(info) + len(extra)
    return b"BM" + struct.pack("<IHHI", off + len(px), 0, 0, off) + info + extra + px


class BmpAlphaAsTheHeaderDeclares(unittest.TestCase):
    """Alpha comes from a bit-field header's alpha mask and from nothing else: the fourth
    byte of uncompressed 32-bit rows is unused, whatever it holds (PIL is the oracle)."""

    RGBA = (0xFF0000, 0xFF00, 0xFF, 0xFF000000)
    # bottom row: half-transparent red, clear blue; top row: opaque grey, 40/255 green
    ROWS32 = [bytes([0, 0, 255, 128, 255, 0, 0, 0]), bytes([90, 90, 90, 255, 0, 200, 0, 40])]

    def test_32_bit_files_against_pil(self):
        cases = [
            ("v5 fields with alpha", bmp_fields(124, 2, 2, 32, 3, self.RGBA, self.ROWS32)),
            ("v4 fields with alpha", bmp_fields(108, 2, 2, 32, 3, self.RGBA, self.ROWS32)),
            ("v5 fields, alpha mask 0", bmp_fields(124, 2, 2, 32, 3, self.RGBA[:3], self.ROWS32)),
            ("v5 uncompressed", bmp_fields(124, 2, 2, 32, 0, self.RGBA, self.ROWS32)),
            ("40-byte, fourth bytes set", bmp_fields(40, 2, 2, 32, 0, (), self.ROWS32)),
            ("40-byte, fourth bytes 0", bmp_fields(40, 2, 2, 32, 0, (), [bytes([1, 2, 3, 0, 4, 5, 6, 0])] * 2)),
            ("40-byte fields", bmp_fields(40, 2, 2, 32, 3, self.RGBA, self.ROWS32)),
        ]
        with tempfile.TemporaryDirectory() as tmp:
            for name, data in cases:
                with self.subTest(name):
                    path = os.path.join(tmp, "a.bmp")
                    write(path, data)
                    with Image.open(path) as im:
                        want = np.asarray(im.convert("RGBA"))
                    got, w, h, _ = engine_rgba(self, path, tmp)
                    np.testing.assert_array_equal(got.reshape(h, w, 4), want)

    def test_16_bit_fields_with_alpha(self):
        # 4 bits a channel (A R G B from the top): each field scales by 17. PIL does not
        # read this layout; the values are the formula's.
        rows = [struct.pack("<2H", 0x8F00, 0x00F0), struct.pack("<2H", 0xF36C, 0x0000)]
        data = bmp_fields(124, 2, 2, 16, 3, (0x0F00, 0x00F0, 0x000F, 0xF000), rows)
        with tempfile.TemporaryDirectory() as tmp:
            path = os.path.join(tmp, "a.bmp")
            write(path, data)
            got, w, h, _ = engine_rgba(self, path, tmp)
        want = [[(0x33, 0x66, 0xCC, 0xFF), (0, 0, 0, 0)], [(0xFF, 0, 0, 0x88), (0, 0xFF, 0, 0)]]
        np.testing.assert_array_equal(got.reshape(h, w, 4), np.array(want, np.uint8))


@unittest.skipUnless(CONVERT, "ImageMagick is not installed")
class ImageFilesAgainstImageMagick(unittest.TestCase):
    def setUp(self):
        self.tmp = tempfile.mkdtemp()
        self.src = os.path.join(self.tmp, "src.png")
        # A picture with every colour different: a swirled gradient of 21 x 9 (odd
        # widths exercise the row padding of every depth).
        magick("-size", "21x9", "gradient:red-blue", "-swirl", "90", "-depth", "8", self.src)

    def tearDown(self):
        shutil.rmtree(self.tmp)

    def make(self, name, *spec):
        path = os.path.join(self.tmp, name)
        magick(self.src, *spec[:-1], spec[-1].replace("@", path))
        return path

    def check(self, path, tol=0, rgb_only=False):
        got, w, h, _ = engine_rgba(self, path, self.tmp)
        want = magick_rgba(path)
        self.assertEqual(got.size, want.size, path)
        got = got.reshape(h, w, 4).astype(int)
        want = want.reshape(h, w, 4).astype(int)
        if rgb_only:
            got, want = got[:, :, :3], want[:, :, :3]
        self.assertLessEqual(int(np.abs(got - want).max()), tol, path)

    def test_bmp_kinds(self):
        cases = [
            ("p1.bmp", ["-colors", "2", "-type", "palette", "-depth", "1", "BMP3:@"], (40, 1, 0)),
            ("p4.bmp", ["-colors", "16", "-type", "palette", "-depth", "4", "BMP3:@"], (40, 4, 0)),
            ("p8.bmp", ["-compress", "none", "-colors", "200", "-type", "palette", "BMP3:@"], (40, 8, 0)),
            ("r24.bmp", ["-type", "truecolor", "BMP3:@"], (40, 24, 0)),
            ("os2.bmp", ["-colors", "200", "-type", "palette", "BMP2:@"], (12, 8, 0)),
            ("v5.bmp", ["-type", "truecolor", "BMP:@"], (124, 24, 0)),
        ]
        for name, spec, kind in cases:
            with self.subTest(name):
                path = self.make(name, *spec)
                self.assertEqual(bmp_kind(path), kind)
                self.check(path)

    def test_bmp_32_bit_fields_and_headers_made_here(self):
        # 32-bit bit fields behind a v5 header: the channels and the alpha through the masks.
        path = self.make("r32.bmp", "-alpha", "set", "-channel", "A", "-evaluate", "set", "60%", "+channel",
                         "-type", "truecoloralpha", "BMP:@")
        self.assertEqual(bmp_kind(path), (124, 32, 3))
        self.check(path)
        got, w, h, _ = engine_rgba(self, path, self.tmp)
        self.assertTrue((got.reshape(-1, 4)[:, 3] == 153).all())
        # A v4 header (108 bytes) cut from the v5 file, and a top-down 24-bit file.
        d = bytearray(read(self.make("v5.bmp", "-type", "truecolor", "BMP:@")))
        off = struct.unpack("<I", d[10:14])[0]
        v4 = d[:14] + d[14:14 + 108] + d[14 + 124:]
        struct.pack_into("<I", v4, 14, 108)
        struct.pack_into("<I", v4, 10, off - 16)
        struct.pack_into("<I", v4, 2, len(v4))
        write(os.path.join(self.tmp, "v4.bmp"), v4)
        got, _, _, _ = engine_rgba(self, os.path.join(self.tmp, "v4.bmp"), self.tmp)
        self.assertTrue(np.array_equal(got, magick_rgba(os.path.join(self.tmp, "v5.bmp"))))
        d = bytearray(read(self.make("r24.bmp", "-type", "truecolor", "BMP3:@")))
        w, h = struct.unpack("<ii", d[18:26])
        stride = (w * 3 + 3) // 4 * 4
        off = struct.unpack("<I", d[10:14])[0]
        rows = [d[off + i * stride: off + (i + 1) * stride] for i in range(h)]
        td = d[:off] + b"".join(reversed(rows))
        struct.pack_into("<i", td, 22, -h)
        path = os.path.join(self.tmp, "td.bmp")
        write(path, td)
        got, _, _, _ = engine_rgba(self, path, self.tmp)
        self.assertTrue(np.array_equal(got, magick_rgba(os.path.join(self.tmp, "r24.bmp"))))

    def test_bmp_fields_other_readers_accept(self):
        # Files made by hand: an optional table of 300 colours in front of 24-bit rows,
        # and an image size that overstates the rows.
        rows24 = [bytes([1, 2, 3, 4, 5, 6, 7, 8, 9]), bytes([10, 20, 30, 40, 50, 60, 70, 80, 90])]
        cases = [
            ("clr300.bmp", bmp(3, 2, 24, rows24, table=b"\x11\x22\x33\0" * 300, clr=300)),
            ("sizeimg.bmp", bmp(3, 2, 24, rows24, sizeimg=1000)),
        ]
        for name, data in cases:
            with self.subTest(name):
                path = os.path.join(self.tmp, name)
                write(path, data)
                self.check(path)

    def test_bmp_rle_is_refused(self):
        path = self.make("rle.bmp", "-colors", "200", "-type", "palette", "-compress", "RLE", "BMP3:@")
        self.assertEqual(bmp_kind(path)[2], 1)
        self.assertEqual(run("image-copy", path, os.path.join(self.tmp, "x.rgba"))[0], UNSUPPORTED)

    def test_png_kinds(self):
        alpha = ["-alpha", "set", "-channel", "A", "-fx", "i/w", "+channel"]
        cases = [("g%d.png" % n, ["-colorspace", "gray", "-depth", str(n), "-define", "png:color-type=0",
                                  "-define", "png:bit-depth=%d" % n, "@"], (n, 0)) for n in (1, 2, 4, 8, 16)]
        cases += [
            ("pal.png", alpha + ["-colors", "8", "PNG8:@"], (8, 3)),
            ("ga.png", alpha + ["-colorspace", "gray", "-depth", "8", "-define", "png:color-type=4", "@"], (8, 4)),
            ("rgb.png", ["-define", "png:color-type=2", "@"], (8, 2)),
            ("rgba.png", alpha + ["-define", "png:color-type=6", "@"], (8, 6)),
            ("rgba16.png", alpha + ["-depth", "16", "-define", "png:color-type=6", "-define", "png:bit-depth=16",
                                    "@"], (16, 6)),
            ("il.png", ["-interlace", "PNG", "-define", "png:color-type=2", "@"], (8, 2)),
        ]
        for name, spec, (depth, ctype) in cases:
            with self.subTest(name):
                path = self.make(name, *spec)
                d = read(path)
                self.assertEqual((d[24], d[25]), (depth, ctype))
                if name == "pal.png":
                    self.assertIn(b"tRNS", d)
                # 16-bit samples keep their high byte; ImageMagick rounds.
                self.check(path, tol=1 if depth == 16 else 0)

    def test_jpeg_kinds(self):
        for name, spec in [("base.jpg", ["-quality", "90", "@"]),
                           ("prog.jpg", ["-interlace", "JPEG", "@"]),
                           ("grey.jpg", ["-colorspace", "gray", "@"])]:
            with self.subTest(name):
                self.check(self.make(name, *spec), tol=1)

    def test_cmyk_jpeg(self):
        # ImageMagick writes CMYK pictures as YCCK, PIL as plain CMYK, both with the Adobe
        # marker and inverted inks; PIL turns either into RGB as (255 - c)(255 - k) / 255,
        # the screen colour expected.
        plain = os.path.join(self.tmp, "cmyk.jpg")
        with Image.open(self.src) as im:
            im.convert("CMYK").save(plain, quality=95)
        # The same file without its Adobe segment still holds inverted inks; PIL reads it
        # just as before.
        bare = os.path.join(self.tmp, "cmyk_bare.jpg")
        with open(bare, "wb") as f:
            f.write(without_app14(read(plain)))
        cases = [("ycck", self.make("ycck.jpg", "-colorspace", "CMYK", "@")), ("cmyk", plain), ("bare", bare)]
        for name, path in cases:
            with self.subTest(name):
                if name == "bare":
                    self.assertNotIn(b"\xff\xee", read(path)[:2000])
                else:
                    self.assertEqual(read(path)[6 + 11], 2 if name == "ycck" else 0)  # Adobe transform
                with Image.open(path) as im:
                    self.assertEqual(im.mode, "CMYK")
                    want = np.asarray(im.convert("RGB"), dtype=int)
                got, w, h, _ = engine_rgba(self, path, self.tmp)
                got = got.reshape(h, w, 4).astype(int)
                self.assertEqual((h, w), want.shape[:2])
                self.assertLessEqual(int(np.abs(got[:, :, :3] - want).max()), 1, name)
                self.assertTrue((got[:, :, 3] == 255).all())
                if name == "bare":
                    # The first pixel by hand from the inks PIL reads.
                    with Image.open(path) as im:
                        c, m, y, k = im.getpixel((0, 0))
                    hand = [round((255 - v) * (255 - k) / 255) for v in (c, m, y)]
                    self.assertLessEqual(max(abs(int(a) - b) for a, b in zip(got[0, 0, :3], hand)), 1)
                # Not grey: the inks were taken apart, not read as one channel.
                self.assertGreater(int(np.abs(got[:, :, 0] - got[:, :, 2]).max()), 50)

    def test_resolutions(self):
        path = self.make("a300.png", "-units", "PixelsPerInch", "-density", "300", "@")
        self.assertIn(struct.pack(">II", 11811, 11811) + b"\x01", read(path))
        self.assertEqual(engine_rgba(self, path, self.tmp)[3], 300)
        # No pHYs: 2835 pixels per metre, written to JPEG as 72 dots per inch.
        jpg = os.path.join(self.tmp, "w.jpg")
        self.assertEqual(run("image-copy", self.src, jpg)[0], 0)
        d = read(jpg)
        self.assertEqual(d[6:11], b"JFIF\0")
        self.assertEqual((d[13], struct.unpack(">HH", d[14:18])), (1, (72, 72)))

    def test_written_files_read_back_by_pil(self):
        rgba = self.make("rgba.png", "-alpha", "set", "-channel", "A", "-fx", "i/w", "+channel", "@")
        want = np.asarray(Image.open(rgba).convert("RGBA"))
        for out, args in [("o.png", []), ("oi.png", ["--interlaced"])]:
            path = os.path.join(self.tmp, out)
            self.assertEqual(run("image-copy", rgba, path, *args)[0], 0)
            self.assertTrue(np.array_equal(np.asarray(Image.open(path).convert("RGBA")), want), out)
        for out, args in [("o.jpg", []), ("op.jpg", ["--progressive"])]:
            path = os.path.join(self.tmp, out)
            self.assertEqual(run("image-copy", rgba, path, *args)[0], 0)
            pil = np.asarray(Image.open(path).convert("RGB")).astype(int)
            ours, w, h, _ = engine_rgba(self, path, self.tmp)
            self.assertLessEqual(int(np.abs(pil - ours.reshape(h, w, 4)[:, :, :3]).max()), 1, out)
        bmp = os.path.join(self.tmp, "o.bmp")
        self.assertEqual(run("image-copy", rgba, bmp)[0], 0)
        d = read(bmp)
        # The writer fills in the file size and the pixel offset; the alpha survives
        # through the masks of a 108-byte header.
        self.assertEqual(struct.unpack("<I", d[2:6])[0], len(d))
        self.assertEqual(struct.unpack("<II", d[10:18]), (14 + 108, 108))
        self.assertTrue(np.array_equal(np.asarray(Image.open(bmp).convert("RGBA")), want))


@unittest.skipUnless(CONVERT, "ImageMagick is not installed")
class BmpCorpus(unittest.TestCase):
    def test_good_files_load_with_the_right_pixels(self):
        good = os.path.join(CORPUS, "bmp", "good")
        with tempfile.TemporaryDirectory() as tmp:
            for name in sorted(os.listdir(good)):
                path = os.path.join(good, name)
                with self.subTest(name):
                    hs, bits, comp = bmp_kind(path)
                    if comp in (1, 2):  # RLE: refused by kind
                        self.assertEqual(run("image-copy", path, os.path.join(tmp, "x.rgba"))[0], UNSUPPORTED)
                        continue
                    got, w, h, _ = engine_rgba(self, path, tmp)
                    want = magick_rgba(path).reshape(h, w, 4)
                    got = got.reshape(h, w, 4)
                    # Alpha too: a 32-bit file whose fourth bytes are all 0 is opaque.
                    # 16-bit fields scale as x * 255 / max, which ImageMagick rounds.
                    tol = 1 if bits == 16 else 0
                    diff = np.abs(got.astype(int) - want.astype(int)).max()
                    self.assertLessEqual(int(diff), tol, name)

    def test_bad_files_are_refused(self):
        bad = os.path.join(CORPUS, "bmp", "bad")
        with tempfile.TemporaryDirectory() as tmp:
            for name in sorted(os.listdir(bad)):
                with self.subTest(name):
                    rc, _ = run("image-copy", os.path.join(bad, name), os.path.join(tmp, "x.rgba"))
                    # Blue without bits is read as no blue rather than refused.
                    if name == "rgb16-880.bmp":
                        continue
                    self.assertIn(rc, (1, 2, 3, 13, 16, 17), name)


def png_file(w, h, depth, ctype, raw_rows, trns=None):
    """A PNG built by hand: raw_rows are the unfiltered sample bytes of each row."""
    def chunk(kind, body):
        return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body))
    head = chunk(b"IHDR", struct.pack(">IIBBBBB", w, h, depth, ctype, 0, 0, 0))
    extra = chunk(b"tRNS", trns) if trns is not None else b""
    idat = zlib.compress(b"".join(b"\0" + r for r in raw_rows))
    return b"\x89PNG\r\n\x1a\n" + head + extra + chunk(b"IDAT", idat) + chunk(b"IEND", b"")


def image_copy(path, out):
    """Exit code, the pixels as (h, w, 4), and the warnings zvtool printed."""
    rc, text = run("image-copy", path, out)
    lines = text.splitlines()
    warnings = [ln for ln in lines if ln.startswith("warning:")]
    if rc != 0:
        return rc, None, warnings
    w, h, _ = map(int, [ln for ln in lines if not ln.startswith("warning:")][-1].split())
    return rc, np.fromfile(out, dtype=np.uint8).reshape(h, w, 4), warnings


class TransparentColourAndDamage(unittest.TestCase):
    def setUp(self):
        self.tmp = tempfile.mkdtemp()

    def tearDown(self):
        shutil.rmtree(self.tmp)

    def test_trns_colour_of_grey_and_rgb_pictures_is_transparent(self):
        # Each picture holds the key colour, a colour sharing its high byte (16 bits:
        # the key is matched before samples are cut to 8 bits) and another colour.
        cases = [
            ("g8", 8, 0, [bytes([7, 8, 200])], struct.pack(">H", 7), [(7, 0), (8, 255), (200, 255)]),
            ("g16", 16, 0, [struct.pack(">HHH", 0x1234, 0x1235, 0xFF00)], struct.pack(">H", 0x1234),
             [(0x12, 0), (0x12, 255), (0xFF, 255)]),
            ("rgb8", 8, 2, [bytes([10, 20, 30, 10, 20, 31, 0, 0, 0])], struct.pack(">HHH", 10, 20, 30),
             [((10, 20, 30), 0), ((10, 20, 31), 255), ((0, 0, 0), 255)]),
            ("rgb16", 16, 2, [struct.pack(">9H", 0x0A01, 0x1402, 0x1E03, 0x0A01, 0x1402, 0x1E04, 0, 0, 0)],
             struct.pack(">HHH", 0x0A01, 0x1402, 0x1E03), [((10, 20, 30), 0), ((10, 20, 30), 255), ((0, 0, 0), 255)]),
        ]
        for name, depth, ctype, rows, trns, want in cases:
            with self.subTest(name):
                path = os.path.join(self.tmp, name + ".png")
                write(path, png_file(3, 1, depth, ctype, rows, trns))
                rc, px, _ = image_copy(path, os.path.join(self.tmp, "o.rgba"))
                self.assertEqual(rc, 0)
                for x, (colour, alpha) in enumerate(want):
                    rgb = (colour,) * 3 if isinstance(colour, int) else colour
                    self.assertEqual(tuple(px[0, x, :3]), rgb, (name, x))
                    self.assertEqual(px[0, x, 3], alpha, (name, x))
                # PIL shows the same transparency.
                with Image.open(path) as im:
                    if depth == 8:
                        self.assertEqual([a for _, a in want], list(np.asarray(im.convert("RGBA"))[0, :, 3]))

    def test_truncated_jpeg_keeps_what_decoded_and_warns(self):
        rng = np.random.default_rng(5)
        pic = (np.add.outer(np.arange(400), np.arange(300))[:, :, None] * [1, 2, 3] % 256).astype(np.uint8)
        pic = np.clip(pic.astype(int) + rng.integers(-20, 20, pic.shape), 0, 255).astype(np.uint8)
        whole = os.path.join(self.tmp, "whole.jpg")
        Image.fromarray(pic).save(whole, quality=90)
        cut = os.path.join(self.tmp, "cut-picture.jpg")
        data = read(whole)
        write(cut, data[:len(data) // 4])
        rc, full, warned = image_copy(whole, os.path.join(self.tmp, "a.rgba"))
        self.assertEqual((rc, warned), (0, []))
        rc, part, warned = image_copy(cut, os.path.join(self.tmp, "b.rgba"))
        self.assertEqual(rc, 0)
        self.assertEqual(len(warned), 1)
        self.assertIn("cut-picture.jpg", warned[0])
        self.assertEqual(part.shape, full.shape)
        # The rows the quarter held are the whole file's; the rest are flat.
        self.assertTrue(np.array_equal(part[:64], full[:64]))
        self.assertEqual(len(np.unique(part[-8:].reshape(-1, 4), axis=0)), 1)


if __name__ == "__main__":
    unittest.main()

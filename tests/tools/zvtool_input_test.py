"""The test driver refuses bad input with a message naming it, and never lets a
small input cost a large amount of memory."""
import os
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "common"))
from zvpy import zvtool  # noqa: E402

READ_FAILED, NOTHING, USAGE = 9, 37, 64


class DriverInputChecks(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.TemporaryDirectory()

    def tearDown(self):
        self.dir.cleanup()

    def path(self, name, data=None):
        p = os.path.join(self.dir.name, name)
        if data is not None:
            with open(p, "wb") as f:
                f.write(data)
        return p

    def refused(self, args, status, word):
        rc, _, err = zvtool(*args, check=False)
        self.assertEqual(rc, status, f"{args}: {err}")
        self.assertIn(word, err.decode(), f"{args}")

    def test_paint_samples(self):
        out = self.path("o.bmp")
        cases = [
            (b"0 10 10 0.5\n0 20 20 1e30\n", READ_FAILED, "pressure"),
            (b"0 10 10 -0.25\n", READ_FAILED, "pressure"),
            (b"0 10 10 0.5\x00 junk\n", READ_FAILED, "NUL"),
            (b"# nothing but a comment\n", NOTHING, "no sample"),
            (b"0 " * 600 + b"\n", READ_FAILED, "too long"),
        ]
        for data, status, word in cases:
            with self.subTest(data=data[:40]):
                self.refused(["paint", self.path("s.txt", data), out, "--size", "64", "64"], status, word)
        # The ends of the range and nan still paint.
        zvtool("paint", self.path("ok.txt", b"0 10 10 0\n0 20 20 1\n0 30 30 nan\n"), out, "--size", "64", "64")

    def test_compose_colours(self):
        for colour in ("-FFFFF", "+FFFFF", " FFFFF", "0xFFFF", "FFFFFG"):
            with self.subTest(colour=colour):
                script = self.path("c.txt", f"paper 8 8 {colour}\n".encode())
                rc, _, err = zvtool("compose", script, self.path("c.bmp"), check=False)
                self.assertNotEqual(rc, 0)
                self.assertTrue(err)

    def test_lh5_sizes(self):
        small = self.path("in.lh5", bytes(100))
        self.refused(["lh5", "dec", small, self.path("out.bin"), "2000000000"], USAGE, "SIZE")
        rc, _, err = zvtool("lh5", "dec", small, self.path("out.bin"), "200000000", check=False)
        self.assertNotEqual(rc, 0)
        self.assertIn(b"damaged", err)

    def test_refusals_name_the_problem(self):
        missing = self.path("missing.bmp")
        cases = [
            (["bmp-info", missing], "missing.bmp"),
            (["bmp-info"], "bmp-info"),
            (["bmp-copy", missing, self.path("x.bmp")], "missing.bmp"),
            (["bmp-copy", missing, self.path("x.bmp"), "-bits", "12"], "-bits"),
            (["mask", "swell", missing, self.path("x.bmp")], "swell"),
            (["mask", "grow", missing, self.path("x.bmp")], "missing.bmp"),
        ]
        for args, word in cases:
            with self.subTest(args=args):
                rc, _, err = zvtool(*args, check=False)
                self.assertNotEqual(rc, 0)
                self.assertIn(word, err.decode())



class DriverWritersReplaceSafely(unittest.TestCase):
    """Every output of the driver is written beside its target and renamed over it: a
    link stays a link to the new bytes, the target's mode is kept, nothing is left over."""

    def setUp(self):
        self.dir = tempfile.TemporaryDirectory()
        self.d = self.dir.name

    def tearDown(self):
        self.dir.cleanup()

    def linked_target(self, name):
        real = os.path.join(self.d, "real-" + name)
        with open(real, "wb") as f:
            f.write(b"old contents")
        os.chmod(real, 0o600)
        link = os.path.join(self.d, name)
        os.symlink(real, link)
        self.before = sorted(os.listdir(self.d))
        return link, real

    def check(self, link, real, want=None):
        self.assertTrue(os.path.islink(link))
        self.assertEqual(os.stat(real).st_mode & 0o777, 0o600)
        with open(real, "rb") as f:
            data = f.read()
        self.assertNotEqual(data, b"old contents")
        if want is not None:
            self.assertEqual(data, want)
        self.assertEqual(sorted(os.listdir(self.d)), self.before)  # no temporary file left

    def test_raw_writers(self):
        w, h = 4, 3
        src = os.path.join(self.d, "in.bgra")
        with open(src, "wb") as f:
            f.write(b"\x00\x00\x00\xff" * (w * h))
        link, real = self.linked_target("flood.raw")
        zvtool("flood", w, h, src, 1, 1, 0, 0, link)
        self.check(link, real)
        self.assertEqual(os.path.getsize(real), w * h)
        grey = os.path.join(self.d, "in.raw")
        with open(grey, "wb") as f:
            f.write(bytes(range(w * h)))
        link, real = self.linked_target("sel.raw")
        zvtool("selext", "grow", 1, w, h, grey, link)
        self.check(link, real)

    def test_picture_and_layer_writers(self):
        samples = os.path.join(self.d, "s.txt")
        with open(samples, "wb") as f:
            f.write(b"0 2 2 0.5\n0 10 6 1\n")
        doc = os.path.join(self.d, "p.zvi")
        zvtool("paint", samples, os.path.join(self.d, "p.bmp"), "--size", "16", "8", "--save", doc)
        link, real = self.linked_target("p.rgba")
        zvtool("doc-render", doc, link)
        self.check(link, real)
        self.assertEqual(os.path.getsize(real), 16 * 8 * 4)
        link, real = self.linked_target("l.bgra")
        zvtool("doc-layer", doc, 0, link)
        self.check(link, real)
        self.assertEqual(os.path.getsize(real), 16 * 8 * 4)


if __name__ == "__main__":
    unittest.main()

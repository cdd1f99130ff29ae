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


if __name__ == "__main__":
    unittest.main()

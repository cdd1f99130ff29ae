"""zvtool lh5: raw streams through files, and a damaged stream's exit status."""
import os
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "common"))
from zvpy import zvtool, serve_commands  # noqa: E402

serve_commands()


class Lh5Tool(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.TemporaryDirectory()
        self.addCleanup(self.dir.cleanup)

    def path(self, name):
        return os.path.join(self.dir.name, name)

    def roundtrip(self, data):
        with open(self.path("in"), "wb") as f:
            f.write(data)
        zvtool("lh5", "enc", self.path("in"), self.path("z"))
        zvtool("lh5", "dec", self.path("z"), self.path("out"), len(data))
        with open(self.path("out"), "rb") as f:
            self.assertEqual(f.read(), data)
        with open(self.path("z"), "rb") as f:
            return f.read()

    def test_raw_stream_has_no_header_of_its_own(self):
        # One literal: S = 1, the single-symbol forms, the literal 0x41 at bits 35..43.
        self.assertEqual(self.roundtrip(b"A"), bytes([0, 1, 0, 0, 4, 0x10, 0, 0]))
        self.assertEqual(self.roundtrip(b""), bytes(8))

    def test_text_and_pixels_round_trip(self):
        text = b"".join(b"line %d of a layer dump\n" % (i % 37) for i in range(4000))
        self.assertLess(len(self.roundtrip(text)), len(text) // 10)
        pixels = bytes((i * 7 // 13) & 0xFF if (i // 4096) % 2 else 0 for i in range(70000))
        self.roundtrip(pixels)

    def test_damaged_stream_and_bad_arguments_fail(self):
        with open(self.path("bad"), "wb") as f:
            f.write(bytes([0x00, 0x05, 0xFF, 0xFF, 0xFF, 0xFF]))
        status, _, _ = zvtool("lh5", "dec", self.path("bad"), self.path("out"), 100, check=False)
        self.assertNotEqual(status, 0)
        status, _, _ = zvtool("lh5", "dec", self.path("missing"), self.path("out"), 1, check=False)
        self.assertEqual(status, 4)
        status, _, _ = zvtool("lh5", "dec", self.path("bad"), self.path("out"), "-3", check=False)
        self.assertEqual(status, 64)
        status, _, _ = zvtool("lh5", "pack", self.path("bad"), check=False)
        self.assertEqual(status, 64)


if __name__ == "__main__":
    unittest.main()

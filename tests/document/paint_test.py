"""zvtool paint: one recorded pen stroke onto a new paper, read back with PIL and zvtool events."""
import os
import sys
import tempfile
import unittest

import numpy as np
from PIL import Image, ImageDraw

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "common"))
from zvpy import CORPUS, zvtool  # noqa: E402

SAMPLES = os.path.join(CORPUS, "pen", "painting30sec.dat")
RED = "0xFFFF0000"
BRUSH = ["--brush", "mode=1", "diameter=16", "opacity=100", "hardness=1", "color=" + RED]


def read_samples(path):
    return np.loadtxt(path, ndmin=2)


def read_bytes(path):
    with open(path, "rb") as f:
        return f.read()


def painted(path):
    """PIL's pixels of the written BMP and where they differ from the white paper."""
    with Image.open(path) as im:
        rgba = np.asarray(im.convert("RGBA"))
    return rgba, np.any(rgba[:, :, :3] != 255, axis=2)


class PaintTool(unittest.TestCase):
    def setUp(self):
        self.tmp = tempfile.TemporaryDirectory()
        self.dir = self.tmp.name

    def tearDown(self):
        self.tmp.cleanup()

    def path(self, name):
        return os.path.join(self.dir, name)

    def paint(self, out, *extra, samples=SAMPLES, check=True):
        return zvtool("paint", samples, self.path(out), *extra, check=check)

    def test_paint_lies_along_the_samples_and_the_recording_walks(self):
        # Size and opacity kept from the pressure, so that every dab is the brush's whole disc.
        steady = BRUSH + ["diameterChange=0", "opacityChange=0"]
        self.paint("a.bmp", *steady, "--seed", "11", "--record", self.path("a.ze6"))
        with Image.open(self.path("a.bmp")) as im:
            self.assertEqual(im.format, "BMP")
            self.assertEqual(im.size, (1024, 768))
        rgba, mask = painted(self.path("a.bmp"))
        s = read_samples(SAMPLES)
        # Where the pen moved slowly (so that the smoothing's lag stays well inside
        # the dab) the paint is the brush's red.
        speed = np.hypot(*(s[2:, 1:3] - s[:-2, 1:3]).T)
        firm = s[1:-1][(s[1:-1, 3] > 0.05) & (speed < 4)][::10]
        self.assertGreater(len(firm), 5)
        for _, x, y, _ in firm:
            px = rgba[int(y), int(x)]
            self.assertTrue(px[0] > 200 and px[1] < 60 and px[2] < 60, (x, y, px))
        # Nothing lies off the pen's path: a band of the brush's width plus the
        # smoothing's slack around the polyline of the samples (drawn by PIL).
        band = Image.new("L", (1024, 768), 0)
        draw = ImageDraw.Draw(band)
        half = (16 + 24) // 2
        draw.line([(x, y) for _, x, y, _ in s], fill=255, width=2 * half)
        for _, x, y, _ in s:  # round joints: wide lines leave notches at sharp turns
            draw.ellipse((x - half, y - half, x + half, y + half), fill=255)
        stray = mask & (np.asarray(band) == 0)
        self.assertEqual(int(stray.sum()), 0)
        self.assertGreater(int(mask.sum()), 10000)

        _, out, _ = zvtool("events", "dump", self.path("a.ze6"))
        packets = [tuple(map(int, line.split())) for line in out.decode().splitlines()]
        groups = [g for g, _, _ in packets]
        # The sixth-generation stroke: its begin, full point packets, the last points.
        begin = groups.index(82)
        end = groups.index(18)
        self.assertLess(begin, end)
        self.assertEqual(set(groups[begin + 1:end]), {17})
        points = sum(c for g, c, _ in packets if g in (17, 18))
        # Every sample, and the pen leaving the paper after the last (pressure 0.22).
        self.assertEqual(points, len(s) + 1)

    def test_same_seed_same_pixels_other_seed_other_pixels(self):
        # The first few seconds of the recording are enough to tell seeds apart.
        short = self.path("short.dat")
        with open(SAMPLES) as src, open(short, "w") as dst:
            dst.writelines(src.readlines()[:600])
        jitter = BRUSH + ["diameterJitter=60", "sprayJitter=3"]
        self.paint("a.bmp", *jitter, "--seed", "5", samples=short)
        self.paint("b.bmp", *jitter, "--seed", "5", samples=short)
        self.paint("c.bmp", *jitter, "--seed", "6", samples=short)
        a, b, c = (read_bytes(self.path(n)) for n in ("a.bmp", "b.bmp", "c.bmp"))
        self.assertEqual(a, b)
        self.assertNotEqual(a, c)

    def test_a_sample_that_cannot_be_drawn_is_dropped_and_the_stroke_goes_on(self):
        # No recording may hold such a sample: it is neither drawn nor recorded, and the
        # stroke paints as if it had never come.
        rows = [(i * 0.01, 20 + 4 * i, 40, 1.0) for i in range(30)]
        for name, bad in (("n", [(0.15, float("nan"), 40, 1.0)]), ("m", [])):
            with open(self.path(name + ".dat"), "w") as f:
                f.writelines(f"{t} {x} {y} {p}\n" for t, x, y, p in rows[:15] + bad + rows[16:])
            self.paint(name + ".bmp", "--size", "160", "80", *BRUSH, samples=self.path(name + ".dat"))
        _, mask = painted(self.path("n.bmp"))
        xs = np.nonzero(mask.any(axis=0))[0]
        self.assertLess(xs.min(), 40)
        # The last sample is at x = 136: the samples after the bad one are drawn.
        self.assertGreater(xs.max(), 130)
        self.assertEqual(read_bytes(self.path("n.bmp")), read_bytes(self.path("m.bmp")))

    def test_bad_command_lines_and_samples(self):
        empty = self.path("empty.dat")
        with open(empty, "w") as f:
            f.write("# nothing\n\n")
        bad = self.path("bad.dat")
        with open(bad, "w") as f:
            f.write("0 1 2 0.5\n0 1 two 0.5\n")
        cases = [
            ((), 64),
            ((SAMPLES,), 64),
            ((SAMPLES, self.path("o.bmp"), "--size", "0", "10"), 64),
            ((SAMPLES, self.path("o.bmp"), "--size", "10"), 64),
            ((SAMPLES, self.path("o.bmp"), "--brush"), 64),
            ((SAMPLES, self.path("o.bmp"), "--brush", "diameter=-3"), 64),
            ((SAMPLES, self.path("o.bmp"), "--brush", "mode=9"), 64),
            ((SAMPLES, self.path("o.bmp"), "--seed", "x"), 64),
            ((SAMPLES, self.path("o.bmp"), "--frobnicate"), 64),
            ((self.path("missing.dat"), self.path("o.bmp")), 4),
            ((bad, self.path("o.bmp")), 9),
            ((empty, self.path("o.bmp")), 37),
        ]
        for args, status in cases:
            with self.subTest(args=args):
                rc, _, _ = zvtool("paint", *args, check=False)
                self.assertEqual(rc, status)
        rc, _, err = zvtool("paint", SAMPLES, self.path("o.bmp"), "--brush", "girth=3", check=False)
        self.assertEqual(rc, 64)
        self.assertIn(b"girth", err)


if __name__ == "__main__":
    unittest.main()

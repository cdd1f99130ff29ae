"""The anti-aliased polygon fill against a reference of our own making in NumPy: a
self-crossing five-pointed star filled black on the white paper through `zvtool doc`
(the document's recorded polygon fill), read back with PIL, compared with the star's
even-odd coverage sampled 16 x 16 times in every pixel. The star's points are fully
inked a pixel in from the outline, its middle pentagon (crossed twice) stays white, no ink lands more than one
pixel outside the star, and the ink adds up to the star's area. The edge pixels
themselves follow the filler's own row-centre ramps, an approximation of the true
coverage, so they are held to the area and not pixel by pixel."""
import math
import os
import sys
import tempfile
import unittest

import numpy as np
from PIL import Image
from scipy import ndimage

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "common"))
from zvpy import zvtool, serve_commands  # noqa: E402

serve_commands()

SIZE = 64
SUB = 16


def star():
    pts = []
    for k in range(5):
        a = math.radians(-90 + 144 * k)
        pts.append((round(32 + 28 * math.cos(a)), round(33 + 28 * math.sin(a))))
    return pts


def even_odd_coverage(pts):
    """Coverage of every pixel (x..x+1, y..y+1) by the even-odd interior, 16 x 16 samples."""
    s = (np.arange(SIZE * SUB) + 0.5) / SUB
    x, y = np.meshgrid(s, s)
    inside = np.zeros(x.shape, bool)
    n = len(pts)
    for i in range(n):
        (x0, y0), (x1, y1) = pts[i], pts[(i + 1) % n]
        if y0 == y1:
            continue
        crosses = (y0 <= y) != (y1 <= y)
        xc = x0 + (y - y0) * (x1 - x0) / (y1 - y0)
        inside ^= crosses & (x < xc)
    return inside.reshape(SIZE, SUB, SIZE, SUB).mean(axis=(1, 3))


class PolygonFill(unittest.TestCase):
    def test_even_odd_star(self):
        pts = star()
        with tempfile.TemporaryDirectory() as d:
            script = os.path.join(d, "s.txt")
            with open(script, "w") as f:
                f.write(f"paper {SIZE} {SIZE}\npen-color 000000\n")
                f.write("fill-polygon 0 image " + " ".join(f"{x} {y}" for x, y in pts) + "\n")
            out = os.path.join(d, "o.bmp")
            zvtool("doc", script, out)
            img = Image.open(out).convert("L")
            img.load()
        ink = 255 - np.asarray(img, np.float64)
        want = 255 * even_odd_coverage(pts)
        # Fully covered pixels away from the outline (the ramps reach one pixel in).
        inner = ndimage.binary_erosion(want == 255)
        self.assertGreater(inner.sum(), 100)
        self.assertTrue((ink[inner] == 255).all())
        # The middle pentagon is crossed twice: outside by the even-odd rule.
        self.assertEqual(ink[33, 32], 0)
        self.assertEqual(want[33, 32], 0)
        near = ndimage.binary_dilation(want > 0)
        self.assertFalse((ink[~near] > 0).any())
        self.assertAlmostEqual(ink.sum() / want.sum(), 1.0, delta=0.03)


if __name__ == "__main__":
    unittest.main()

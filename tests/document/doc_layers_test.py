"""The layer lines of `zvtool doc`: a short script of layer commands on a new paper, the
layer list printed after each step, and the merged picture read back with PIL.

The script paints red at the top left of the bottom layer and green on a new layer, turns
the copy of the green layer with it by 90 degrees about their common box, merges down and
merges what is visible. The picture must show red and green where the turned boxes say
(worked by hand from the turn formula), and a refused move must leave the counts alone.
"""
import os
import sys
import tempfile
import unittest

from PIL import Image

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "common"))
from zvpy import zvtool  # noqa: E402

SCRIPT = """paper 64 48
layer-fill 0 FF0000 0 0 10 10
layer-add
layer-fill 1 00FF00 20 10 10 4
layer-name 1 a(b+[c]\\.
layers-turn90 1
undo
redo
layer-move 1 1
layer-copy 1
layer-delete 2
merge-down 1
merge-visible C0000 fill
"""


def counts(block, which=-1):
    """The undo, redo and event counts printed last (or first) in a piece of the output."""
    line = [l for l in block.splitlines() if l.strip().startswith("undo ")][which].split()
    return int(line[1]), int(line[3]), int(line[5])


class DocLayers(unittest.TestCase):
    def run_script(self, text):
        with tempfile.TemporaryDirectory() as d:
            s = os.path.join(d, "s.txt")
            with open(s, "w") as f:
                f.write(text)
            out = os.path.join(d, "o.bmp")
            _, stdout, _ = zvtool("doc", s, out)
            img = Image.open(out).convert("RGB")
            img.load()
            return stdout.decode(), img

    def test_script(self):
        stdout, img = self.run_script(SCRIPT)
        self.assertIn('"a(b+[c]\\."', stdout)
        # The refused move of an entry onto itself changes no count.
        blocks = stdout.split("layer-move")
        self.assertIn("refused", blocks[1].splitlines()[0])
        self.assertEqual(counts(blocks[0]), counts(blocks[1], 0))
        # Green box (20, 10, 30, 14): W 10, H 4, turned about (25, 12): H < W, so
        # x0 = (50 - 4) // 2 = 23, y0 = ceil((24 - 10) / 2) = 7: the box (23, 7, 27, 17).
        self.assertEqual(img.getpixel((24, 8)), (0, 255, 0))
        self.assertEqual(img.getpixel((26, 16)), (0, 255, 0))
        self.assertEqual(img.getpixel((21, 11)), (255, 255, 255))
        self.assertEqual(img.getpixel((5, 5)), (255, 0, 0))
        # Everything merged into one layer.
        final = stdout.rsplit("merge-visible", 1)[1]
        self.assertEqual(sum(1 for l in final.splitlines() if '" type' in l), 1)

    def test_bad_line(self):
        with tempfile.TemporaryDirectory() as d:
            s = os.path.join(d, "s.txt")
            with open(s, "w") as f:
                f.write("layers-turn90 x\n")
            rc, _, _ = zvtool("doc", s, os.path.join(d, "o.bmp"), check=False)
            self.assertEqual(rc, 64)


if __name__ == "__main__":
    unittest.main()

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
from zvpy import zvtool, serve_commands  # noqa: E402

serve_commands()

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

    def test_half_transparent_area_move(self):
        """A half-transparent red square (alpha 128) over a black paper: moved, it shows
        128 red (255 x 128 / 255) at its new place; a drag over nothing paints nothing."""
        head = "paper 32 32\npapercolor 000000\npaste 8 8 80FF0000\nvisible 0 0\n"
        _, img = self.run_script(head + "select-rect 0 2 2 5 5 new\narea-drag 10 10\n")
        self.assertEqual(img.getpixel((13, 13)), (128, 0, 0))
        self.assertEqual(img.getpixel((3, 3)), (0, 0, 0))
        _, img = self.run_script(head + "layer-add\nselect-rect 0 20 20 25 25 new\narea-drag 0 -10\n")
        self.assertEqual(img.getpixel((22, 12)), (0, 0, 0))

    def test_area_move_after_undo(self):
        """Undo of an area move leaves nothing behind: once the layers are selected again
        (undo selects the active entry alone), the next move gives the same document as
        the same move without the undone one; with only the text layer selected there is
        nothing to move and the drag is refused."""
        head = ("paper 64 48\nlayer-fill 0 FF0000 0 0 30 30\nlayer-add\nlayer-fill 1 00FF00 5 5 20 20\n"
                "layer-add\nlayer-fill 2 0000FF 10 10 20 20\ntext-new 3 5 5 12 000000 hi\n"
                "select-rect 0 8 8 30 30 new\nlayers-select 1 2\n")
        undone = "area-drag 10 0 -40 5\nundo\n"
        drag = "area-drag 7 -3\nhash\n"
        plain, _ = self.run_script(head + drag)
        again, _ = self.run_script(head + undone + "layers-select 1 2\n" + drag)
        alone, _ = self.run_script(head + undone + drag)
        hashes = [[l for l in o.splitlines() if l.startswith("hash ")][-1] for o in (plain, again)]
        self.assertEqual(hashes[0], hashes[1])
        self.assertIn("area-drag 7 -3 ok", again)
        self.assertIn("area-drag 7 -3 refused", alone)

    def test_stroke_after_undone_turn(self):
        """A turn (and flips) of several layers undone puts the moved layer back: a stroke
        on it then gives the same picture as without the undone command, the earlier
        stroke kept whole."""
        head = ("paper 128 96\nbrush mode=1 diameter=11 opacity=100 hardness=1 color=0xFF2040C0\n"
                "layer-add\nstroke 20 20 1 60 40 1 70 60 0\nlayers-move 5 -3 1\n")
        tail = "stroke 5 5 1 50 40 1 90 70 0\n"
        _, plain = self.run_script(head + tail)
        for cmd in ("layers-flip 1", "layers-turn90 1"):
            _, undone = self.run_script(head + cmd + "\nundo\n" + tail)
            self.assertEqual(plain.tobytes(), undone.tobytes(), cmd)

    def test_bad_line(self):
        with tempfile.TemporaryDirectory() as d:
            s = os.path.join(d, "s.txt")
            with open(s, "w") as f:
                f.write("layers-turn90 x\n")
            rc, _, _ = zvtool("doc", s, os.path.join(d, "o.bmp"), check=False)
            self.assertEqual(rc, 64)


if __name__ == "__main__":
    unittest.main()

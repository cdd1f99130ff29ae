"""The text lines of `zvtool doc`: a text layer made, edited, moved, undone and redone
and rasterised; the merged picture shows the text's ink where the move put it."""
import os
import sys
import tempfile
import unittest

from PIL import Image

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "common"))
from zvpy import zvtool, serve_commands  # noqa: E402

serve_commands()

SCRIPT = """paper 120 80
text-new 1 10 40 24 0000FF Hi
text-edit 1 10 40 24 0000FF HI
text-move 1 50 20
undo
redo
text-move 0 5 5
text-rasterize 1
"""


class DocText(unittest.TestCase):
    def test_script(self):
        with tempfile.TemporaryDirectory() as d:
            s = os.path.join(d, "s.txt")
            with open(s, "w") as f:
                f.write(SCRIPT)
            out = os.path.join(d, "o.bmp")
            _, stdout, _ = zvtool("doc", s, out)
            img = Image.open(out).convert("RGB")
            img.load()
        stdout = stdout.decode()
        # Moving a raster layer as text is refused.
        self.assertIn("refused", stdout.split("text-move 0")[1].splitlines()[0])
        # Ink only right of and below the moved anchor (60, 60), none where the text began.
        blue = [(x, y) for y in range(img.height) for x in range(img.width) if img.getpixel((x, y))[2] > 200
                and img.getpixel((x, y))[0] < 80]
        self.assertTrue(blue)
        self.assertGreaterEqual(min(x for x, _ in blue), 58)
        self.assertLessEqual(max(y for _, y in blue), 61)
        self.assertGreaterEqual(min(y for _, y in blue), 35)

    def test_merge_down_of_text_keeps_the_picture(self):
        """Two text layers merged down: the picture (read back by PIL) is the one before."""
        base = "paper 96 80\ntext-new 1 10 30 16 FFC02040 Zv\ntext-new 2 20 60 16 FF00A000 Lo\n"
        pics = []
        with tempfile.TemporaryDirectory() as d:
            for i, extra in enumerate(["", "merge-down 2\n"]):
                s = os.path.join(d, f"s{i}.txt")
                with open(s, "w") as f:
                    f.write(base + extra)
                out = os.path.join(d, f"o{i}.bmp")
                _, stdout, _ = zvtool("doc", s, out)
                self.assertNotIn(b"refused", stdout)
                img = Image.open(out).convert("RGB")
                pics.append(list(img.getdata()))
        before, after = pics
        self.assertGreater(len(set(before)), 10)  # both texts show
        worst = max(abs(a - b) for p, q in zip(before, after) for a, b in zip(p, q))
        self.assertLessEqual(worst, 2)


if __name__ == "__main__":
    unittest.main()

"""The document's free transform applied through `zvtool doc`: each apply is one undo step
and one event, undo and redo give back the bytes before and after, and the recording replays
to the same document. The selection's whole-pixel move is checked against a shifted copy of
the rectangle made with PIL."""
import os
import re
import sys
import tempfile
import unittest

from PIL import Image, ImageChops

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "common"))
from zvpy import zvtool, serve_commands  # noqa: E402

serve_commands()

LAYERS = """paper 64 48
layer-add
layer-fill 1 3366CC 8 8 20 16
fill-ellipse 1 image 30 20 50 40
"""


class TransformApply(unittest.TestCase):
    def setUp(self):
        self.tmp = tempfile.TemporaryDirectory()
        self.d = self.tmp.name

    def tearDown(self):
        self.tmp.cleanup()

    def p(self, name):
        return os.path.join(self.d, name)

    def doc(self, text):
        with open(self.p("s.txt"), "w") as f:
            f.write(text)
        _, out, _ = zvtool("doc", self.p("s.txt"), self.p("live.bmp"), "--record", self.p("r.ze6"))
        return out.decode()

    def replay_hash(self):
        _, out, _ = zvtool("replay", self.p("r.ze6"), self.p("replay.bmp"))
        return re.findall(r"^hash (\w+)", out.decode(), re.M)[-1]

    def check_one_step(self, setup, line):
        """setup, hash, the transform, hash, undo, hash, redo, hash: the counts after each."""
        out = self.doc(setup + "hash\n" + line + "\nhash\nundo\nhash\nredo\nhash\n")
        self.assertNotIn("refused", out)
        hashes = re.findall(r"^hash (\w+)", out, re.M)
        counts = [tuple(map(int, m)) for m in re.findall(r"undo (\d+) redo (\d+) events (\d+)", out)]
        before, after, undone, redone = hashes
        self.assertNotEqual(before, after)
        self.assertEqual(undone, before)
        self.assertEqual(redone, after)
        self.assertEqual(self.replay_hash(), after)
        # The counts printed after the hash line before the transform and after it.
        i = out.index(line.split(" apply")[0])
        pre = [tuple(map(int, m)) for m in re.findall(r"undo (\d+) redo (\d+) events (\d+)", out[:i])][-1]
        post = [tuple(map(int, m)) for m in re.findall(r"undo (\d+) redo (\d+) events (\d+)", out[i:])][0]
        self.assertEqual((post[0] - pre[0], post[2] - pre[2]), (1, 1), (pre, post))
        self.assertTrue(counts)

    def test_selection_integer_move_is_an_exact_shift(self):
        out = self.doc("paper 64 48\nfill-all 0 ff0000\nselect-rect 0 10 10 29 19 new\n"
                       "transform selection 0 t.txt mode 5 drag 15 13 22 10 apply\nfill-all 0 00ff00\n")
        self.assertNotIn("refused", out)
        got = Image.open(self.p("live.bmp")).convert("RGB")
        # The rectangle [10, 30) x [10, 20) shifted by (7, -3), painted green on red.
        want = Image.new("RGB", (64, 48), (255, 0, 0))
        rect = Image.new("RGB", (20, 10), (0, 255, 0))
        want.paste(rect, (17, 7))
        self.assertIsNone(ImageChops.difference(got, want).getbbox())
        zvtool("replay", self.p("r.ze6"), self.p("replay.bmp"))
        self.assertEqual(Image.open(self.p("replay.bmp")).convert("RGB").tobytes(), got.tobytes())

    def test_one_step_undo_redo_and_replay(self):
        cases = {
            "layer with a linked mask": (LAYERS + "mask 1 hide\nfill-ellipse 1 mask 10 10 24 20\nlayer-active 1\n",
                                         "transform layer 1 t.txt mode 5 drag 50 40 40 30 rotate 20 apply"),
            "layer inside a set": (LAYERS + "set-around 1 0 1\nlayer-active 2\n",
                                   "transform layer 2 t.txt mode 5 rotate -35 apply"),
            "selection alone": ("paper 64 48\nselect-ellipse 0 10 10 40 30 new\n",
                                "transform selection 0 t.txt mode 5 drag 40 30 50 44 apply"),
            "integration on a masked layer": (LAYERS + "mask 1 hide\nfill-ellipse 1 mask 10 10 24 20\n"
                                              "layer-active 1\n",
                                              "transform layer 1 t.txt mode 5 rotate 10 apply 1"),
            "layer within a selection": (LAYERS + "layer-active 1\nselect-rect 1 10 10 22 20 new\n",
                                         "transform layer 1 t.txt mode 5 rotate 15 apply"),
            "integration within a selection": (LAYERS + "layer-active 1\nselect-ellipse 1 8 8 26 22 new\n",
                                               "transform layer 1 t.txt mode 5 rotate 10 apply 1"),
            # A selection turned past the paper's edge: the integration's footprints reach
            # beyond the layer's copy and used to read past it.
            "integration within a selection past the paper": (
                "paper 160 120\nlayer-add 22\nselect-all 1\ngradient 1 43 27 144 46 0 1 0 1\n"
                "transform selection 1 t.txt mode 5 flip v drag 39 84 51 91 rotate -75 apply\n",
                "transform layer 1 t.txt mode 5 move -29 18 rotate 88 apply 1"),
            "unlinked mask within a selection": (LAYERS + "mask 1 hide\nfill-ellipse 1 mask 10 10 24 20\n"
                                                 "mask-link 1 0\nlayer-active 1\nselect-rect 1 8 8 20 16 new\n",
                                                 "transform mask 1 t.txt mode 5 rotate 40 apply"),
            "unlinked mask alone": (LAYERS + "mask 1 hide\nfill-ellipse 1 mask 10 10 24 20\nmask-link 1 0\n"
                                    "layer-active 1\n",
                                    "transform mask 1 t.txt mode 5 rotate 30 apply"),
        }
        for name, (setup, line) in cases.items():
            with self.subTest(name):
                self.check_one_step(setup, line)

    def test_unchanged_frame_records_nothing(self):
        out = self.doc(LAYERS + "layer-active 1\nhash\ntransform layer 1 t.txt mode 5 apply\nhash\n")
        hashes = re.findall(r"^hash (\w+)", out, re.M)
        self.assertEqual(hashes[0], hashes[1])
        self.assertIn("refused", out)


if __name__ == "__main__":
    unittest.main()

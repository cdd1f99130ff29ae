"""What a script does live, its recording replayed and its document saved and opened again
all show the same picture and hold the same document: dither settings, strokes after an
undone one, selections that were deleted, pasted text and text layers, refused commands
and a layer's move undone with its mask."""
import os
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "common"))
from zvpy import zvtool, serve_commands  # noqa: E402

serve_commands()

SCRIPTS = {
    "a dither density changed while dither stays on":
        "layer-add\nfill-ellipse 1 image 10 10 150 110\nopacity 1 128\ndither 1 1 40\ndither 1 1 230\n",
    "a dither density changed while dither stays off": "dither 0 0 47\n",
    "a classic pen stroke after an undone stroke":
        "layer-add\nlayer-copy 1\ngradient 2 164 35 142 153 2 0 1 1\npen-color ffffff\n"
        "stroke 131.04 62.11 0.376 145.62 67.34 0.615\npen-color e0fdf3\n"
        "stroke -14.77 109.37 0.500 -6.40 87.02 0.700 -23.07 112.73 0.600\nundo\n"
        "pen2 mode=0 width=0.9\npen-color 000000\nstroke 16.53 68.26 0 45.62 61.17 0.500\n",
    "a dithered layer moved, then a selection made from it":
        "dither 0 1 94\ngradient 0 39 56 143 87\nmove 0 47 20\nselect-from-layer-old 0 1 0\n",
    "a selection made and deleted": "select-all 0\nselect-delete 0\n",
    "a text layer pasted": "text-paste 10 20 24 ff0000 255 Abg\n",
    "a refused cut outside the paper": "layer-add\nlayer-add\nfill-all 0 ff0000\ncut-outside 1\n",
    # A layer grown past the paper moves in place; its linked mask went along and must
    # come back with it on undo.
    "a grown layer with a hiding mask moved, then the move undone":
        "transform layer 0 t.txt mode 5 drag 60 44 1 15 move -14 18 flip v apply\nmask 0 hide\n"
        "move 0 30 27\nundo\n",
    "a hidden layer moved, selected, rotated, moved again and undone":
        "mask 0 hide\nmove 0 -18 36\nselect-ellipse 0 11 125 -3 -16 new\n"
        "transform layer 0 t.txt mode 5 rotate -54 apply\nmove 0 36 -24\nundo\n",
    "a grown layer with a shaped mask moved, then the move undone":
        "layer-add\nfill-all 1 ff0000\ntransform layer 1 t.txt mode 5 drag 60 44 1 15 move -14 18 flip v apply\n"
        "mask 1 hide\nfill-ellipse 1 mask 20 20 100 90\nmove 1 30 27\nundo\n",
    # A merge draws a dithered member into a layer made for it, whose own random state is the
    # clock's: the member's own state draws it.
    "a dithered layer merged with a pasted text in its group":
        "dither 0 1 140\ntext-paste 73 101 12 b0a877 51 4\\nQy7 7yQn\\4\ngroup-bind 0 2\n",
    "a dithered layer with a transformed mask merged with a pasted text":
        "dither 0 1 255\ntransform mask 0 t.txt mode 5 rotate 42 move -4 17 flip v apply 1\n"
        "text-paste 150 115 18 4c3ab6 56 044bW\ngroup-bind 0 2\n",
    "a dithered layer in a set, the set merged":
        "layer-add\nfill-ellipse 1 image 10 10 150 110\nopacity 1 128\ndither 1 1 140\n"
        "set-around 1 3 1\nset-merge 3\n",
    "a dithered layer merged with all visible ones":
        "layer-add\nfill-ellipse 1 image 10 10 150 110\nopacity 1 128\ndither 1 1 140\nlayer-add\n"
        "merge-visible 90000\n",
    # The undo puts the set back under the merged layer's index, its begin entry's.
    "a set merged as a group, the merge undone": "set-around 0 7 0 1\ngroup-bind 0 3\nundo\n",
    # An entry's own image keeps the colour it was made in through a mode change: a turn
    # undone must give that colour back, not the new mode's.
    "a text layer's mode changed, then a turn undone":
        "text-new 1 137 17 21 ea7370 gWAAg\nmode 1 17\ncanvas rotl\nundo\n",
    "a set's mode changed, then a turn undone": "set 0 19\nmode 1 3\ncanvas rotr\nundo\n",
    # The undo makes the bottom layer active, which nothing records: the text commands on
    # the text layer must say which layer is active when they are replayed.
    "a text edited after an undo": "text-paste 81 39 8 2583af 32 W04Ag\nlink-shift 0 21 -23\nundo\n"
                                   "text-edit 1 108 74 48 8a4e71 Ag\n",
    "a text moved after an undo": "text-paste 81 39 8 2583af 32 W04Ag\nlink-shift 0 21 -23\nundo\n"
                                  "text-move 1 5 5\n",
    "a text selected after an undo": "text-paste 81 39 8 2583af 32 W04Ag\nlink-shift 0 21 -23\nundo\n"
                                     "text-select 1 10 10 20 000000 Ab\n",
    "a stroke on a text layer's mask after its text moved":
        "text-new 1 56 16 9 6fc31a g4AA4\nstroke 71 65 0.70 112 112 0.70\nmask 1 hide\n"
        "text-move 1 -33 -10\nstroke 108 43 0.77 93 47 0.77 121 134 0.77 126 -7 0\n",
}

# A dithered layer under an empty one: each merge of the two draws the layer with its own
# random state, as the canvas draws it, and leaves the picture as it was (the canvas starts
# the values at the paper's corner, a merge at the image's: here the two are one).
DITHERED = ("paper 160 120\nlayer-add\nfill-ellipse 1 image 10 10 150 110\nopacity 1 128\ndither 1 1 140\n"
            "layer-add\n")
MERGES = {
    "group merge": "group-bind 1 2\n",
    "set merge": "set-around 1 3 1 2\nset-merge 4\n",
    "all visible merged": "merge-visible 90000\n",
    "all visible merged, an older form": "merge-visible 50001\n",
}


class LiveReplayReopen(unittest.TestCase):
    def setUp(self):
        self.tmp = tempfile.TemporaryDirectory()
        self.d = self.tmp.name

    def tearDown(self):
        self.tmp.cleanup()

    def p(self, name):
        return os.path.join(self.d, name)

    def read(self, name):
        with open(self.p(name), "rb") as f:
            return f.read()

    def test_live_replayed_and_reopened_agree(self):
        for name, body in SCRIPTS.items():
            with self.subTest(name):
                with open(self.p("s.txt"), "w") as f:
                    f.write("paper 160 120\n" + body + "hash\nreopen\n")
                _, out, _ = zvtool("doc", self.p("s.txt"), self.p("live.bmp"), "--record", self.p("r.ze6"))
                out = out.decode()
                self.assertIn("reopen same", out)
                # The reopen's files are its own: none is left beside the picture.
                self.assertFalse([n for n in os.listdir(self.d) if n.endswith(".zvi")])
                # After an undo the recording names no active layer until a later command
                # records one: the layers are compared without it, as in the random test.
                kind = "content " if body.rstrip().endswith("undo") else "hash "
                live = [ln for ln in out.splitlines() if ln.startswith(kind)][-1]
                _, out, _ = zvtool("replay", self.p("r.ze6"), self.p("replay.bmp"))
                replayed = [ln for ln in out.decode().splitlines() if ln.startswith(kind)][-1]
                self.assertEqual(live, replayed)
                self.assertEqual(self.read("live.bmp"), self.read("replay.bmp"))

    def test_merged_dithered_layer_looks_as_before(self):
        hashed = lambda out: [ln for ln in out.decode().splitlines() if ln.startswith("hash ")]
        for name, merge in MERGES.items():
            with self.subTest(name):
                with open(self.p("s.txt"), "w") as f:
                    f.write(DITHERED + "hash\n" + merge)
                _, out, _ = zvtool("doc", self.p("s.txt"), self.p("merged.bmp"), "--record", self.p("r.ze6"))
                before = hashed(out)[0]
                # The replay stopped where the live document had that hash shows the picture before.
                for steps in range(1, 40):
                    _, out, _ = zvtool("replay", self.p("r.ze6"), self.p("before.bmp"), "--steps", str(steps))
                    if hashed(out)[-1] == before:
                        break
                else:
                    self.fail("no step of the replay gives the document before the merge")
                self.assertEqual(self.read("before.bmp"), self.read("merged.bmp"))

    def test_saved_document_renders_and_resaves_as_it_was(self):
        # Through the file alone: the unattended document render reads what --save wrote.
        with open(self.p("s.txt"), "w") as f:
            f.write("paper 160 120\n" + SCRIPTS["a dithered layer moved, then a selection made from it"] +
                    SCRIPTS["a selection made and deleted"] + SCRIPTS["a text layer pasted"])
        zvtool("doc", self.p("s.txt"), self.p("live.bmp"), "--save", self.p("a.zvi"))
        zvtool("doc-render", self.p("a.zvi"), self.p("render.bmp"), "--resave", self.p("b.zvi"))
        self.assertEqual(self.read("a.zvi"), self.read("b.zvi"))
        from PIL import Image
        live, render = Image.open(self.p("live.bmp")).convert("RGB"), Image.open(self.p("render.bmp")).convert("RGB")
        self.assertEqual(live.tobytes(), render.tobytes())


if __name__ == "__main__":
    unittest.main()

"""A recorded `zvtool doc` script replays to the document it made: every line records
what it does or is refused under --record; text lines read UTF-8."""
import itertools
import os
import re
import sys
import tempfile
import unittest

from PIL import Image

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "common"))
from zvpy import zvtool, serve_commands  # noqa: E402

serve_commands()

USAGE = 64
# The engine's own starting brush: a faint one-pixel pen in black (a script starts with a
# new paper's pencil instead). Its ink lies under an alpha of a few levels.
FAINT = "brush mode=0 diameter=1 opacity=1 hardness=0 color=0x00000000\n"


class RecordedScripts(unittest.TestCase):
    def setUp(self):
        self.tmp = tempfile.TemporaryDirectory()
        self.d = self.tmp.name

    def tearDown(self):
        self.tmp.cleanup()

    def p(self, name):
        return os.path.join(self.d, name)

    def doc(self, text, record=True, check=True):
        with open(self.p("s.txt"), "wb") as f:
            f.write(text.encode() if isinstance(text, str) else text)
        args = ["doc", self.p("s.txt"), self.p("live.bmp")] + (["--record", self.p("r.ze6")] if record else [])
        return zvtool(*args, check=check)

    def picture(self, name):
        img = Image.open(self.p(name)).convert("RGB")
        img.load()
        return img

    def test_layer_fill_is_recorded_and_replays(self):
        self.doc("paper 48 32\nlayer-fill 0 FF0000 4 4 10 8\nlayer-add\n"
                 "layer-fill 1 0000FF 20 6 12 12\nundo\nredo\n")
        zvtool("replay", self.p("r.ze6"), self.p("replay.bmp"))
        live, replay = self.picture("live.bmp"), self.picture("replay.bmp")
        self.assertEqual(live.tobytes(), replay.tobytes())
        # The boxes cover [x, x + w) by [y, y + h), worked by hand.
        for (x, y), want in [((4, 4), (255, 0, 0)), ((13, 11), (255, 0, 0)), ((14, 11), (255, 255, 255)),
                             ((13, 12), (255, 255, 255)), ((20, 6), (0, 0, 255)), ((31, 17), (0, 0, 255)),
                             ((32, 17), (255, 255, 255))]:
            self.assertEqual(replay.getpixel((x, y)), want, (x, y))
        # Filling is an undo step: undone, the layer is blank again.
        self.doc("paper 48 32\nlayer-fill 0 FF0000 4 4 10 8\nundo\n", record=False)
        self.assertEqual(self.picture("live.bmp").getpixel((5, 5)), (255, 255, 255))

    def test_stroke_after_layer_fill_keeps_the_brush_colour(self):
        # The fill's colour is for that fill alone: a later stroke paints in the brush's,
        # as the same stroke does with no fill before it.
        head = "paper 64 32\nbrush mode=1 diameter=12 opacity=100 hardness=1 color=0xFF203060\n"
        stroke = "stroke 10 20 1 50 20 1 50 20 0\n"
        self.doc(head + stroke, record=False)
        alone = self.picture("live.bmp")
        self.doc(head + "layer-fill 0 80C020 2 2 6 6\n" + stroke)
        zvtool("replay", self.p("r.ze6"), self.p("replay.bmp"))
        live = self.picture("live.bmp")
        self.assertEqual(live.tobytes(), self.picture("replay.bmp").tobytes())
        self.assertEqual(live.getpixel((4, 4)), (0x80, 0xC0, 0x20))
        below = (0, 10, 64, 32)
        self.assertNotEqual(alone.getpixel((30, 20)), (255, 255, 255))
        self.assertEqual(live.crop(below).tobytes(), alone.crop(below).tobytes())

    def test_bucket_fill_replays_in_the_pen_colour_just_chosen(self):
        # The bucket paints in the pen's colour; the replay must fill with the same one,
        # not with the brush's colour from before the choice.
        self.doc("paper 160 120\npen-color 07f765\nfill 0 61 22 46\n")
        zvtool("replay", self.p("r.ze6"), self.p("replay.bmp"))
        live, replay = self.picture("live.bmp"), self.picture("replay.bmp")
        self.assertEqual(live.getpixel((61, 22)), (0x07, 0xF7, 0x65))
        self.assertEqual(live.tobytes(), replay.tobytes())

    def all_hashes(self, script):
        """Every `hash` line of the script live, and the last one replayed."""
        _, out, _ = self.doc(script)
        live = [ln for ln in out.decode().splitlines() if ln.startswith("hash ")]
        _, out, _ = zvtool("replay", self.p("r.ze6"), self.p("replay.bmp"))
        return live, [ln for ln in out.decode().splitlines() if ln.startswith("hash ")][-1]

    def test_a_stroke_paints_the_colour_last_chosen_whatever_filled_the_layer(self):
        # A new paper's pencil (hard, six pixels wide, full opacity) in the colour chosen
        # last, by a pen-color line or a brush line's colour: the stroke's middle is that
        # colour over any fill, live as replayed.
        stroke = "stroke " + " ".join("%d 60 1" % x for x in range(20, 140, 10)) + " 140 60 0\n"
        fills = {"nothing": "", "an ellipse": "fill-ellipse 1 image 20 20 120 100\n",
                 "a gradient": "gradient 1 9 49 84 104\n", "the bucket": "fill 1 5 5 10\n"}
        colours = {"pen-color 3080c0\n": (0x30, 0x80, 0xC0),
                   "pen-color 3080c0\nbrush color=0xff20a040\n": (0x20, 0xA0, 0x40),
                   "brush color=0xff20a040\npen-color 3080c0\n": (0x30, 0x80, 0xC0)}
        for fill_name, fill in fills.items():
            for choice, want in colours.items():
                name = fill_name + ", " + choice.replace("\n", "; ")
                live, replayed = self.all_hashes("paper 160 120\nlayer-add\n" + fill + choice + "hash\n" +
                                                 stroke + "hash\n")
                self.assertNotEqual(live[0], live[1], name)
                self.assertEqual(live[1], replayed, name)
                self.assertEqual(self.picture("live.bmp").getpixel((80, 60)), want, name)
                self.assertEqual(self.picture("replay.bmp").getpixel((80, 60)), want, name)

    def test_classic_pen_strokes_replay_and_undo_in_every_mode(self):
        # The second paint level's pen in each of its nine modes, over an ellipse's edges
        # for the blurs, the eraser and the rub pen to work on, in a grey that darkens and
        # lightens; a brush line then paints with the sixth generation again.
        head = "paper 96 64\nfill-ellipse 0 image 20 10 70 50\npen-color 808080\nhash\n"
        pen = " width=8 min=30 opacity=0.8 size=1 trans=1 effect=60 env=40 speed=3\n"
        strokes = ("stroke 6 20 0.3 30 28 0.6 60 36 0.9 90 44 0.5 90 44 0\nhash\n"
                   "brush diameter=5\nstroke 6 50 1 40 30 1 90 10 0\nhash\n")
        for mode in range(9):
            live, replayed = self.all_hashes(head + "pen2 mode=%d" % mode + pen + strokes)
            # At this level the blur through the picture (mode 4) puts no dab of its own.
            self.assertEqual(len(set(live)), 2 if mode == 4 else 3, mode)
            self.assertEqual(live[-1], replayed, mode)
            self.assertEqual(self.picture("live.bmp").tobytes(), self.picture("replay.bmp").tobytes(), mode)
            _, out, _ = self.doc(head + "pen2 mode=%d" % mode + pen + strokes + "undo\nundo\nhash\n", record=False)
            self.assertEqual([ln for ln in out.decode().splitlines() if ln.startswith("hash ")][-1], live[0], mode)

    def test_pasted_layers_replay_and_reopen_to_the_live_document(self):
        # A layer whose transparent pixels carry a colour (red under alpha 0), with a green
        # square or nothing visible in it, pasted as another document's layer in a few
        # blend modes (each clears a layer to a colour of its own): live, replayed and
        # saved then opened, the document is the same.
        for mode in (0, 1, 2, 9):
            for visible in ("layer-fill 1 00FF00 10 8 6 5\n", ""):
                name = "mode %d, %s" % (mode, "a square" if visible else "nothing visible")
                _, out, _ = self.doc("paper 48 32\npaste 40 30 00FF0000\n" + visible + "mode 1 %d\nhash\n" % mode +
                                     "drop-layers 1\nhash\nreopen\n")
                live = [ln for ln in out.decode().splitlines() if ln.startswith("hash ")]
                self.assertNotIn(b"refused", out, name)
                self.assertNotEqual(live[0], live[1], name)
                self.assertIn(b"reopen same", out, name)
                _, rep, _ = zvtool("replay", self.p("r.ze6"), self.p("replay.bmp"))
                self.assertEqual([ln for ln in rep.decode().splitlines() if ln.startswith("hash ")][-1], live[1],
                                 name)

    def hashes(self, script):
        """The document's hash live (from the script's last `hash` line) and replayed."""
        _, out, _ = self.doc(script)
        live = [ln for ln in out.decode().splitlines() if ln.startswith("hash ")][-1]
        _, out, _ = zvtool("replay", self.p("r.ze6"), self.p("replay.bmp"))
        replayed = [ln for ln in out.decode().splitlines() if ln.startswith("hash ")][-1]
        return live, replayed

    def test_strokes_replay_to_the_same_document(self):
        # Each case was found with the engine's own starting brush, the faint pen, and keeps
        # it: the pen paints another colour. Over a gradient the pen's colour moved a few
        # pixels by one level; on a new layer it lay under an alpha of 1, which the merged
        # picture never shows.
        cases = {
            "over existing paint": "paper 160 120\ngradient 0 9 49 84 104\npen-color 50adaa\n"
                                   "stroke 31 65 0.28 32 55 0.67 28 54 0.73 58 73 0.74 25 23 0.30 89 91 0.66\nhash\n",
            "on a new layer": "paper 160 120\nlayer-add\npen-color 56a5ef\n"
                              "stroke 113 47 0.37 74 118 0.71 158 49 0.41 23 34 0.88 7 33 0.64\nhash\n",
            "colour changed between strokes": "paper 96 64\nlayer-add\nbrush diameter=6 opacity=40\n"
                                              "pen-color c02040\nstroke 10 10 0.5 80 50 0.9 40 60 0.2\n"
                                              "pen-color 2040c0\nstroke 10 50 0.7 80 10 0.3\nundo\n"
                                              "stroke 5 30 0.4 90 30 0.8\nhash\n",
            # The first dabs of the second stroke lie off the paper: they must not take the
            # box of the undone stroke's last dab, which the replay never painted.
            "after an undone stroke": "paper 160 120\nstroke -5 98 0.51 36 72 0.35 131 127 0.15 53 67 0.8 "
                                      "168 103 0 12 88 0 145 28 0.59 48 54 0.65 144 116 0.18 96 -8 0.9 "
                                      "32 39 0.27 23 104 0.87\nundo\nstroke -4 122 0.45 161 -5 0.05 161 97 0.36\n"
                                      "hash\n",
            # A pencil's ink goes through the selection's soft edge, live as replayed: here
            # the edge of a selection turned with its layer, or turned by itself.
            "through a turned selection": "paper 160 120\nselect-all 0\n"
                                          "transform layer 0 t.txt mode 5 rotate -67 apply\n"
                                          "brush mode=0 diameter=29.63 opacity=58.8 hardness=0.25\n"
                                          "stroke 13 43 0.56 73 97 1.00 155 -8 0.07 128 52 0.90 104 71 0\nhash\n",
            "through a selection turned alone": "paper 160 120\nselect-rect 0 148 60 0 56 add\n"
                                                "transform selection 0 t.txt mode 5 rotate 30 apply\n"
                                                "brush mode=0 diameter=29.63 opacity=58.8 hardness=0.25\n"
                                                "stroke 13 43 0.56 73 97 1.00 155 -8 0.07 128 52 0.90 104 71 0\n"
                                                "hash\n",
            # The paint mixes in the colours around its first dab, some of them past the
            # edge of the smaller layer it paints on: the flow must hold there what the
            # layer reads, not what the layer loaded before it left.
            "mixing colours by a smaller layer's edge": "paper 160 120\nlayer-add-at 1 94 108 3 104\n"
                                                        "gradient 1 143 51 65 118\nlayer-move 1 0\n"
                                                        "brush mode=1 diameter=3.11 opacity=18.7 hardness=0.92 "
                                                        "space=35.1 colorMixIntensity=0.31 color=0xff0a0b33\n"
                                                        "stroke 177 35 0.75 117 9 0.52 90 81 0.66 2 62 0.11 "
                                                        "150 127 0.10 117 6 0.88 29 0 0\nhash\n",
            # A move or a turn grows the layer, and its undo gives the size back: the
            # paint mixes colours up to the edge of the working copy, which must be the
            # layer's again, as in the replay that never grew it.
            "after an undone move": "paper 160 120\nmove 0 3 3\nundo\n"
                                    "brush mode=1 diameter=26 opacity=78.6 colorMixIntensity=0.78\n"
                                    "stroke 110 78 0.46 155 37 0.47 179 -20 0\nhash\n",
            "after an undone turn": "paper 160 120\nlayerrotate 0 33\nundo\n"
                                    "brush mode=1 diameter=26 opacity=78.6 colorMixIntensity=0.78\n"
                                    "stroke 110 78 0.46 155 37 0.47 179 -20 0\nhash\n",
        }
        for name, script in cases.items():
            script = script.replace("\n", "\n" + FAINT, 1)
            live, replayed = self.hashes(script)
            self.assertEqual(live, replayed, name)
            self.assertEqual(self.picture("live.bmp").tobytes(), self.picture("replay.bmp").tobytes(), name)

    def test_a_redone_stroke_in_a_tone_leaves_the_tone_stored_once(self):
        # The stroke stores the tone's image; undone and redone, those bytes are back, and
        # the filter's status must name the tone rather than store it again, which the
        # replay refuses.
        live, replayed = self.hashes("paper 160 120\ntone 31\nstroke 83 20 0.28\nundo\nredo\n"
                                     "filter rotate-180\nhash\n")
        self.assertEqual(live, replayed)

    def test_flips_and_turns_undone_or_done_twice_give_the_document_back(self):
        # The fingerprint covers every reduced level, the pixels past the picture's edge
        # included: a flip undone, two flips, a quarter turn undone or turned back leave
        # them as they were, live and replayed, on papers the level blocks do not divide.
        heads = {"a layer painted in part": "paper 160 120\nlayer-add\nlayer-fill 1 336699 130 50 20 60\n",
                 "a smaller layer of one colour": "paper 150 100\nlayer-add-at 1 33 45 0 255\n"
                                                  "fill-all 1 ff00ff\nfill-all 0 80ff0000\n"}
        steps = ["layer 1 fliptb\nundo", "layer 1 fliplr\nlayer 1 fliplr", "layer 0 rot180\nundo",
                 "canvas rotr\nundo", "canvas rotr\ncanvas rotl", "canvas fliptb\ncanvas fliptb",
                 "move 1 5 7\nundo"]
        for name, head in heads.items():
            for step in steps:
                with self.subTest(head=name, step=step):
                    _, out, _ = self.doc(head + "hash\n" + step + "\nhash\n")
                    # A command on layer 0 makes it the active one, which a recording ending
                    # in an undo cannot name: the layers are compared without it.
                    before, after = re.findall(rb"^content (\w+)", out, re.M)[-2:]
                    self.assertEqual(after, before)
                    _, rep, _ = zvtool("replay", self.p("r.ze6"), self.p("replay.bmp"))
                    self.assertEqual(re.findall(rb"^content (\w+)", rep, re.M)[-1], after)

    def test_a_canvas_command_after_a_quarter_turn_undoes_to_the_turned_document(self):
        # A reduced level spans whole blocks, past the picture's edge; a turn that reverses
        # a side the blocks do not divide (the height turning right, the width turning
        # left) must leave the levels where the picture is, or the flip after it, which
        # builds them again, is undone to other levels than the turn left.
        turns = [(96, 48, "rotr"), (160, 80, "rotr"), (48, 96, "rotl"), (64, 64, "rotr")]
        for (w, h, turn), cmd in itertools.product(turns, ["fliplr", "fliptb", "rot180", "nega"]):
            with self.subTest(paper=(w, h), turn=turn, cmd=cmd):
                live, replayed = self.all_hashes(
                    "paper %d %d\nlayer-fill 0 ff0000 5 5 20 10\nhash\ncanvas %s\nhash\ncanvas %s\nhash\n"
                    "undo\nhash\nredo\nhash\nundo\nundo\nhash\nredo\nredo\nhash\n" % (w, h, turn, cmd))
                start, turned, done, undone, redone, bottom, top = live
                self.assertEqual(undone, turned)
                self.assertEqual(redone, done)
                self.assertEqual(bottom, start)
                self.assertEqual(top, done)
                self.assertEqual(replayed, done)

    def test_an_eraser_follows_the_layers_transparency_lock_as_the_stroke_starts(self):
        # The pen takes the lock from the layer when its stroke starts, as the replay's pen
        # does: a lock that an undo gave back no longer holds the eraser, and a lock set
        # before the pen's first stroke holds it.
        pen = "pen2 mode=3 width=21.9 effect=76 speed=0 spacing=0.49 trans=1\n"
        stroke = "stroke 103 20 0.07 106 140 0.09 159 101 0.07\n"
        cases = {"lock undone": (pen + "layers-protect 1 0\nundo\nhash\n" + stroke, True),
                 "lock before the pen": ("layers-protect 1 0\n" + pen + "hash\n" + stroke, False)}
        for name, (body, erases) in cases.items():
            with self.subTest(name):
                live, replayed = self.all_hashes("paper 160 120\n" + body + "hash\n")
                self.assertEqual(replayed, live[-1])
                self.assertEqual(live[-1] != live[0], erases)

    def test_a_quarter_turn_undone_gives_text_and_set_entries_their_own_size_back(self):
        # The older canvas resize leaves a text layer's and a set's own (empty) images as
        # large as the old and the new paper together; a turn and its undo (a turn back)
        # must give them that size again, as a replay that never turned them has it, or a
        # later resize, which reads that size, ends elsewhere.
        for turn in ("rotl", "rotr"):
            with self.subTest(turn=turn):
                live, replayed = self.all_hashes(
                    "paper 160 120\ntext-new 1 139 15 45 70ace2 gAA\nset 0 3\nresize 137 123 5\nhash\n"
                    "canvas %s\nhash\nundo\nhash\nredo\nhash\nundo\nresize 150 100 1\nhash\n" % turn)
                before, turned, undone, redone, after = live
                self.assertEqual(undone, before)
                self.assertEqual(redone, turned)
                self.assertEqual(replayed, after)

    def test_a_canvas_resize_sizes_a_sets_layers_alike_live_and_replayed(self):
        # The live command builds new layers; the replay, which keeps no undo, resizes in
        # place: a set's own (empty) images must come out the same size either way.
        for place in range(9):
            with self.subTest(place=place):
                _, out, _ = self.doc("paper 160 120\nlayer-add\nlayer-fill 1 336699 130 50 20 60\n"
                                     "set 1 11\nset 0 3\nresize 139 146 %d\nhash\n" % place)
                live = re.findall(rb"^hash (\w+)", out, re.M)[-1]
                _, rep, _ = zvtool("replay", self.p("r.ze6"), self.p("replay.bmp"))
                self.assertEqual(re.findall(rb"^hash (\w+)", rep, re.M)[-1], live)

    def test_a_canvas_resize_or_resolution_change_after_a_text_layer_is_turned_replays_and_undoes(self):
        # The pen paints into the text layer's own image, so the turn fits that image with
        # the paper's origin 33 rows down. The copy the change makes for undo gives the
        # text layer a new empty image with the origin at its own; in place (as replayed)
        # it kept the turned origin, and the document moved under the painter's feet.
        head = "paper 157 103\nhash\ntext-new 1 117 37 9 919751 Ab73\nstroke 10 71 1 103 33 1 14 83 0\n"
        changes = ["resize 174 110 4", "resize 140 90 8", "resize 200 60 0"]
        changes += ["resolution 120 90 " + k for k in ("old", "hq", "hq2", "hq3", "hq3text")]
        for turn in ("layerrotate 1 81", "layerrotate 1 81 2", "layerrotate 1 160"):
            for change in changes:
                with self.subTest(turn=turn, change=change):
                    live, replayed = self.all_hashes(head + turn + "\nhash\n%s\nhash\n"
                                                     "undo\nhash\nredo\nhash\n" % change)
                    self.assertEqual(replayed, live[2])
                    self.assertEqual(live[3], live[1])
                    self.assertEqual(live[4], live[2])
                    last = lambda out: [ln for ln in out.decode().splitlines() if ln.startswith("hash ")][-1]
                    _, out, _ = self.doc(head + turn + "\n%s\n" % change + "undo\n" * 4 + "hash\n",
                                         record=False)
                    self.assertEqual(last(out), live[0])

    def test_deleting_the_layer_under_a_set_leaves_the_same_entry_active_on_replay(self):
        # Deleting index 1 leaves the set's begin entry there, which the list corrects to
        # the set's end entry. The replay sets the recorded target before it deletes, so a
        # target written after the removal started the replay's delete one entry too high.
        for under in ("layer-add-at 0 160 120 3 255", "text-new 0 20 30 9 919751 Ab"):
            with self.subTest(under=under):
                head = "paper 160 120\nset 0 10\n%s\nlayer-add 8\nhash\n" % under
                live, replayed = self.all_hashes(head + "layer-delete 1\nhash\n")
                self.assertEqual(replayed, live[1])
                # Undone, the delete gives the document back; the same lines with a delete
                # undone in between end where the lines without it do.
                _, out, _ = self.doc(head + "layer-delete 1\nundo\nhash\n", record=False)
                self.assertEqual(out.decode().splitlines().count(live[0]), 2)
                _, out, _ = self.doc(head.replace("layer-add 8", "layer-delete 0\nundo\nlayer-add 8")
                                     + "layer-delete 1\nhash\n", record=False)
                self.assertEqual([ln for ln in out.decode().splitlines() if ln.startswith("hash ")][-1],
                                 live[1])

    def test_a_redone_delete_leaves_the_entry_active_that_the_delete_did(self):
        # The undo makes the restored layer active; the redo must start from the entry that
        # was active when the delete ran, or the list's correction after the removal lands on
        # another entry than the command's own (and than the replay's, which never undoes).
        heads = {
            "a layer under the active one": ("layer-add\nlayer-add\n", "layer-delete 0"),
            "the active layer": ("layer-add\nlayer-add\n", "layer-delete 2"),
            "a group head under the active one": ("layer-add\nlayer-add\nlayer-add\ngroup 2 in\n",
                                                  "layer-delete-panel 1"),
            "a group head, dissolved": ("layer-add\nlayer-add\nlayer-add\ngroup 2 in\n", "group-dissolve 1"),
        }
        for name, (head, delete) in heads.items():
            with self.subTest(name=name):
                live, replayed = self.all_hashes("paper 160 120\n%s%s\nhash\nundo\nredo\nhash\n" % (head, delete))
                self.assertEqual(live[1], live[0])
                self.assertEqual(replayed, live[1])

    def test_a_set_whose_mode_changed_keeps_no_trace_of_it_through_a_canvas_resize(self):
        # A set entry's own image holds only its mode's neutral colour. With undo the resize
        # builds new entries in the current mode; the replay resizes in place, where an
        # entry that kept its size still held the mode the set was made with.
        for mode, resize in (("mode 0 0", "resize 145 109 6"), ("mode 1 0", "resize 160 120 4"),
                             ("mode 0 2", "resize 200 150 0"), ("mode 2 5", "crop 5 5 100 90")):
            with self.subTest(mode=mode, resize=resize):
                live, replayed = self.all_hashes("paper 160 120\nset 0 1\n%s\n%s\nhash\n" % (mode, resize))
                self.assertEqual(replayed, live[-1])

    def test_every_fractional_filter_key_replays_at_its_bounds(self):
        # A fractional value is recorded as a float: a bound such as 0.01 comes back as
        # 0.00999999978, which the replay must take as the bound the line was accepted at.
        keys = [ln.split() for ln in zvtool("filter", "--keys")[1].decode().splitlines() if ln.strip()]
        keys = [(f, k, float(lo), float(hi)) for f, k, _, lo, hi, frac in keys if frac == "1"]
        self.assertTrue(keys)
        for end in ("lowest", "highest"):
            with self.subTest(end=end):
                lines = ["filter %s %s=%r" % (f, k, lo if end == "lowest" else hi) for f, k, lo, hi in keys]
                live, replayed = self.all_hashes("paper 40 30\ngradient 0 0 0 39 29\n%s\nhash\n" % "\n".join(lines))
                self.assertEqual(replayed, live[-1])

    def test_the_older_group_commands_take_a_set_only_whole(self):
        # A set's begin entry may join an older group, but a group command that took it
        # without its end (or the end without it) left an unpaired entry that the next
        # command on several layers crashed on. Such a command is refused, live and replayed;
        # one that takes the whole set goes ahead.
        head = "paper 64 48\nlayer-add\nset 2 3\ngroup 2 in\nlayer-name 1 A\nhash\n"
        cases = [(head, "group-delete 1 2", "refused"),
                 (head, "group-bind 1 2", "refused"),
                 (head, "group-move 1 2 0", "refused"),
                 ("paper 64 48\nset 1 3\nhash\n", "group-delete 0 2", "refused"),
                 ("paper 64 48\nlayer-add\nset 1 3\nhash\n", "group-delete 1 3", "ok")]
        for script, line, verdict in cases:
            with self.subTest(line=line, script=script):
                live, replayed = self.all_hashes(script + line + "\nhash\nlayers-duplicate 0 1 2 3\nhash\n")
                _, out, _ = self.doc(script + line + "\n", record=False)
                self.assertIn(": %s %s" % (line, verdict), out.decode())
                self.assertEqual(live[0] == live[1], verdict == "refused")
                self.assertEqual(replayed, live[-1])

    def test_a_refused_move_of_several_layers_leaves_the_active_entry(self):
        # The move takes the rows out and puts them back when the set pairs would part; the
        # current entry must come back too, or the next command acts on another layer live
        # than in the replay, where the refused move is not there.
        script = ("paper 120 80\nlayer-add\nset-around 0 22 0 1\nlayer-name 3 S\nhash\n"
                  "layers-insert 5 3\nhash\nfilter negative\nhash\n")
        live, replayed = self.all_hashes(script)
        self.assertEqual(live[1], live[0])
        self.assertEqual(replayed, live[2])

    def test_refused_lines_leave_the_document_as_it_was(self):
        # A resolution change that would round a one-pixel layer to nothing resampled the
        # entries below it before it gave up; layers pasted with half a set left an unpaired
        # entry that the next command on several rows crashed on. Both are refused whole.
        small = "paper 64 48\nlayer-add\nlayer-add-at 1 1 1 3 255\nfill-all 1 ff0000\ngradient 0 0 0 63 47\nhash\n"
        sets = "paper 64 48\nlayer-add\nlayer-add\nset-around 1 22 1\nhash\n"
        cases = [(small, "resolution 31 29 %s" % k) for k in ("old", "hq", "hq2", "hq3", "hq3text")]
        cases += [(sets, "drop-layers 3"), (sets, "drop-layers 1"), (sets, "drop-layers 1 2 3")]
        for head, line in cases:
            with self.subTest(line=line):
                live, replayed = self.all_hashes(head + line + "\nhash\nlayers-duplicate 0 1 2 3 4\nhash\n")
                _, out, _ = self.doc(head + line + "\n", record=False)
                self.assertIn(": %s refused" % line, out.decode())
                self.assertEqual(live[1], live[0])
                self.assertEqual(replayed, live[-1])
        # The whole set, from its end down to its begin, is pasted.
        live, replayed = self.all_hashes(sets + "drop-layers 3 2 1\nhash\n")
        self.assertNotEqual(live[1], live[0])
        self.assertEqual(replayed, live[1])

    def test_a_classic_pen_never_given_a_width_paints_alike_live_and_replayed(self):
        # The pen's width starts inside its range: at 0 it painted nothing live but was
        # recorded, and the replay's pen, given that width through its setter, painted 0.1.
        live, replayed = self.all_hashes("paper 40 30\nlayer-add\ngradient 1 0 0 39 29\nhash\npen2 min=100\n"
                                         "stroke 5 5 1 20 15 0.5 35 25 1 36 26 0\nhash\n")
        self.assertNotEqual(live[1], live[0])
        self.assertEqual(replayed, live[1])

    def test_a_fill_after_a_layer_inserted_below_the_flow_reads_its_own_layer(self):
        # The pasted text layer is loaded for painting at index 1; a new text layer at 0
        # moves the raster layer to 1. A fill of layer 1 then took the text layer's pixels
        # as layer 1's unless something had loaded another layer in between (here a stroke
        # the text layer refuses), so the same fill ended two ways, live and replayed.
        head = "paper 160 120\ntext-paste 137 8 42 d60254 43 4gg gg4\ntext-new 0 92 90 28 8405d1 W0A4\n"
        tail = "fill-ellipse 1 image 166 106 101 59\nhash\n"
        plain, replayed = self.all_hashes(head + tail)
        self.assertEqual(replayed, plain[-1])
        refused, replayed = self.all_hashes(head + "stroke 17 52 0.32 122 60 0.32\n" + tail)
        self.assertEqual(refused[-1], plain[-1])
        self.assertEqual(replayed, plain[-1])

    def replays(self):
        """Replays the last recording: its picture equals the live one; returns that picture."""
        zvtool("replay", self.p("r.ze6"), self.p("replay.bmp"))
        live = self.picture("live.bmp")
        self.assertEqual(live.tobytes(), self.picture("replay.bmp").tobytes())
        return live

    def test_filter_lines_start_from_the_initial_values_and_are_undone_like_the_menus(self):
        # Grey 150 is below a threshold of 200 and above the initial 128: the bare line
        # after one with a key must not take that key over.
        grey = "paper 24 16\nfill-all 0 969696\n"
        for script, want in [(grey + "filter threshold threshold=200\n", (0, 0, 0)),
                             (grey + "filter threshold threshold=200\nundo\nfilter threshold\n", (255, 255, 255)),
                             (grey + "filter negative\n", (105, 105, 105)),
                             (grey + "filter negative\nundo\n", (150, 150, 150)),
                             (grey + "filter custom matrix=" + ",".join(["0"] * 12 + ["1"] + ["0"] * 12) +
                              " scale=2 offset=0\n", (75, 75, 75))]:
            with self.subTest(script=script):
                self.doc(script)
                self.assertEqual(self.replays().getpixel((12, 8)), want)
        for bad in ["filter nothing", "filter threshold level=3", "filter threshold threshold=300",
                    "filter threshold 200", "filter custom matrix=1,2", "filter"]:
            with self.subTest(bad=bad):
                rc, _, err = self.doc("paper 8 8\n" + bad + "\n", check=False)
                self.assertEqual(rc, USAGE, err)

    def test_filter_reads_the_layer_it_writes_after_a_command_on_another_layer(self):
        # Each command names layer 0 while the new, empty layer 1 is the active one; the
        # filter on layer 1 must leave it empty, live and replayed alike.
        before = ["fill-ellipse 0 image 10 10 80 80", "gradient 0 9 49 84 104", "select-rect 0 0 0 160 120 new",
                  "select-all 0", "wand 0 5 5 new 10", "layer 0 fliplr", "layer 0 rot180", "layerrotate 0 30",
                  "move 0 7 3", "fill-all 0 336699"]
        filters = ["chromatic-aberration", "hsl hue=90 saturation=50", "wave"]
        for cmd in before:
            head = "paper 160 120\nfill-ellipse 0 image 20 20 120 90\nlayer-add\n" + cmd + "\n"
            self.doc(head, record=False)
            without = self.picture("live.bmp").tobytes()
            for f in filters:
                with self.subTest(cmd=cmd, filter=f):
                    self.doc(head + "filter " + f + "\n")
                    self.assertEqual(self.replays().tobytes(), without)

    def test_undone_filter_gives_back_the_layers_reduced_levels(self):
        # The fingerprint covers every reduced level: undone, a filter must leave them as
        # the replay (which never sees the undone step) has them, on a layer whose size
        # halves to odd levels too, and when a command on another layer made the flow
        # image load the layer again before the undone filter.
        for script in ["filter negative\nfilter negative\nundo",
                       "layer-add\nfilter negative\nmove 0 -5 -23\nfilter negative\nundo",
                       "layer-add\nfilter negative\nlayer-fill 0 ff0000 0 0 10 10\nfilter negative\nundo",
                       "filter sharpen\nfilter convolve-oldest\nundo",
                       "layerrotate 0 25 2\nfilter negative\nundo",
                       "transform layer 0 t.txt mode 5 drag 116 60 29 59 move -10 30 apply\nfilter plasma\nundo",
                       # The stroke leaves clear pixels of another colour than the reduced
                       # levels hold: only the kept levels give back what was there.
                       "brush mode=1 diameter=10.12 opacity=6.3 hardness=0.07 saturationJitter=18\nlayer-add 4\n"
                       "stroke 112 110 0.90 89 128 0.64 130 85 0\nfilter wave nx=3 ax=14 ay=1 phase=2.489\nundo"]:
            with self.subTest(script=script):
                _, out, _ = self.doc("paper 160 120\n" + script + "\nhash\n")
                _, rep, _ = zvtool("replay", self.p("r.ze6"), self.p("replay.bmp"))
                live = re.findall(rb"^hash (\w+)", out, re.M)[-1]
                self.assertEqual(re.findall(rb"^hash (\w+)", rep, re.M)[-1], live)

    def test_a_selection_leaves_the_edited_layer_mask_to_the_next_stroke(self):
        # While the layer mask is edited the flow's alpha holds it; a selection drawn (or
        # refused, which records nothing) used it as scratch, and the stroke after it wrote
        # the cleared scratch back over the mask in its box, hiding the layer there.
        head = "paper 64 48\nfill-all 0 336699\nmask 0 alpha\n"
        stroke = "brush mode=0 diameter=4 opacity=100 hardness=1\nstroke 10 10 1 50 40 1 50 40 0\nhash\n"
        for sel in ["select-rect 0 0 0 64 48 new", "select-rect 0 63 97 -8 124 and", "select-ellipse 0 5 5 60 44 new"]:
            with self.subTest(sel=sel):
                live, replayed = self.hashes(head + sel + "\n" + stroke)
                self.assertEqual(live, replayed)
                picture = self.replays()
                for xy in [(45, 15), (12, 38), (2, 2)]:
                    self.assertEqual(picture.getpixel(xy), (0x33, 0x66, 0x99), xy)

    def test_a_stroke_after_a_free_rotation_dropped_the_edited_mask_paints_the_layer(self):
        # Making a mask turns mask editing on; a free rotation rebuilds the layer without its
        # mask, and editing follows the layer back to its pixels (left on the gone mask, a
        # stroke had nowhere to go: the classic pen lost the whole undo history, later every
        # stroke was refused without a word). Whatever the pen, the stroke paints the layer,
        # each step undoes, and the replay agrees.
        head = "paper 160 120\nfill-all 0 808080\nhash\nmask 0 alpha\nlayerrotate 0 85\n"
        stroke = "stroke 69 125 1 10 56 1 137 62 1 174 70 1 118 117 1 118 117 0\n"
        pens = {"classic": "pen2 mode=7 width=16.3 effect=80\n", "classic pen": "pen2 mode=0 width=8\n",
                "brush": "brush mode=0 diameter=12\n"}
        for name, pen in pens.items():
            with self.subTest(pen=name):
                live, replayed = self.all_hashes(head + "hash\n" + pen + "pen-color 20a040\n" + stroke +
                                                 "hash\nundo\nhash\nundo\nundo\nhash\n")
                self.assertNotEqual(live[2], live[1])
                self.assertEqual(live[3], live[1])
                self.assertEqual(live[4], live[0])
                self.assertEqual(replayed, live[4])
                _, out, _ = self.doc(head + pen + "pen-color 20a040\n" + stroke + "undo\nundo\nredo\nredo\nhash\n",
                                     record=False)
                self.assertEqual(re.findall(r"^hash (\w+)", out.decode(), re.M)[-1], live[2].split()[1])

    def test_a_rub_stroke_at_the_edge_smudges_alike_after_an_undone_command(self):
        # A rub stroke near the paper's edge drags in what the flow holds past the layer.
        # An undone command gives the layer back its pixels in other blocks than a replay
        # holds them in; what the flow holds past the layer must not follow the blocks
        # (it did: the live stroke left the grey as it was, the replay smudged it).
        base = "paper 160 120\nfill-all 0 808080\n"
        rub = "pen2 mode=6 width=23.7\nstroke 150 110 1 100 60 1 5 5 1 5 5 0\nhash\n"
        _, out, _ = self.doc(base + "hash\n" + rub, record=False)
        grey, alone = re.findall(r"^hash \w+", out.decode(), re.M)
        self.assertNotEqual(alone, grey)
        for pre in ["layer-add\nundo\n", "transform layer 0 %s mode 5 move -11 -18 apply\nundo\n" % self.p("t.txt")]:
            with self.subTest(pre=pre):
                live, replayed = self.all_hashes(base + pre + rub)
                self.assertEqual(live[-1], alone)
                self.assertEqual(replayed, alone)

    def test_an_undone_rub_stroke_past_the_layer_leaves_nothing_for_the_next_to_read(self):
        # The working copy holds whole blocks: a stroke's dabs past the layer's edge (the
        # bottom rows of a 120-row paper) painted there and stayed, the undo gave back only
        # the layer, and the next rub stroke smudged that paint in (68 pixels of alpha 248
        # live against 247 replayed). Undone, the stroke is as if never made.
        head = "paper 160 120\npen2 mode=6 width=18.1 size=0 env=33 trans=0\n"
        first = "stroke 15 118 0.04 78 98 0.02\nundo\n"
        rub = "stroke 23 80 1.00 43 128 1.00 -9 136 1.00 90 41 1.00 80 90 1.00 58 95 1.00 155 135 0\nhash\n"
        _, out, _ = self.doc(head + rub, record=False)
        alone = re.findall(r"^hash \w+", out.decode(), re.M)[-1]
        live, replayed = self.hashes(head + first + rub)
        self.assertEqual(live, alone)
        self.assertEqual(replayed, alone)

    def test_a_colour_stroke_on_the_edited_mask_leaves_the_layer_to_what_reads_it_next(self):
        # While a mask is edited the classic pen's colour modes change nothing the document
        # keeps (only the pen mode reaches the mask), but their dabs went into the layer's
        # working copy and stayed there: a filter after them read that paint, the replay
        # all of it, the live run what an undo had not loaded again.
        tail = "stroke 5 5 1 6 6 0\nundo\nfilter chromatic-aberration\nhash\n"
        head = "paper 96 64\nlayer-add\nfill-all 1 336699\nmask 1 hide\n"
        _, out, _ = self.doc(head + tail, record=False)
        untouched = [ln for ln in out.decode().splitlines() if ln.startswith("hash ")][-1]
        for mode in (1, 3, 5, 8):  # watercolour, erase, airbrush, lighten
            with self.subTest(mode=mode):
                pen = "pen2 mode=%d width=12\nstroke 10 10 1 80 50 1 80 50 0\n" % mode
                live, replayed = self.hashes(head + pen + tail)
                self.assertEqual(live, untouched)
                self.assertEqual(replayed, untouched)
        # Found at random: the floor filter builds its texture from the working copy.
        live, replayed = self.hashes(
            "paper 160 120\npen-color 69c88a\nlayer-add\n"
            "stroke 154 51 0.84 147 55 0.84 5 1 0.84 136 -12 0.84 77 127 0\nmask 1 hide\n"
            "pen2 mode=8 width=16.9 env=42 spacing=0.85 effect=10 speed=6 trans=0\n"
            "stroke 74 0 0.84 72 115 0.43 -15 60 0\n"
            "stroke 104 84 0.44 172 91 0.88 134 121 0.39 118 116 0.97 128 101 0.07 56 9 0.81\nundo\n"
            "filter floor eye-height=131.684 heading=2.324 pitch=0.510 opacity=70 far-colour=822771198 "
            "transparent=1 infinite=1\nhash\n")
        self.assertEqual(live, replayed)

    def test_erasing_on_the_edited_mask_leaves_nothing_for_a_blur_to_read(self):
        # Found at random: the erasing pen on a mask made from the layer's alpha changes
        # nothing, yet its dabs stayed in the working copy, so the blur after it smeared
        # them into the layer; a refused wand line before the blur made the live run load
        # the layer again while the replay still blurred the dabs.
        head = "paper 160 120\nmask 0 alpha\nhash\npen2 mode=3 width=20.8\nstroke -10 85 0.94 147 53 0.28 18 1 0\n"
        for between in ("", "wand 0 68 80 and 14\n"):
            with self.subTest(between=between):
                live, replayed = self.all_hashes(head + between + "filter motion-blur angle=105 variant=1\nhash\n")
                self.assertEqual(live[-1], live[0])
                self.assertEqual(replayed, live[0])

    def test_a_new_plain_mask_lies_over_the_paper_after_a_mask_was_taken_off(self):
        # The turned layer is taller than the paper, so a mask made from its alpha lies at
        # its own origin; undone or deleted, it left that position to the next plain mask,
        # which a replay (or a layer that never had the first mask) places at the paper's.
        plain = "paper 160 120\nlayer 0 rot90r\nmask 0 %s\nhash\n"
        for off in ("undo", "mask-delete 0"):
            for kind in ("reveal", "hide"):
                with self.subTest(off=off, kind=kind):
                    alone, _ = self.hashes(plain % kind)
                    live, replayed = self.hashes("paper 160 120\nlayer 0 rot90r\nmask 0 alpha\n%s\n"
                                                 "mask 0 %s\nhash\n" % (off, kind))
                    self.assertEqual(live, alone)
                    self.assertEqual(replayed, alone)

    def test_an_undo_makes_the_undone_commands_layer_active_and_the_next_stroke_names_it(self):
        # Undoing a command on another layer makes that layer active; the recording loses
        # the undone event, and the next recorded command names the layer it works on.
        live, replayed = self.hashes("paper 160 120\nlayer-add\nlayer 0 fliplr\nundo\n"
                                     "stroke 10 10 0.8 100 100 0.9 120 20 0\nhash\n")
        self.assertEqual(live, replayed)
        # Found at random: the undo makes a set's row active, which takes no stroke. The line
        # is refused and records nothing, so the recording cannot name that row.
        _, out, _ = self.doc("paper 160 120\nset 0 15\nlayer-add-at 4 173 29 10 235\nlayer 1 rot180\nundo\n"
                             "stroke 82 52 0.77 -20 73 0.86 133 52 0.55 65 -5 0.10\nhash\n")
        self.assertIn("6: stroke 82 52 0.77 -20 73 0.86 133 52 0.55 65 -5 0.10 refused", out.decode())
        _, rep, _ = zvtool("replay", self.p("r.ze6"), self.p("replay.bmp"))
        self.assertEqual(re.findall(rb"^content (\w+)", rep, re.M)[-1], re.findall(rb"^content (\w+)", out, re.M)[-1])

    def test_a_sets_own_images_take_no_paint(self):
        # A set's two entries hold no picture: every command that would paint or rebuild the
        # pixels of a set row refuses, live as replayed, so a canvas resize after it keeps
        # nothing of theirs either way. The set's mask is painted as any mask.
        head = "paper 160 120\nset 0 21\nhash\n"
        paints = ["stroke 29 113 0.50 3 92 0.50 77 70 0.50 22 14 0.50 -13 40 0", "fill-all 0 03676c",
                  "fill-all 1 03676c", "gradient 1 0 9 49 84", "fill 0 10 10 30", "fill-ellipse 1 image 10 10 80 80",
                  "fill-polygon 0 image 10 10 80 10 40 70", "layerrotate 1 30", "layerrotate 0 30 2",
                  "layerzoom 1 50 50", "layerzoom 0 50 50 2"]
        for line in paints:
            with self.subTest(line=line):
                live, replayed = self.all_hashes(head + line + "\nhash\nresize 101 84 3\nhash\nundo\nhash\n")
                # Refused, and nothing recorded.
                _, out, _ = self.doc(head + line + "\n")
                self.assertIn("undo 1 redo 0 events 3", out.decode().split("\n4: ")[1])
                self.assertIn("4: %s refused" % line, out.decode())
                self.assertEqual(live[1], live[0])
                self.assertEqual(replayed, live[3])
                self.assertEqual(live[3], live[0])
        live, replayed = self.all_hashes(head + "mask 1 hide\nhash\n" + paints[0] + "\nhash\nresize 101 84 3\nhash\n")
        self.assertNotEqual(live[2], live[1])
        self.assertEqual(replayed, live[3])

    def test_a_classic_stroke_on_the_edited_mask_is_undone(self):
        # With the mask still there the classic pen paints on it, and undo takes back the
        # stroke alone.
        script = ("paper 96 64\nfill-all 0 336699\nmask 0 hide\nhash\npen2 mode=0 width=8\n"
                  "stroke 10 10 1 80 50 1 80 50 0\nhash\nundo\nhash\n")
        live, replayed = self.all_hashes(script)
        self.assertNotEqual(live[1], live[0])
        self.assertEqual(live[2], live[0])
        self.assertEqual(replayed, live[2])

    def test_a_merge_after_a_canvas_resize_replays_to_the_same_document(self):
        # The erased corner keeps its colour under alpha 0. Live, the resize builds a new
        # list for undo; replayed, it resizes in place and shrank the layer into one-colour
        # blocks, which the merge's copy skips where it lays the same pixels committed: the
        # merged layer held another colour under the clear pixels, and the layer-9 merge
        # read it. A resize from every anchor, then the merge.
        for place in range(9):
            with self.subTest(place=place):
                live, replayed = self.hashes("paper 160 120\nfill-all 0 46a1e1\nfill 0 21 35 34 erase\n"
                                             "resize 164 80 %d\nlayer-add 9\n"
                                             "gradient 1 119 33 168 35 0 0 0 1\nmerge-down 1\nhash\n" % place)
                self.assertEqual(live, replayed)

    def test_a_resolution_change_treats_a_layer_mask_alike_live_and_replayed(self):
        # Live, a resolution change builds new lists for undo (the first form's copy has no
        # masks, the second's scales them); replayed, it resamples in place and kept the
        # hiding mask unscaled, so the red layer stayed hidden in the replay only.
        for kind in ("old", "hq", "hq2", ""):
            with self.subTest(kind=kind):
                live, replayed = self.hashes("paper 160 120\nfill-all 0 ff0000\nmask 0 hide\n"
                                             "resolution 100 80 %s\nhash\n" % kind)
                self.assertEqual(live, replayed)

    def test_a_merge_after_a_second_form_resolution_change_replays_undoes_and_merges_nothing(self):
        # The copy made for undo scaled straight into its new layer, whose edge blocks held
        # the exclusion mode's neutral black past the image; with the scaled clear white
        # inside, those blocks stayed committed, where the change made in place gives them
        # back as one colour. The merge skips a clear one-colour block but lays committed
        # clear pixels, which took the grey below from 80 to 7e past the old paper's edge,
        # live only. Merging that empty layer changes nothing: the document is the one the
        # same lines make on a paper of the new size from the start.
        tail = "layer-add 9\n%sopacity 0 241\nfill-all 0 808080\nmerge-down 1\nhash\n"
        for size in ("158 155", "100 80"):
            with self.subTest(size=size):
                script = "paper 128 96\nhash\n" + tail % ("resolution %s hq2\n" % size)
                live, replayed = self.all_hashes(script)
                self.assertEqual(replayed, live[-1])
                last = lambda out: [ln for ln in out.decode().splitlines() if ln.startswith("hash ")][-1]
                _, out, _ = self.doc(script + "undo\n" * 5 + "hash\n", record=False)
                self.assertEqual(last(out), live[0])
                _, out, _ = self.doc("paper %s\n" % size + tail % "", record=False)
                self.assertEqual(last(out), live[-1])

    def test_a_merge_after_an_undone_resolution_change_is_the_merge_without_it(self):
        # The resampler committed every block it read of the old layers, which undo gives
        # back: the empty exclusion layer came back as stored clear pixels, which the merge
        # lays on (rounding the grey below through alpha 0, 86 to 85 on the paper) where
        # it passes over a clear one-colour block. The replay has no such command; the
        # document is the one the same lines make without the change and its undo.
        head = "paper 128 96\nhash\nlayer-add 9\nopacity 0 241\nfill-all 0 808080\n"
        tail = "merge-down 1\nhash\n"
        last = lambda out: [ln for ln in out.decode().splitlines() if ln.startswith("hash ")][-1]
        _, out, _ = self.doc(head + tail, record=False)
        without = last(out)
        for kind in ("hq", "hq2", "hq3", "hq3text", "old"):
            with self.subTest(kind=kind):
                script = head + "resolution 158 155 %s\nundo\n" % kind + tail
                live, replayed = self.all_hashes(script)
                self.assertEqual(live[-1], without)
                self.assertEqual(replayed, without)
                _, out, _ = self.doc(script + "undo\n" * 4 + "hash\n", record=False)
                self.assertEqual(last(out), live[0])

    def test_a_resolution_change_leaves_a_sets_entries_as_live_and_replayed(self):
        # A set's entries hold no picture. Live, the copy made for undo gives them new clear
        # images of the new size; in place they were cut to it and kept their old levels.
        for kind in ("old", "hq", "hq2", ""):
            with self.subTest(kind=kind):
                live, replayed = self.hashes("paper 160 120\nfill-all 0 3366aa\nset 0 5\n"
                                             "resolution 63 131 %s\nhash\n" % kind)
                self.assertEqual(live, replayed)

    def test_a_text_layer_stays_in_place_after_a_resolution_change(self):
        # The copy made for undo scales where the text is drawn; in place only its box was
        # scaled, and the next redraw (a negation) put the letters at the old place.
        # The later forms lay the text out again at the new size, the copy as in place; the
        # fingerprint compares the text itself (its characters, sizes, anchor and box).
        for kind in ("old", "hq", "hq2", "", "hq3", "hq3text"):
            for size in ("80 60", "250 190"):
                with self.subTest(kind=kind, size=size):
                    live, replayed = self.hashes("paper 160 120\ntext-new 1 54 11 12 c8543a Ab\\n40\n"
                                                 "resolution %s %s\ncanvas nega\nhash\n" % (size, kind))
                    self.assertEqual(live, replayed)
                    with open(self.p("live.bmp"), "rb") as a, open(self.p("replay.bmp"), "rb") as b:
                        self.assertEqual(a.read(), b.read())

    def test_a_stroke_after_a_sets_mask_moved_paints_the_moved_mask(self):
        # A set's two entries share one mask. Moved through the entry that is not the
        # active one, the mask being edited was not loaded again, and the next stroke
        # painted the mask as it was before the move, over whatever an earlier command
        # (the refused stroke, the undone fill) had left in the working copy: live and
        # replayed ended with other masks.
        cases = {
            "after a refused stroke": "paper 120 90\nhash\nset 0 3\nset-around 0 14 0\n"
                                      "layer-fill 4 15cdc9 33 2 50 58\nstroke 62 26 0.36 116 97 0.32\n"
                                      "mask 3 hide\nmask-move 2 -26 -18\n"
                                      "stroke 62 64 0.51 11 80 0.67 63 88 0.52 99 2 0.24\nhash\n",
            "after an undone fill": "paper 120 90\nhash\nset-around 0 11 0\nmask 0 hide\nselect-all 0\n"
                                    "fill 0 22 0 19\nundo\nmask-move 0 -21 -26\n"
                                    "stroke 102 102 0.95 122 61 0.50 105 63 0.60 -1 60 0.89\nhash\n",
        }
        for name, script in cases.items():
            with self.subTest(name):
                _, out, _ = self.doc(script)
                _, rep, _ = zvtool("replay", self.p("r.ze6"), self.p("replay.bmp"))
                for kind in (rb"hash", rb"content"):
                    line = rb"^" + kind + rb" (\w+)"
                    self.assertEqual(re.findall(line, rep, re.M)[-1], re.findall(line, out, re.M)[-1])
                self.assertEqual(self.picture("live.bmp").tobytes(), self.picture("replay.bmp").tobytes())

    def test_a_stroke_on_the_pixels_of_a_masked_layer_paints_as_without_the_mask(self):
        # While a layer's pixels are edited the working copy's alpha is the stroke's
        # coverage. A mask made in a replay (which leaves mask editing off) or moved while
        # the pixels are edited was loaded there all the same, and the next stroke painted
        # its whole box in the pen's colour: the replay after a turn undone or a switch
        # back to the pixels, the live run after a mask move. A revealing mask shows the
        # layer whole, so the picture is the one the same lines make without the mask.
        stroke = "pen2 mode=0 width=30\nstroke 10 10 1 100 80 1 100 80 0\nhash\n"
        for between, unmasked in [("canvas rotr\nundo\n", ""), ("layer-active 1\n", ""),
                                  ("layer-active 1\nmask-move 1 3 3\n", ""),
                                  ("select-rect 1 20 20 90 70 new\ncanvas rotl\nundo\n",
                                   "select-rect 1 20 20 90 70 new\n")]:
            with self.subTest(between=between):
                self.doc("paper 128 96\nlayer-add\n" + unmasked + stroke, record=False)
                plain = self.picture("live.bmp").tobytes()
                script = "paper 128 96\nhash\nlayer-add\nmask 1 reveal\n" + between + stroke
                live, replayed = self.all_hashes(script)
                self.assertEqual(replayed, live[-1])
                self.assertTrue(self.picture("live.bmp").tobytes() == plain, "live")
                self.assertTrue(self.picture("replay.bmp").tobytes() == plain, "replayed")
                _, out, _ = self.doc(script + "undo\n" * 8 + "hash\n", record=False)
                self.assertEqual(re.findall(r"^hash \w+", out.decode(), re.M)[-1], live[0])

    def test_a_text_layers_own_image_takes_no_stroke(self):
        # A text layer's pixels are its text images; a stroke on it painted its own image,
        # which shows nowhere, and which a turn undone, an undone command before the stroke
        # or a wand's selection left otherwise live than replayed. The stroke is refused,
        # records nothing, and every later hash (undone ones too) agrees with the replay.
        stroke = "stroke 68 58 1 82 126 1 20 21 1 40 -8 0"
        cases = [
            ("text-new 1 131 12 44 03496a 4440b\n", "canvas rotr\nundo\n"),
            ("text-new 0 95 110 36 e54a97 bAbb\nlayer-add\nundo\n", ""),
            ("text-new 0 137 116 23 e8e193 0WAA4\nlayer 0 rot180\nundo\n", "canvas rotl\n"),
            ("text-new 0 54 -2 46 8e805d 0gWg4\\nQyy\nwand 0 61 55 and 176\n", "undo\n"),
        ]
        for head, tail in cases:
            with self.subTest(head=head):
                script = "paper 160 120\n" + head + "hash\n" + stroke + "\nhash\n" + tail + "hash\n"
                live, replayed = self.all_hashes(script)
                _, out, _ = self.doc(script)
                self.assertRegex(out.decode(), r"\d+: %s refused" % stroke)
                self.assertEqual(live[1], live[0])
                self.assertEqual(replayed, live[2])
                # Without the stroke the script comes to the same document.
                without, _ = self.all_hashes(script.replace(stroke + "\n", ""))
                self.assertEqual(without[-1], live[2])
        # A text layer's mask, edited, takes the stroke as any mask.
        live, replayed = self.all_hashes("paper 160 120\ntext-new 1 20 20 44 03496a Ab\nmask 1 hide\nhash\n"
                                         + stroke + "\nhash\n")
        self.assertNotEqual(live[1], live[0])
        self.assertEqual(replayed, live[1])

    def test_a_stroke_on_a_moved_text_layers_mask_paints_under_the_pen(self):
        # The mask moves with its text; the stroke that follows reveals the text where the
        # pen goes, as on a text put there to begin with, live as replayed. The refused
        # stroke first leaves the flow holding the layer, so that only the move could
        # bring its copy of the mask up to date.
        head = "paper 160 120\nbrush mode=0 diameter=40 opacity=100 hardness=1\n"
        tail = "stroke 10 10 1 20 20 0\nmask 1 hide\n%s" \
               "stroke 45 40 1 95 40 1 95 65 1 45 65 1 45 40 0\nhash\n"
        self.doc(head + "text-new 1 37 77 48 ff0000 W\n" + tail % "", record=False)
        placed = self.picture("live.bmp")
        live, replayed = self.hashes(head + "text-new 1 67 97 48 ff0000 W\n" + tail % "text-move 1 -30 -20\n")
        self.assertEqual(live, replayed)
        moved = self.picture("live.bmp")
        self.assertEqual(moved.tobytes(), self.picture("replay.bmp").tobytes())
        self.assertEqual(moved.tobytes(), placed.tobytes())
        self.assertNotEqual(moved.getextrema(), ((255, 255), (255, 255), (255, 255)))

    def test_a_text_layers_own_image_takes_no_fill_paste_or_turn(self):
        # The fills, the gradient, a paste into the layer and the free turns and scalings
        # reached only a text layer's own image, which shows nowhere; what they left there
        # hung on the flow (an undone text layer redone kept it, a turn undone cleared it)
        # otherwise live than replayed. Each is refused and records nothing.
        head = "paper 160 120\ntext-new 0 138 40 26 728a24 bAg\nundo\nredo\nhash\n"
        for cmd in ["fill-ellipse 0 mask 53 135 2 32", "fill-ellipse 0 image 10 10 150 110",
                    "fill-polygon 0 image 5 5 150 20 80 110", "fill-polygon 0 mask 5 5 150 20 80 110",
                    "fill-all 0 ff0000", "fill 0 60 50 10", "gradient 0 10 10 100 100",
                    "paste-into 0 40 30 ff0000", "paste-into 0 40 30 ff0000 old",
                    "layerrotate 0 33", "layerrotate 0 33 2", "layerzoom 0 80 200", "layerzoom 0 80 200 2",
                    "fill1 0 5 5", "fill1 0 5 5 erase"]:
            with self.subTest(cmd=cmd):
                script = head + cmd + "\nhash\ncanvas rotr\nundo\nhash\n"
                live, replayed = self.all_hashes(script)
                _, out, _ = self.doc(script)
                self.assertRegex(out.decode(), r"\d+: %s refused" % re.escape(cmd))
                self.assertEqual(len(set(live)), 1, live)
                self.assertEqual(replayed, live[0])
        # On a text layer's mask the fills still work, as on any mask.
        live, replayed = self.all_hashes("paper 160 120\ntext-new 1 20 20 44 03496a Ab\nmask 1 hide\nhash\n"
                                         "fill-ellipse 1 mask 10 10 150 110\nhash\nundo\nhash\n")
        self.assertNotEqual(live[1], live[0])
        self.assertEqual(live[2], live[0])
        self.assertEqual(replayed, live[2])

    def test_an_invert_after_an_older_resolution_change_leaves_the_text_in_place(self):
        # The older resolution changes keep a text layer's letters and images as they are
        # and move its box; its place, scaled apart, drifted from where the images hold the
        # text, and an invert (which lays the text out again) shifted it, so its undo (an
        # invert again) did not give the document back. Live, replayed and undone agree.
        for form in ["old", "hq"]:
            for op in ["nega", "visnega"]:
                with self.subTest(form=form, op=op):
                    script = ("paper 160 120\ntext-new 1 20 20 30 b656dd AbW\nresolution 216 87 %s\nhash\n"
                              "canvas %s\nundo\nhash\ncanvas %s\ncanvas %s\nhash\n" % (form, op, op, op))
                    live, replayed = self.all_hashes(script)
                    self.assertEqual(len(set(live)), 1, live)
                    self.assertEqual(replayed, live[0])
        # One invert moves no letter: black letters on the white layer below come out as
        # the picture's complement, pixel for pixel (up to rounding of the edges).
        base = "paper 160 120\ntext-new 1 20 20 30 000000 AbW\nresolution 216 87 old\n"
        self.doc(base, record=False)
        before = self.picture("live.bmp")
        self.doc(base + "canvas nega\n", record=False)
        after = self.picture("live.bmp")
        self.assertIn((0, 0, 0), before.getdata())
        worst = max(abs(255 - a - b) for p, q in zip(before.getdata(), after.getdata()) for a, b in zip(p, q))
        self.assertLessEqual(worst, 1)

    def test_entries_without_a_picture_stay_neutral_through_turns_sizes_and_undo(self):
        # A set's entries and a text layer's own image hold no picture. A turn rebuilt a
        # set's images white where the set made them in its mode's grey, so the turn undone
        # (a turn back) left white where the replay kept grey; a pasted text layer's image
        # takes the header's colour (black here), which the in-place resize, resolution
        # change and turn spread while the copies made for undo are neutral white.
        paste = "text-paste 63 92 36 85e38b 213 0g\n"
        for head, tail in [("set 0 19\n", "canvas rotl\nundo\n"), (paste, "resolution 152 138 hq\n"),
                           (paste, "resize 185 90 0\n"), (paste, "canvas rotl\nundo\n")]:
            with self.subTest(head=head, tail=tail):
                _, out, _ = self.doc("paper 160 120\n" + head + tail + "hash\n")
                live = re.findall(r"^content \w+", out.decode(), re.M)[-1]
                _, out, _ = zvtool("replay", self.p("r.ze6"), self.p("replay.bmp"))
                self.assertEqual(re.findall(r"^content \w+", out.decode(), re.M)[-1], live)

    def test_a_canvas_resize_sizes_a_text_layer_alike_live_and_replayed(self):
        # The older resize form the driver records gives a text layer the union of its
        # image and the new paper in the copy made for undo; in place it took the paper.
        for size in ("185 90 0", "140 120 0", "100 80 4", "60 50 8"):
            with self.subTest(size=size):
                live, replayed = self.hashes("paper 160 120\ntext-new 1 54 11 12 c8543a Ab40\n"
                                             "resize %s\nhash\n" % size)
                self.assertEqual(live, replayed)

    def test_a_fixed_clock_makes_two_runs_write_the_same_recording(self):
        # The recording stores the date and time it began, and each sixth-generation stroke
        # its jitter seed, drawn at random by a new paper.
        script = ("paper 96 64\nbrush mode=0 diameter=9 sprayJitter=0.5 angleJitter=40\n"
                  "stroke 10 10 0.8 80 50 0.6 40 20 0\nhash\n")
        with open(self.p("s.txt"), "w") as f:
            f.write(script)
        runs = []
        for _ in range(2):
            _, out, _ = zvtool("doc", self.p("s.txt"), self.p("live.bmp"), "--record", self.p("r.ze6"), "--fixed-clock")
            with open(self.p("r.ze6"), "rb") as f:
                runs.append(f.read())
        self.assertEqual(runs[0], runs[1])
        _, rep, _ = zvtool("replay", self.p("r.ze6"), self.p("replay.bmp"))
        self.assertEqual(re.findall(rb"^hash (\w+)", rep, re.M)[-1], re.findall(rb"^hash (\w+)", out, re.M)[-1])

    def test_unrecorded_line_is_refused_only_when_recording(self):
        script = "paper 32 32\nrulers-initial 0\n"
        rc, _, err = self.doc(script, check=False)
        self.assertEqual(rc, USAGE)
        self.assertIn(b"not recorded", err)
        self.assertFalse(os.path.exists(self.p("r.ze6")))
        self.doc(script, record=False)

    def test_text_is_utf8(self):
        def ink(text):
            self.doc("paper 96 64\ntext-new 1 10 40 32 000000 %s\n" % text)
            img = self.picture("live.bmp")
            xs = [x for y in range(img.height) for x in range(img.width) if img.getpixel((x, y))[0] < 128]
            ys = [y for y in range(img.height) for x in range(img.width) if img.getpixel((x, y))[0] < 128]
            zvtool("replay", self.p("r.ze6"), self.p("replay.bmp"))
            self.assertEqual(img.tobytes(), self.picture("replay.bmp").tobytes(), text)
            return max(xs) - min(xs), min(ys)

        e_width, e_top = ink("e")
        acute_width, acute_top = ink("\u00e9")
        # One glyph as wide as e with its accent above, not the two glyphs of the bytes.
        self.assertLessEqual(abs(acute_width - e_width), 2)
        self.assertLess(acute_top, e_top - 2)
        rc, _, err = self.doc(b"paper 32 32\ntext-new 1 4 20 12 000000 a\xc3(b\n", check=False)
        self.assertEqual(rc, USAGE)
        self.assertIn(b"UTF-8", err)


if __name__ == "__main__":
    unittest.main()

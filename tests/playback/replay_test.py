"""Record -> replay identity: a scripted session through the document's commands
(`zvtool doc ... --record`), saved as .ze6, played into a fresh document (`zvtool
replay`) gives the same merged picture byte for byte, the same layer list and the same
document fingerprint, paced (one stroke point per step) or not. The heads each session
recorded are read back with `zvtool events dump`, so the table is checked to reach
every command the sessions are meant to cover."""
import os
import sys
import tempfile
import unittest

from PIL import Image

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "common"))
from zvpy import CORPUS, SANITIZED, zvtool, serve_commands  # noqa: E402

serve_commands()

BRUSH_PAINT = "brush mode=1 diameter=11 opacity=100 hardness=1 color=0xFF2040C0"
BRUSH_PENCIL = "brush mode=0 diameter=5 opacity=80 color=0xFF00A000"
BRUSH_JITTER = "brush mode=1 diameter=14 opacity=100 diameterJitter=40 opacityJitter=30 sprayJitter=6 color=0xFF803000"

# name: (script lines, heads the session must record)
SESSIONS = {
    "strokes": (
        ["paper 128 96", BRUSH_PAINT, "stroke 10 10 1 40 30 0.8 80 20 0.6 100 70 0",
         BRUSH_PENCIL, "stroke 20 80 1 60 60 1 90 85 0.5 95 88 0",
         BRUSH_JITTER, "stroke 5 50 0.5 30 40 1 60 50 1 90 30 0.7 120 60 0.2"],
        {(2, 8), (2, 254), (82, 0), (18, 5), (18, 4), (2, 255)}),
    "layer": (
        ["paper 96 80", BRUSH_PAINT, "stroke 5 5 1 50 40 1 90 70 0",
         "opacity 0 180", "layer 0 fliplr", "layer 0 fliptb", "layer 0 rot180", "layer 0 nega",
         "layer 0 rot90r", "layer 0 rot90l", "layerrotate 0 30", "layerrotate 0 -15 2",
         "layerzoom 0 70 50", "layerzoom 0 90 60 2", "clear 0", BRUSH_PENCIL, "stroke 10 60 1 80 10 1 85 12 0"],
        {(4, 17), (4, 32), (4, 33), (4, 34), (4, 35), (4, 36), (4, 37), (4, 38), (4, 40), (4, 39), (4, 41),
         (4, 2)}),
    "canvas": (
        ["paper 100 70", BRUSH_PAINT, "stroke 5 5 1 60 40 1 95 65 0",
         "canvas fliplr", "canvas fliptb", "canvas rot180", "canvas nega",
         "canvas visfliplr", "canvas visfliptb", "canvas visrot180", "canvas visnega",
         "canvas rotr", "canvas rotl", "papercolor 336699"],
        {(2, 32), (2, 33), (2, 34), (2, 35), (2, 16), (2, 17), (2, 18), (2, 19), (2, 4), (2, 5), (2, 1)}),
    "size": (
        ["paper 100 80", BRUSH_PAINT, "stroke 5 5 1 50 40 1 95 75 0",
         "resize 120 90 4", "resolution 60 45 hq2", "resolution 90 70 hq", "resolution 50 40 old",
         "resolution 64 48 hq3", "resolution 80 60 hq3text",
         "crop 5 5 30 20", BRUSH_PENCIL, "stroke 0 0 1 30 20 1 31 21 0"],
        {(2, 37), (2, 12), (2, 38), (2, 39), (2, 9), (2, 3), (2, 36)}),
    "layers": (
        ["paper 96 80", BRUSH_PAINT, "stroke 5 5 1 50 40 1 90 70 0",
         "layer-add", BRUSH_PENCIL, "stroke 10 60 1 80 10 1 85 12 0",
         "layer-add-at 1 96 80 4 200", "stroke 5 60 1 40 50 1 45 30 0",
         "layer-name 2 Ébauche", "layer-copy 2", "layer-move 3 0", "layer-delete 1",
         "merge-down 2", "layer-add 0", "stroke 70 5 1 40 40 1 20 70 0", "merge-visible 1 fill"],
        {(4, 0), (4, 26), (4, 3), (4, 4), (4, 1), (4, 5), (2, 13)}),
    "several": (
        ["paper 96 80", BRUSH_PAINT, "stroke 5 5 1 50 40 1 90 70 0",
         "layer-add", "stroke 10 10 1 30 70 1 90 60 0", "layer-add", "stroke 20 20 1 60 40 1 70 60 0",
         "layers-opacity 120 1 2", "layers-clip 1 2", "layers-clip 0 2", "layers-lock 1 1", "layers-protect 1 2",
         "layers-move 5 -3 1 2", "layers-mirror 1 2", "layers-flip 1", "layers-turn180 2",
         "layers-duplicate 1", "layers-insert 0 3", "layers-delete 2"],
        {(4, 116), (4, 118), (4, 120), (4, 117), (4, 128), (4, 144), (4, 146), (4, 149), (4, 115), (4, 112), (4, 114)}),
    "props": (
        ["paper 96 80", BRUSH_PAINT, "stroke 5 5 1 50 40 1 90 70 0",
         "layer-add", "stroke 5 60 1 40 50 1 45 30 0", "layer-add", "stroke 70 5 1 40 40 1 20 70 0",
         "mode 2 0", "opacity 1 128", "clip 2", "dither 1 1 120", "visible 1 0", "visible 1 1",
         "clip-release 1", "vis-only 2", "vis-all 2 1", "vis-flip 2", "vis-all 0 1",
         "link 1 2", "link-shift 1 4 5", "cut-outside 2", "clip 2", "clip-bind 1"],
        {(4, 16), (4, 17), (4, 52), (4, 21), (4, 18), (4, 54), (4, 86), (2, 27), (2, 24), (2, 26), (4, 64), (4, 142),
         (4, 66)}),
    "groups": (
        ["paper 96 80", BRUSH_PAINT, "stroke 5 5 1 50 40 1 90 70 0",
         "layer-add", "stroke 10 10 1 30 70 1 90 60 0", "layer-add", "stroke 20 20 1 60 40 1 70 60 0",
         "layer-add", "stroke 5 60 1 40 50 1 45 30 0",
         "group 2 in", "group-visible 1 2 0", "group-visible 1 2 1", "group-shift 1 2 3 4", "group-move 1 2 0",
         "group-dissolve 0", "group 2 in", "group-delete 1 2"],
        {(5, 0), (5, 16), (5, 9), (5, 11), (5, 8), (5, 13)}),
    "groupbind": (
        ["paper 96 80", BRUSH_PAINT, "stroke 5 5 1 50 40 1 90 70 0",
         "layer-add", "stroke 10 10 1 30 70 1 90 60 0", "layer-add", "stroke 20 20 1 60 40 1 70 60 0",
         "group 2 in", "group-bind 1 2"],
        {(5, 0), (5, 12)}),
    "sets": (
        ["paper 96 80", BRUSH_PAINT, "stroke 5 5 1 50 40 1 90 70 0",
         "layer-add", "stroke 10 10 1 30 70 1 90 60 0", "layer-add", "stroke 20 20 1 60 40 1 70 60 0",
         "set 2 3 Ensemble", "set-around 0 4 1", "set-around 0 3 1 2", "set-duplicate 3 1", "set-move 3 6",
         "set-delete 3", "set-merge 3"],
        {(7, 1), (7, 16), (7, 5), (7, 2), (7, 4), (7, 3)}),
    "masks": (
        ["paper 96 80", BRUSH_PAINT, "stroke 5 5 1 50 40 1 90 70 0",
         "layer-add", "stroke 20 20 1 60 40 1 70 60 0",
         "mask 1 reveal", "mask-move 1 4 3", "mask-link 1 0", "mask-enable 1 0", "mask-enable 1 1", "mask-delete 1",
         "mask 1 alpha", "mask-apply 1", "select-rect 0 10 10 40 30 new", "mask 0 hide", "mask-move 0 2 2 sel"],
        {(8, 1), (8, 16), (8, 6), (8, 7), (8, 4), (8, 3), (8, 5), (10, 16)}),
    "maskfills": (
        ["paper 96 80", BRUSH_PAINT, "stroke 5 5 1 50 40 1 90 70 0",
         "layer-add", "stroke 20 20 1 60 40 1 70 60 0", "mask 1 hide",
         "fill-ellipse 1 mask 10 8 50 40", "fill-polygon 1 mask 40 30 90 35 70 75 45 70",
         "fill-ellipse 1 image 60 5 90 30", "fill-polygon 1 image 5 50 30 45 20 78",
         "mask-enable 1 0", "mask-enable 1 1"],
        {(8, 1), (6, 17), (6, 18), (6, 10), (6, 11)}),
    "area": (
        ["paper 96 80", BRUSH_PAINT, "stroke 5 5 1 50 40 1 90 70 0",
         "layer-add", "stroke 10 10 1 30 70 1 90 60 0", "mask 1 reveal", "select-rect 0 10 10 60 50 new",
         "area-drag 5 3 -2 4", "area-drag copy 3 -6", BRUSH_PENCIL, "stroke 10 60 1 80 10 1 85 12 0"],
        {(4, 130)}),
    "select": (
        ["paper 96 80", BRUSH_PAINT, "stroke 5 5 1 50 40 1 90 70 0",
         "select-rect 0 10 10 60 50 new", "select-ellipse 0 30 20 90 70 add", "select-expand 0 2",
         "select-contract 0 1", "select-invert 0", "select-invert 0", "fill-all 0 FF123456",
         "select-delete 0", "select-all 0", "select-delete 0", "fill 0 3 3 30", "fill 0 70 10 20 erase",
         "wand 0 60 50 new 40", "select-delete 0",
         "paste 40 30 FF00FF00", "move 1 5 6", "select-rect 1 0 0 20 20 new", "move-with-selection 1 0 3 3"],
        {(10, 16), (10, 27), (10, 25), (10, 26), (10, 3), (6, 0), (6, 7), (6, 8), (10, 1), (10, 20), (6, 9),
         (12, 4), (4, 7), (4, 13)}),
    "gradient": (
        ["paper 96 80", BRUSH_PAINT, "stroke 5 5 1 50 40 1 90 70 0", "gradient 0 10 10 80 60",
         "select-rect 0 20 20 70 60 new", "gradient 0 48 40 70 40 1 0 1 3", "gradient 0 40 30 60 50 2 1 0 1"],
        {(6, 2)}),
    "tone": (
        ["paper 96 80", BRUSH_PAINT, "tone 40", "stroke 5 5 1 50 40 1 90 70 0", "tone 25",
         "stroke 10 70 1 60 20 1 90 10 0", "tone off", BRUSH_PENCIL, "stroke 20 20 1 70 60 0"],
        {(0, 12), (0, 36)}),
    "older": (
        ["paper 96 80", BRUSH_PAINT, "stroke 5 5 1 50 40 1 90 70 0",
         "layer-add", "stroke 10 10 1 30 70 1 90 60 0", "select-rect 0 10 10 60 50 new",
         "inflate1 0 0 grow", "inflate1 0 0 shrink", "split 1 0 0", "select-rect 0 20 15 70 60 new",
         "split 1 0 1 copy", "clear-selected 0", "clear-selected 1 alpha", "select-from-layer-old 1 0 1",
         "wand1 1 30 30 new", "wand1 0 50 50 add anti", "select-delete 0", "fill1 0 70 10",
         "fill1 1 20 60 erase", "paste-old 40 30 FF00FF00",
         "paste-into 0 20 20 FF0000FF old", "set-around 0 3 1", "select-from-set 2 0", "select-from-set 2 0 old"],
        {(10, 10), (10, 11), (10, 24), (6, 5), (4, 143), (10, 22), (13, 1), (13, 0), (13, 4), (12, 1), (12, 0),
         (10, 34)}),
    "older-extent": (
        ["paper 96 80", BRUSH_PAINT, "stroke 5 5 1 50 40 1 90 70 0", "layer-add",
         "stroke 10 10 1 30 70 1 90 60 0", "move 1 -5 -6", "fill1 1 40 40", "fill1 1 60 30 erase",
         "wand1 1 40 40 new", "select-delete 1", "move 1 7 8", "fill1 1 3 3 erase"],
        {(4, 7), (13, 2), (13, 5), (13, 3), (10, 1), (13, 4)}),
    "layer-props": (
        ["paper 96 80", BRUSH_PAINT, "stroke 5 5 1 50 40 1 90 70 0", "layer-add",
         "stroke 10 10 1 30 70 1 90 60 0", "layer-props 1 Dessus 140 2", "layer-props 1 Ailleurs 200 0 6 -4",
         "layer-add", "stroke 20 20 1 60 40 1 70 60 0", "link 1 2", "move-together 1 7 -3",
         "select-rect 2 10 10 40 30 new", "move-together 2 -6 5 sel",
         BRUSH_PENCIL, "stroke 10 60 1 80 10 1 85 12 0"],
        {(4, 160), (4, 64), (10, 16), (4, 73)}),
    "pastes": (
        ["paper 96 80", BRUSH_PAINT, "stroke 5 5 1 50 40 1 90 70 0",
         "paste-header 30 20 FF00FF00 6 4 180", "paste-header 20 10 FF0000FF 3 5 90 old",
         BRUSH_PENCIL, "stroke 10 60 1 80 10 1 85 12 0",
         "text-paste 10 30 14 FFC02040 200 Zv", "text-paste 30 60 12 FF2040C0 255 Up\\nlow"],
        {(12, 4), (12, 1), (4, 72)}),
    "rulers": (
        ["paper 96 80", "ruler-create parallel", "ruler-create circle", "ruler-create two", "ruler-duplicate 7",
         "ruler-move 0 8", "ruler-activate 2 1", "ruler-visible 3 0", "ruler-dens 1 120",
         "ruler-parallel-angle 7 700", "ruler-radiant-move 2 30 40", "ruler-remove 4", "ruler-create radiant"],
        {(14, 0), (14, 1), (14, 3), (14, 4), (14, 7), (14, 6), (14, 33), (14, 35), (14, 2)}),
    "drops": (
        ["paper 96 80", BRUSH_PAINT, "stroke 5 5 1 50 40 1 90 70 0", "layer-add", BRUSH_PENCIL,
         "stroke 10 60 1 80 10 1 85 12 0", "opacity 1 150", "drop-layers 0 1",
         "select-ellipse 1 20 15 70 60 new", "drop-mask 0", "fill-polygon 0 image 10 10 80 15 70 70"],
        {(4, 119), (13, 33)}),
    "textdrops": (
        ["paper 96 80", BRUSH_PAINT, "stroke 5 5 1 50 40 1 90 70 0", "text-new 1 10 30 14 FFC02040 Ab",
         "text-new 2 40 20 18 FF2040C0 Zv", "text-move 2 3 -2", "opacity 2 150", "drop-layers 2 1 0"],
        {(4, 119)}),
    "pencolour": (
        ["paper 96 80", BRUSH_PAINT, "pen-color 20C050", "fill-polygon 0 image 10 10 80 15 70 70",
         "fill-ellipse 0 image 5 40 50 75", "pen-color C03010", "fill-polygon 0 image 60 50 90 55 70 78"],
        {(6, 11), (6, 10)}),
    "rulerpaste": (
        ["paper 96 80", "ruler-activate 1 1", "ruler-paste 0", "ruler-paste 2", "ruler-paste 4",
         "ruler-dens 3 90", "ruler-paste 3", "ruler-parallel-angle 2 500"],
        {(14, 8), (14, 4), (14, 6), (14, 33)}),
    "text": (
        ["paper 96 80", BRUSH_PAINT, "stroke 5 5 1 50 40 1 90 70 0",
         "text-new 1 10 20 14 FFC02040 Zv", "text-move 1 4 -3", "text-edit 1 6 30 18 FF2040C0 Ab\\nc",
         "text-new 0 30 50 12 FF00A000 Lo", "text-rasterize 0", "text-select 1 20 45 16 FF000000 Sel",
         "fill-all 1 FF8040A0", "merge-down 2", "text-new 1 40 30 16 FF0000C0 Up", "merge-down 2"],
        {(4, 68), (4, 69), (4, 70), (4, 71), (4, 5)}),
    # Resolution changes of every generation keep text layers and set markers as they are.
    "size-kinds": (
        ["paper 128 96", BRUSH_PAINT, "stroke 5 5 1 50 40 1 90 70 0", "text-new 0 30 50 12 FF00A000 Lo",
         "set-around 0 3 1", "resolution 50 40 old", "resolution 90 70 hq", "resolution 60 45 hq2",
         "resolution 100 80 old"],
        {(2, 3), (2, 9), (2, 12)}),
}


def read(path):
    with open(path, "rb") as f:
        return f.read()


def tail_state(out):
    """The layer list and fingerprint printed last."""
    lines = out.decode().splitlines()
    h = [i for i, l in enumerate(lines) if l.startswith("hash ")][-1]
    layers = [l for l in lines[:h] if l.startswith("  ") and "[" in l and "type" in l]
    last = []
    for l in reversed(layers):  # the list printed right before the hash
        if last and "*" in last[-1] and not l.strip():
            break
        last.append(l)
    return lines[h], sorted(set(last))


def rulers(out):
    return [l for l in out.decode().splitlines() if l.startswith("ruler ")]


def heads(path):
    _, out, _ = zvtool("events", "dump", path)
    return [tuple(map(int, l.split()[:2])) for l in out.decode().splitlines() if l.strip()]


class RecordReplay(unittest.TestCase):
    def setUp(self):
        self.tmp = tempfile.TemporaryDirectory()
        self.dir = self.tmp.name

    def tearDown(self):
        self.tmp.cleanup()

    def p(self, name):
        return os.path.join(self.dir, name)

    def record(self, name, lines):
        """Runs the session on a new paper (with the default rulers every new paper gets);
        gives the last fingerprint and ruler list it printed."""
        script = self.p(name + ".txt")
        with open(script, "w") as f:
            f.write("\n".join(lines + ["ruler-list", "hash"]) + "\n")
        _, out, _ = zvtool("doc", script, self.p(name + ".bmp"), "--record", self.p(name + ".ze6"))
        self.assertNotIn(b"refused", out, name)
        hash_line = [l for l in out.decode().splitlines() if l.startswith("hash ")][-1]
        return hash_line, rulers(out)

    def test_every_session_replays_identically_paced_or_not(self):
        seen = set()
        for name, (lines, expect) in SESSIONS.items():
            with self.subTest(session=name):
                live_hash, live_rulers = self.record(name, lines)
                rec = self.p(name + ".ze6")
                got = set(heads(rec))
                seen |= got
                self.assertTrue(expect <= got, f"{name} lacks {expect - got}")
                for mode in ([], ["--paced"]):
                    _, out, _ = zvtool("replay", rec, self.p(name + "r.bmp"), *mode)
                    self.assertEqual(read(self.p(name + ".bmp")), read(self.p(name + "r.bmp")), (name, mode))
                    self.assertEqual(tail_state(out)[0], live_hash, (name, mode))
                    self.assertEqual(rulers(out), live_rulers, (name, mode))
        # Every command head the sessions recorded is one the player plays.
        commands = {h for h in seen if h[0] not in (0, 1, 17, 18)}
        self.assertEqual(commands, {h for _, (_, e) in SESSIONS.items() for h in e if h[0] not in (0, 1, 17, 18)})

    def test_fills_paint_with_the_pen_colour_not_the_brush_colour(self):
        # The brush line leaves the brush 0x2040C0; the pen alone is changed after it.
        self.record("pc", SESSIONS["pencolour"][0])
        zvtool("replay", self.p("pc.ze6"), self.p("pcr.bmp"))
        for bmp in ("pc.bmp", "pcr.bmp"):
            im = Image.open(self.p(bmp)).convert("RGB")
            self.assertEqual(im.getpixel((50, 25)), (0x20, 0xC0, 0x50), bmp)
            self.assertEqual(im.getpixel((25, 60)), (0x20, 0xC0, 0x50), bmp)
            self.assertEqual(im.getpixel((75, 60)), (0xC0, 0x30, 0x10), bmp)

    def test_pen_recording_replays_identically_and_twice_the_same(self):
        strokes, per = (1, 100) if SANITIZED else (5, 160)
        with open(os.path.join(CORPUS, "pen", "painting30sec.dat")) as f:
            samples = [l.split() for l in f if l.strip() and not l.startswith("#")]
        samples = [s for s in samples if float(s[3]) > 0]  # the pen on the paper
        lines = ["paper 256 200", BRUSH_JITTER]
        for k in range(strokes):
            part = samples[k * per:(k + 1) * per]
            pts = " ".join(f"{float(x) / 4:.2f} {float(y) / 4:.2f} {float(p):.3f}" for _, x, y, p in part)
            lines.append(f"stroke {pts} {float(part[-1][1]) / 4:.2f} {float(part[-1][2]) / 4:.2f} 0")
        self.record("pen", lines)
        zvtool("replay", self.p("pen.ze6"), self.p("r1.bmp"))
        zvtool("replay", self.p("pen.ze6"), self.p("r2.bmp"), "--paced")
        self.assertEqual(read(self.p("pen.bmp")), read(self.p("r1.bmp")))
        self.assertEqual(read(self.p("r1.bmp")), read(self.p("r2.bmp")))
        with Image.open(self.p("r1.bmp")) as im:  # PIL reads what was painted
            self.assertGreater(sum(1 for px in im.convert("RGB").getdata() if px != (255, 255, 255)), 1000)

    def test_a_painted_stroke_replays_identically_however_its_samples_end(self):
        # zvtool paint paints as the document window does: the pen leaves the paper with
        # a sample of pressure 0; samples of pressure 0 are ends, as the player takes them.
        cases = {
            "pen still down": "0 10 10 1\n10 50 40 1\n",
            "lifted": "0 10 10 1\n10 50 40 1\n20 50 40 0\n",
            "lifted midway": "0 10 10 1\n5 30 20 0\n10 50 40 1\n15 55 50 0.5\n",
            "tap": "0 30 30 0.8\n",
        }
        for name, text in cases.items():
            with self.subTest(name):
                src = self.p("s.txt")
                with open(src, "w") as f:
                    f.write(text)
                zvtool("paint", src, self.p("p.bmp"), "--size", "64", "64", "--record", self.p("p.ze6"))
                zvtool("replay", self.p("p.ze6"), self.p("r.bmp"))
                with Image.open(self.p("p.bmp")) as a, Image.open(self.p("r.bmp")) as b:
                    pa, pb = list(a.convert("RGB").getdata()), list(b.convert("RGB").getdata())
                self.assertGreater(sum(1 for px in pa if px != (255, 255, 255)), 20, name)
                self.assertEqual(sum(1 for x, y in zip(pa, pb) if x != y), 0, name)

    def test_stopping_midway_keeps_what_was_played_and_recording_goes_on(self):
        lines, _ = SESSIONS["layer"]
        self.record("s", lines)
        for steps in (2, 4, 9):
            with self.subTest(steps=steps):
                cut, cut_bmp = self.p(f"cut{steps}.ze6"), self.p(f"cut{steps}.bmp")
                _, out, _ = zvtool("replay", self.p("s.ze6"), cut_bmp, "--steps", steps, "--record", cut)
                _, again, _ = zvtool("replay", cut, self.p("again.bmp"), "--stats")
                self.assertEqual(read(cut_bmp), read(self.p("again.bmp")))
                self.assertEqual(tail_state(out)[0], tail_state(again)[0])
                h = heads(cut)
                self.assertEqual(h.count((2, 255)), 1)
                self.assertEqual(h[-1], (2, 255))

    def test_after_the_end_the_continued_recording_holds_one_end(self):
        self.record("e", SESSIONS["canvas"][0])
        zvtool("replay", self.p("e.ze6"), self.p("e1.bmp"), "--record", self.p("e2.ze6"))
        h = heads(self.p("e2.ze6"))
        self.assertEqual(h.count((2, 255)), 1)
        self.assertEqual(h[-1], (2, 255))
        self.assertEqual([x for x in h if x[0] not in (0, 1)], [x for x in heads(self.p("e.ze6")) if x[0] not in (0, 1)])

    def test_a_file_that_is_no_recording_does_not_start(self):
        bad = self.p("bad.ze6")
        with open(bad, "wb") as f:
            f.write(b"ZEVP" + bytes(60))
        code, _, err = zvtool("replay", bad, self.p("x.bmp"), check=False)
        self.assertEqual(code, 2, err)
        code, _, _ = zvtool("replay", self.p("missing.ze6"), self.p("x.bmp"), check=False)
        self.assertEqual(code, 2)


if __name__ == "__main__":
    unittest.main()

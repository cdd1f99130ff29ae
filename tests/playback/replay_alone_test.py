"""Each recorded command alone: a short document made by a few commands, then the one
command (or the state line and the command it takes effect in), run live with a recording
and replayed. The command must run, change the document (or its rulers), and replay to
the same merged picture, fingerprint and rulers. Within a long session a packet played as
another command can be hidden by what comes after it; alone it cannot. Every verb of
`zvtool doc` that records is in the table, so a new one comes with its case."""
import os
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "common"))
from zvpy import zvtool, serve_commands  # noqa: E402

serve_commands()

PAINT = "brush mode=1 diameter=9 opacity=100 hardness=1 color=0xFF2040C0"
PENCIL = "brush mode=0 diameter=5 opacity=80 color=0xFF00A000"
# Two painted layers, the upper one active.
BASE = ["paper 64 48", PAINT, "stroke 4 4 1 40 30 0.8 60 40 0", "layer-add", PENCIL,
        "stroke 6 40 1 50 10 1 60 22 0"]
FOUR = ["layer-add", "stroke 10 10 1 30 40 1 50 20 0", "layer-add", "stroke 40 5 1 20 30 1 5 44 0"]
SEL = ["select-rect 1 8 8 44 36 new"]
SET = ["set-around 0 3 1"]
TEXT = ["text-new 2 10 20 14 FFC02040 Zv"]
GROUP = FOUR + ["group 2 in"]
STROKE = "stroke 5 24 0.8 58 30 0.5 30 45 0"

# name: (lines after BASE, the command's lines)
CASES = {
    "transform layer": ([], ["transform layer 1 t.txt mode 5 rotate 20 apply"]),
    "transform layer nearest": ([], ["transform layer 1 t.txt mode 5 move 3 -4 flip h apply 0"]),
    "transform selection": (SEL, ["transform selection 1 t.txt mode 5 rotate -30 apply"]),
    "transform mask": (SEL, ["transform mask 1 t.txt mode 5 rotate 15 apply"]),
    "brush": ([], ["brush mode=1 diameter=14 opacity=60 diameterJitter=40 color=0xFF803000", STROKE]),
    "pen-color": ([], ["pen-color 20C050", "fill-polygon 1 image 10 10 60 15 50 40"]),
    "pen2": ([], ["pen2 mode=1 width=9 size=1 trans=1 effect=50 env=30 speed=2", STROKE]),
    "tone": ([PAINT], ["tone 40", STROKE]),
    "stroke": ([], [STROKE]),
    "stroke erase": (["brush mode=2 diameter=12 opacity=100"], [STROKE]),
    "clear": ([], ["clear 1"]),
    "opacity": ([], ["opacity 1 128"]),
    **{"layer " + k: ([], ["layer 1 " + k]) for k in ("fliplr", "fliptb", "rot180", "nega", "rot90r", "rot90l")},
    "layerrotate": ([], ["layerrotate 1 30"]),
    "layerrotate 2": ([], ["layerrotate 1 -15 2"]),
    "layerzoom": ([], ["layerzoom 1 50 40"]),
    "layerzoom 2": ([], ["layerzoom 1 70 50 2"]),
    **{"canvas " + k: ([], ["canvas " + k]) for k in ("fliplr", "fliptb", "rot180", "nega", "visfliplr",
                                                    "visfliptb", "visrot180", "visnega", "rotr", "rotl")},
    # The turns that take the rulers along, and the masks and selections too.
    **{"canvas " + k: (["mask 1 reveal"] + SEL, ["canvas " + k])
       for k in ("rotr-ruler", "rotl-ruler", "rotr-all", "rotl-all")},
    "resize": ([], ["resize 80 60 4"]),
    **{"resolution " + k: ([], ["resolution 50 40 " + k]) for k in ("old", "hq", "hq2")},
    "resolution": ([], ["resolution 90 70"]),
    "crop": ([], ["crop 5 5 30 20"]),
    "crop with a selection": (SEL, ["crop -6 4 50 30"]),
    "resize with a selection": (SEL, ["resize 50 70 8"]),
    **{"resolution with text " + k: (SEL + TEXT, ["resolution 90 30 " + k]) for k in ("hq3", "hq3text")},
    "papercolor": (["clear 0"], ["papercolor 336699"]),
    "group": (FOUR, ["group 2 in"]),
    "drop-layers": ([], ["drop-layers 0 1"]),
    "drop-mask": (["select-ellipse 1 20 15 60 40 new"], ["drop-mask 0"]),
    "fill-ellipse image": ([], ["fill-ellipse 1 image 10 8 50 40"]),
    "fill-ellipse mask": (["mask 1 hide"], ["fill-ellipse 1 mask 10 8 50 40"]),
    "fill-polygon image": ([], ["fill-polygon 1 image 5 5 60 10 30 44"]),
    "fill-polygon mask": (["mask 1 hide"], ["fill-polygon 1 mask 5 5 60 10 30 44"]),
    "filter negative": ([], ["filter negative"]),
    "filter wave": (SEL, ["filter wave"]),
    "filter gaussian-blur": ([], ["filter gaussian-blur radius=3"]),
    "clip": ([], ["clip 1"]),
    "clip-release": (["clip 1"], ["clip-release 1"]),
    "clip-bind": (FOUR + ["clip 2"], ["clip-bind 1"]),
    "clip-bind-old": (FOUR + ["clip 2"], ["clip-bind-old 1"]),
    "visible": ([], ["visible 1 0"]),
    "vis-only": ([], ["vis-only 1"]),
    "vis-all": (["visible 0 0"], ["vis-all 1 1"]),
    "vis-flip": ([], ["vis-flip 1"]),
    "dither": ([], ["dither 1 1 120"]),
    "mode": ([], ["mode 1 2"]),
    "group-visible": (GROUP, ["group-visible 1 2 0"]),
    "group-move": (GROUP, ["group-move 1 2 0"]),
    "group-dissolve": (GROUP, ["group-dissolve 0"]),
    "group-bind": (GROUP, ["group-bind 1 2"]),
    "group-delete": (GROUP, ["group-delete 1 2"]),
    "link": (FOUR, ["link 1 2"]),
    "group-shift": (GROUP, ["group-shift 1 2 3 4"]),
    "link-shift": (FOUR + ["link 1 2"], ["link-shift 1 4 5"]),
    **{"mask " + k: ([], ["mask 1 " + k]) for k in ("hide", "reveal", "alpha")},
    "mask-delete": (["mask 1 reveal"], ["mask-delete 1"]),
    "mask-apply": (["mask 1 alpha", "fill-ellipse 1 mask 10 8 50 40"], ["mask-apply 1"]),
    "mask-move": (["mask 1 alpha"], ["mask-move 1 4 3"]),
    "mask-move sel": (["mask 1 alpha", "select-rect 1 10 10 40 30 new"], ["mask-move 1 2 2 sel"]),
    "mask-link": (["mask 1 alpha"], ["mask-link 1 0"]),
    "mask-enable": (["mask 1 alpha"], ["mask-enable 1 0"]),
    "set": ([], ["set 1 3 Ensemble"]),
    "set-around": ([], ["set-around 0 3 1"]),
    "set-delete": (SET, ["set-delete 2"]),
    "set-move": (SET, ["set-move 2 3"]),
    "set-duplicate": (SET, ["set-duplicate 2 1"]),
    "set-merge": (SET, ["set-merge 2"]),
    "move-together": (["link 0 1"], ["move-together 1 7 -3"]),
    "move-together sel": (["link 0 1"] + SEL, ["move-together 1 -6 5 sel"]),
    "layer-props": ([], ["layer-props 1 Dessus 140 2"]),
    "layer-props at": ([], ["layer-props 1 Ailleurs 200 0 6 -4"]),
    "layer-add": ([], ["layer-add"]),
    "layer-add mode": ([], ["layer-add 4"]),
    "layer-add-at": ([], ["layer-add-at 1 40 30 4 200"]),
    "layer-fill": ([], ["layer-fill 1 FF0000 4 4 10 8"]),
    "layer-delete": ([], ["layer-delete 1"]),
    "layer-delete-panel": ([], ["layer-delete-panel 1"]),
    "layer-copy": ([], ["layer-copy 0"]),
    "layer-move": ([], ["layer-move 1 0"]),
    "layer-name": ([], ["layer-name 1 Ébauche"]),
    "layers-opacity": (FOUR, ["layers-opacity 120 1 2"]),
    "layers-lock": (FOUR, ["layers-lock 1 1 2"]),
    "layers-clip": (FOUR, ["layers-clip 1 2 3"]),
    "layers-protect": (FOUR, ["layers-protect 1 1 2"]),
    "layers-insert": (FOUR, ["layers-insert 0 3"]),
    "layers-drop": (FOUR + SET, ["layers-drop 2 5"]),
    "layers-move": (FOUR, ["layers-move 5 -3 1 2"]),
    "layers-delete": (FOUR, ["layers-delete 1 2"]),
    "layers-duplicate": (FOUR, ["layers-duplicate 1 2"]),
    **{"layers-" + k: (FOUR, ["layers-%s 1 2" % k]) for k in ("mirror", "flip", "turn90", "turn180", "turn270")},
    **{"layers-%s-in" % k: (FOUR + SEL, ["layers-%s-in 0 1 2" % k]) for k in ("mirror", "flip")},
    "merge-down": ([], ["merge-down 1"]),
    "merge-visible": (FOUR, ["merge-visible 1"]),
    "merge-visible fill": (FOUR, ["merge-visible 1 fill"]),
    "merge-visible current": (FOUR, ["merge-visible C0000"]),
    "merge-visible 50001 fill": (FOUR, ["merge-visible 50001 fill"]),
    "bind-below": ([], ["bind-below 1 50001"]),
    "bind-below own": ([], ["bind-below 1 C0000 own"]),
    "bind-all": (FOUR, ["bind-all 0 0"]),
    "bind-all versioned": (FOUR, ["bind-all 1 1"]),
    "area-drag": (["mask 1 reveal", "select-rect 0 10 10 40 30 new"], ["area-drag 5 3 -2 4"]),
    "area-drag copy": (["mask 1 reveal", "select-rect 0 10 10 40 30 new"], ["area-drag copy 3 -6"]),
    "ruler-paste": ([], ["ruler-paste 2"]),
    "ruler-create": ([], ["ruler-create circle"]),
    "ruler-remove": ([], ["ruler-remove 4"]),
    "ruler-duplicate": ([], ["ruler-duplicate 2"]),
    "ruler-move": ([], ["ruler-move 0 3"]),
    "ruler-activate": ([], ["ruler-activate 2 1"]),
    "ruler-visible": ([], ["ruler-visible 3 1"]),
    "ruler-dens": ([], ["ruler-dens 1 120"]),
    "ruler-parallel-angle": (["ruler-create parallel"], ["ruler-parallel-angle 6 700"]),
    "ruler-radiant-move": ([], ["ruler-radiant-move 1 30 40"]),
    **{"select-rect " + m: (SEL, ["select-rect 1 20 4 60 30 " + m]) for m in ("new", "add", "sub", "and")},
    "select-ellipse": ([], ["select-ellipse 1 10 8 50 40 new"]),
    "select-ellipse2": ([], ["select-ellipse2 1 1 1 10 8 50 40 new"]),
    "select-polygon": ([], ["select-polygon 1 new 1 5 5 60 10 30 44"]),
    "sel-insert": (SEL, ["sel-insert 1 -1"]),
    "sel-duplicate": (SEL, ["sel-duplicate 1 -1"]),
    "sel-remove": (SEL + ["sel-insert 1 -1"], ["sel-remove 1 0"]),
    "sel-activate": (SEL + ["sel-insert 1 -1"], ["sel-activate 1 0"]),
    "sel-cut": (["select-rect 1 -10 -8 40 30 new", "sel-offset 30 20"], ["sel-cut 1 0"]),
    "sel-move": (SEL + ["sel-insert 1 -1"], ["sel-move 1 0 1"]),
    "sel-bind": (SEL + ["sel-duplicate 1 -1", "select-rect 1 30 4 60 30 new"], ["sel-bind 1 0 1 add"]),
    "sel-name": (SEL, ["sel-name 1 0 Ink"]),
    "sel-visible": (SEL, ["sel-visible 0"]),
    "sel-enable": (SEL, ["sel-enable 0"]),
    "sel-offset": (SEL, ["sel-offset 5 3"]),
    "mask-fill": (["mask 1 hide"], ["mask-fill 1 64"]),
    "select-all": ([], ["select-all 1"]),
    "select-invert": (SEL, ["select-invert 1"]),
    "select-delete": (SEL, ["select-delete 1"]),
    "select-expand": (SEL, ["select-expand 0 2"]),
    "select-contract": (SEL, ["select-contract 0 2"]),
    "wand": ([], ["wand 1 30 5 new 40"]),
    "fill": ([], ["fill 1 3 30 30"]),
    "fill erase": ([], ["fill 0 60 5 20 erase"]),
    "fill-all": ([], ["fill-all 1 FF123456"]),
    "gradient": ([], ["gradient 1 10 10 60 40"]),
    "gradient kinds": (SEL, ["gradient 1 30 20 50 30 2 1 0 3"]),
    "paste": ([], ["paste 30 20 FF00FF00"]),
    "move": ([], ["move 1 5 6"]),
    "move-with-selection": (SEL, ["move-with-selection 1 0 3 3"]),
    "paste-header": ([], ["paste-header 30 20 FF00FF00 6 4 180"]),
    "paste-header old": ([], ["paste-header 20 10 FF0000FF 3 5 90 old"]),
    "inflate1": (SEL, ["inflate1 1 0 grow"]),
    "inflate1 shrink": (SEL, ["inflate1 1 0 shrink"]),
    "select-from-layer-old": ([], ["select-from-layer-old 1 0 1"]),
    "select-from-set": (SET, ["select-from-set 2 0"]),
    "select-from-set old": (SET, ["select-from-set 2 0 old"]),
    "wand1": ([], ["wand1 1 30 5 new"]),
    "wand1 anti": (SEL, ["wand1 0 50 40 add anti"]),
    "fill1": ([], ["fill1 0 60 5"]),
    "fill1 erase": ([], ["fill1 1 30 5 erase"]),
    "paste-old": ([], ["paste-old 30 20 FF00FF00"]),
    "paste-into": (SEL, ["paste-into 1 20 20 FF0000FF"]),
    "paste-into old": (SEL, ["paste-into 1 20 20 FF0000FF old"]),
    "split": (SEL, ["split 1 0 0"]),
    "split copy": (SEL, ["split 1 0 1 copy"]),
    "clear-selected": (SEL, ["clear-selected 1"]),
    "clear-selected alpha": (SEL, ["clear-selected 1 alpha"]),
    "text-paste": ([], ["text-paste 10 30 14 FFC02040 200 Zv"]),
    "text-new": ([], ["text-new 2 10 20 14 FFC02040 Zv"]),
    "text-edit": (TEXT, ["text-edit 2 6 30 18 FF2040C0 Ab"]),
    "text-select": (TEXT, ["text-select 2 20 25 16 FF000000 Sel"]),
    "text-move": (TEXT, ["text-move 2 4 -3"]),
    "text-rasterize": (TEXT, ["text-rasterize 2"]),
    "inflate2": (SEL, ["inflate2 1 -1 grow"]),
    "inflate2 shrink": (SEL, ["inflate2 1 0 shrink"]),
    "select-from-layer": ([], ["select-from-layer 1 0 1"]),
    "select-from-layer lightness": (SEL, ["select-from-layer 0 -1 0"]),
    "select-from-layer-mask": (["mask 1 alpha"], ["select-from-layer-mask 1 0"]),
    "select-to-alpha": (SEL, ["select-to-alpha 1 0"]),
}

# Verbs that record nothing: they print, are refused in a recorded script, or choose what
# later commands name anyway (the active layer, the layers the panel's commands take).
# raw-packet writes a packet into the recording without running it.
NOT_COMMANDS = {"hash", "ruler-list", "rulers-initial", "layer-active", "layers-select", "raw-packet"}
# Replayed only within replay_test's "props" session: none of the short documents tried
# here (a layer turned, moved or shifted past the paper) made it cut anything.
NOT_ALONE = {"cut-outside"}


def last(out, prefix):
    return [l for l in out.decode().splitlines() if l.startswith(prefix)][-1]


def rulers(out):
    """The ruler list and the rulers' fingerprint (which holds each one's shape)."""
    return [l for l in out.decode().splitlines() if l.startswith("ruler ")] + [last(out, "rulers ")]


class EachCommandAlone(unittest.TestCase):
    def setUp(self):
        self.tmp = tempfile.TemporaryDirectory()
        self.d = self.tmp.name

    def tearDown(self):
        self.tmp.cleanup()

    def p(self, name):
        return os.path.join(self.d, name)

    def test_every_recorded_verb_has_a_case(self):
        _, out, _ = zvtool("doc", "--verbs")
        verbs = {l.split()[0] for l in out.decode().splitlines() if l.strip()}
        covered = {line.split()[0] for _, cmd in CASES.values() for line in cmd}
        self.assertEqual(verbs - covered - NOT_COMMANDS - NOT_ALONE, set())

    def run_script(self, lines, name, record=False):
        with open(self.p(name + ".txt"), "w") as f:
            f.write("\n".join(lines + ["ruler-list", "hash"]) + "\n")
        args = ["--record", self.p(name + ".ze6")] if record else []
        _, out, _ = zvtool("doc", self.p(name + ".txt"), self.p(name + ".bmp"), *args)
        self.assertFalse(b"refused" in out, "a line was refused")
        with open(self.p(name + ".bmp"), "rb") as f:
            return out, f.read()

    def test_each_command_replays_alone_to_the_same_bytes(self):
        befores = {}
        for name, (extra, cmd) in CASES.items():
            with self.subTest(name):
                if tuple(extra) not in befores:
                    befores[tuple(extra)] = self.run_script(BASE + extra, "before")
                before, old = befores[tuple(extra)]
                out, live = self.run_script(BASE + extra + cmd, "live", record=True)
                # Some commands change only what the fingerprint leaves out (a text
                # layer's place): the picture tells then.
                self.assertTrue(last(before, "hash ") != last(out, "hash ") or rulers(before) != rulers(out) or
                                old != live, "the command changed nothing")
                _, rep, _ = zvtool("replay", self.p("live.ze6"), self.p("replay.bmp"))
                with open(self.p("replay.bmp"), "rb") as f:
                    self.assertEqual(f.read(), live, "picture")
                self.assertEqual(last(rep, "hash "), last(out, "hash "))
                self.assertEqual(rulers(rep), rulers(out))

if __name__ == "__main__":
    unittest.main()

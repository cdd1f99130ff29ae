"""Random editing sequences: strokes of the sixth generation and of the classic pen (with
the pen's colour and screen tone changed at any moment), fills, gradients, layers and
sets, text layers, selections, masks, dither, filters, free transforms and canvas turns
(of the layers alone, with the rulers, and of everything), flips, sizes and resolutions
(every form), the chosen layers' commands (their mirrors inside a selection among them),
selected areas dragged, ruler steps, strokes undone before the next pen, made from a
seed. Each sequence runs live with a recording; the recording replays to the same
merged picture and document fingerprint, the document saved, opened and saved again (now
and then within the sequence and at its end) shows the same picture, fingerprint and
bytes, and the live sequence undone to the bottom is the new paper again. A sample of the recordings also renders unattended
(`zelvane -render`) to the live picture. A failing sequence is cut down to the shortest
one that still fails, and that one is printed with its seed. The rulers are compared
by their own fingerprint, live against replayed and undone against the new paper's.

    random_editing.py [--shard I --shards N] [--seeds FIRST:COUNT] [--render-every K]

The default seeds are split among the shards (a third of them under the sanitizers);
ZV_RANDOM_SEEDS=FIRST:COUNT overrides them (for long runs by hand)."""
import argparse
import os
import random
import shutil
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "common"))
from zvpy import SANITIZED, zvtool, serve_commands  # noqa: E402

serve_commands()

ZELVANE = os.environ.get("ZELVANE", "")
W, H = 160, 120
# The rulers a new paper has (the driver's paper, as the program's, gets the defaults).
RULERS = 6
MODES = ("new", "add", "sub", "and")


def filter_keys():
    """{filter: [(key, initial, lowest, highest, fractions)]} as the driver lists them."""
    out = {}
    for name in zvtool("filter", "--list")[1].decode().split("\n"):
        if name.strip():
            out.setdefault(name.split()[0], [])
    for line in zvtool("filter", "--keys")[1].decode().split("\n"):
        if line.strip():
            f, k, d, lo, hi, frac = line.split()
            out[f].append((k, float(d), float(lo), float(hi), frac == "1"))
    return out


# Keys whose whole range would make one filter run for long on no purpose: their values
# stay within a small part of it.
SLOW = {"radius": 12, "distance": 30, "size": 40, "amount": 60, "tile-width": 300, "tile-height": 300}


class Gen:
    """Makes one sequence. It keeps a rough picture of the layer list (a refused line
    only makes later indexes miss, which the document refuses in turn)."""

    def __init__(self, seed, filters):
        self.r = random.Random(seed)
        self.filters = filters
        self.layers = 1
        self.active = 0
        self.rulers = RULERS
        self.lines = []

    def idx(self):
        r = self.r
        return self.active if r.random() < 0.6 else r.randrange(max(1, self.layers + (1 if r.random() < 0.1 else 0)))

    def pt(self, margin=20):
        return self.r.randint(-margin, W + margin), self.r.randint(-margin, H + margin)

    def stroke_pt(self):
        # A pen's points fall between pixels and, near the edge, off the paper.
        r = self.r
        if r.random() < 0.7:
            return ["%d" % v for v in self.pt()]
        return ["%.2f" % r.uniform(-40, W + 40), "%.2f" % r.uniform(-40, H + 40)]

    def colour(self):
        return "%06x" % self.r.randrange(1 << 24)

    def emit(self, s):
        self.lines.append(s)

    # ---- the kinds of edit ----
    def stroke(self):
        r = self.r
        if r.random() < 0.12:
            # A stroke undone before the pen changes: what it left must not reach the next one.
            self.emit("stroke " + " ".join(w for _ in range(r.randint(1, 4))
                                           for w in self.stroke_pt() + ["%.2f" % r.uniform(0.05, 1)]))
            self.emit("undo")
        if r.random() < 0.35:
            fields = ["mode=%d" % r.randrange(3), "diameter=%g" % round(r.uniform(1, 40), 2),
                      "opacity=%g" % round(r.uniform(5, 100), 1), "hardness=%g" % round(r.random(), 2)]
            extra = [("minimumDiameter", lambda: round(r.random(), 2)),
                     ("diameterChange", lambda: r.randrange(2)), ("opacityChange", lambda: r.randrange(2)),
                     ("roundness", lambda: round(r.uniform(0.1, 1), 2)), ("angle", lambda: r.randint(-180, 180)),
                     ("space", lambda: round(r.uniform(2, 60), 1)), ("antiAlias", lambda: r.randrange(2)),
                     ("mixColor", lambda: r.randrange(2)), ("colorMixIntensity", lambda: round(r.random(), 2)),
                     ("waterEdgeIntensity", lambda: round(r.uniform(-1, 1), 2)),
                     ("effectIntensity", lambda: round(r.uniform(0, 1), 2)),
                     ("diameterJitter", lambda: r.randint(0, 60)), ("opacityJitter", lambda: r.randint(0, 60)),
                     ("roundnessJitter", lambda: r.randint(0, 60)), ("angleJitter", lambda: r.randint(0, 60)),
                     ("sprayJitter", lambda: round(r.uniform(0, 3), 2)), ("hueJitter", lambda: r.randint(0, 40)),
                     ("saturationJitter", lambda: r.randint(0, 40)), ("angleDirection", lambda: r.randrange(2))]
            for name, v in r.sample(extra, r.randint(0, 5)):
                fields.append("%s=%s" % (name, v()))
            if r.random() < 0.5:
                fields.append("color=0x%02x%s" % (r.choice([255, 255, r.randrange(256)]), self.colour()))
            self.emit("brush " + " ".join(fields))
        elif r.random() < 0.15:
            # The classic pen of the second paint level, in any of its modes: it paints the
            # strokes that follow until the next brush line.
            fields = ["mode=%d" % r.randrange(9), "width=%g" % round(r.uniform(1, 30), 1)]
            extra = [("min", lambda: r.randint(0, 100)), ("opacity", lambda: round(r.uniform(0.05, 1), 2)),
                     ("size", lambda: r.randrange(2)), ("trans", lambda: r.randrange(2)),
                     ("edge", lambda: r.randrange(2)), ("effect", lambda: r.randint(0, 100)),
                     ("env", lambda: r.randint(0, 100)), ("speed", lambda: r.randint(0, 10)),
                     ("gamma", lambda: round(r.uniform(0.3, 3), 2)), ("spacing", lambda: round(r.uniform(0.05, 1), 2)),
                     ("airmap", lambda: r.randrange(5))]
            for name, v in r.sample(extra, r.randint(0, 6)):
                fields.append("%s=%s" % (name, v()))
            self.emit("pen2 " + " ".join(fields))
        if r.random() < 0.3:
            self.emit("pen-color " + self.colour())
        if r.random() < 0.1:
            self.emit("tone " + r.choice(["off", "%d" % r.randint(5, 95)]))
        # Pressure as a pen gives it: anywhere, held at one level, faint or full.
        k = r.randrange(4)
        held = round(r.uniform(0.01, 1), 2)
        pressure = [lambda: r.uniform(0.05, 1), lambda: held, lambda: r.uniform(0.01, 0.1), lambda: 1.0][k]
        words = []
        for i in range(r.randint(1, 7)):
            words += self.stroke_pt() + ["%.2f" % pressure()]
        if r.random() < 0.5:
            words[-1] = "0"
        self.emit("stroke " + " ".join(words))

    def fill(self):
        r = self.r
        k = r.randrange(5)
        if k == 0:
            x, y = self.pt(0)
            self.emit("fill %d %d %d %d%s" % (self.idx(), x, y, r.randint(0, 200), " erase" if r.random() < 0.2 else ""))
        elif k == 1:
            self.emit("fill-all %d %s" % (self.idx(), self.colour()))
        elif k == 2:
            x, y = self.pt(10)
            self.emit("layer-fill %d %s %d %d %d %d" % (self.idx(), self.colour(), x, y, r.randint(1, 80), r.randint(1, 60)))
        elif k == 3:
            (x0, y0), (x1, y1) = self.pt(), self.pt()
            self.emit("fill-ellipse %d %s %d %d %d %d" % (self.idx(), r.choice(["image", "mask"]), x0, y0, x1, y1))
        else:
            pts = [c for _ in range(r.randint(3, 6)) for c in self.pt()]
            self.emit("fill-polygon %d %s %s" % (self.idx(), r.choice(["image", "mask"]), " ".join(map(str, pts))))

    def gradient(self):
        r = self.r
        (x0, y0), (x1, y1) = self.pt(), self.pt()
        tail = " %d %d %d %d" % (r.randrange(3), r.randrange(2), r.randrange(2), r.randint(1, 4)) if r.random() < 0.6 else ""
        self.emit("gradient %d %d %d %d %d%s" % (self.idx(), x0, y0, x1, y1, tail))

    def layer(self):
        r = self.r
        k = r.randrange(15)
        i = self.idx()
        if k == 14:
            # Dither on or off, its density changed with it or alone.
            self.emit("dither %d %d %d" % (i, r.randrange(2), r.choice([r.randrange(256), 255, 0])))
            return
        if k == 0 or self.layers < 2 and k < 6:
            self.emit("layer-add" + (" %d" % r.randrange(23) if r.random() < 0.4 else ""))
            self.layers += 1
            self.active += 1
        elif k == 1:
            self.emit("layer-delete %d" % i)
            self.layers = max(1, self.layers - 1)
            self.active = min(self.active, self.layers - 1)
        elif k == 2:
            self.emit("layer-copy %d" % i)
            self.layers += 1
        elif k == 3:
            # Choosing the active layer records nothing (each command names its layer), so
            # a recorded script cannot choose it; a new layer above it becomes the active one.
            self.emit("layer-add-at %d %d %d %d %d" % (r.randrange(self.layers + 1), r.randint(1, W + 20),
                                                       r.randint(1, H + 20), r.randrange(23), r.randrange(256)))
            self.layers += 1
        elif k == 4:
            self.emit("layer-move %d %d" % (i, r.randrange(self.layers)))
        elif k == 5 and r.random() < 0.4:
            # Every visible layer into one, in each generation's manner, onto the paper or not.
            self.emit("merge-visible %s%s" % (r.choice(["90001", "90000", "50001", "40000"]),
                                              " fill" if r.random() < 0.5 else ""))
            self.layers = 1
            self.active = 0
        elif k == 5:
            self.emit("merge-down %d" % i)
            self.layers = max(1, self.layers - 1)
            self.active = min(self.active, self.layers - 1)
        elif k == 6:
            self.emit("opacity %d %d" % (i, r.randrange(256)))
        elif k == 7:
            self.emit("mode %d %d" % (i, r.randrange(23)))
        elif k == 8:
            self.emit("visible %d %d" % (i, r.randrange(2)))
        elif k == 9:
            self.emit("layer %d %s" % (i, r.choice(["fliplr", "fliptb", "rot180", "nega", "rot90r", "rot90l"])))
        elif k == 10:
            self.emit("layerrotate %d %d%s" % (i, r.randint(-180, 180), " 2" if r.random() < 0.5 else ""))
        elif k == 11:
            self.emit("move %d %d %d" % (i, r.randint(-40, 40), r.randint(-40, 40)))
        elif k == 12:
            self.emit("clear %d" % i)
        else:
            kk = r.randrange(4)
            if kk == 0:
                self.emit("set %d %d" % (i, r.randrange(23)))
                self.layers += 2
            elif kk == 1:
                self.emit("set-delete %d" % i)
            elif kk == 2:
                self.emit("set-merge %d" % i)
            else:
                self.emit("set-duplicate %d %d" % (i, r.randrange(2)))

    def groups(self):
        # The older layer groups and links, and the panel's delete (a group's head takes its
        # group, a set's end its set). The layer count is a guess: refused lines record nothing.
        r = self.r
        i, n = self.idx(), r.randint(1, 3)
        k = r.randrange(10)
        if self.layers > 1 and r.random() < 0.5:
            # Most lines below need a group: a layer joins the one under it, its head.
            j = r.randrange(1, self.layers)
            self.emit("group %d in" % j)
            i = j - 1 if r.random() < 0.7 else i
        if k == 0:
            self.emit("group %d %s" % (i, r.choice(["in", "out"])))
        elif k == 1:
            self.emit("group-dissolve %d" % i)
            self.layers = max(1, self.layers - 1)
        elif k == 2:
            self.emit("group-delete %d %d" % (i, n))
        elif k == 3:
            self.emit("group-bind %d %d" % (i, n + 1))
        elif k == 4:
            self.emit("group-move %d %d %d" % (i, n, r.randrange(self.layers)))
        elif k == 5:
            self.emit("group-visible %d %d %d" % (i, n, r.randrange(2)))
        elif k == 6:
            self.emit("link %d %d" % (i, r.randrange(self.layers)))
        elif k == 7:
            self.emit("group-shift %d %d %d %d" % (i, n, r.randint(-30, 30), r.randint(-30, 30)))
        elif k == 8:
            self.emit("link-shift %d %d %d" % (i, r.randint(-30, 30), r.randint(-30, 30)))
        else:
            self.emit("layer-delete-panel %d" % i)
            self.layers = max(1, self.layers - 1)
        self.active = min(self.active, self.layers - 1)

    def several(self):
        # The layer panel's commands on several rows at once, and a set made around rows.
        r = self.r
        rows = sorted(set(r.randrange(self.layers + 1) for _ in range(r.randint(1, 3))))
        listed = " ".join(map(str, rows))
        k = r.randrange(10)
        if k == 9:
            # The mirrors inside a selection (mostly the current one, now and then a slot
            # that may hold none); a selection is made first half the time.
            if r.random() < 0.5:
                self.select_area()
            self.emit("layers-%s-in %d %s" % (r.choice(["mirror", "flip"]), r.choice([0, 0, 0, 1]), listed))
        elif k == 0:
            self.emit("layers-insert %d %s" % (r.randrange(self.layers + 1), listed))
        elif k == 1:
            self.emit("layers-drop %d %s" % (r.randrange(self.layers + 1), listed))
        elif k == 2:
            self.emit("layers-move %d %d %s" % (r.randint(-30, 30), r.randint(-30, 30), listed))
        elif k == 3:
            self.emit("layers-delete " + listed)
            self.layers = max(1, self.layers - len(rows))
        elif k == 4:
            self.emit("layers-duplicate " + listed)
            self.layers += len(rows)
        elif k == 5:
            self.emit("layers-%s %s" % (r.choice(["mirror", "flip", "turn90", "turn180", "turn270"]), listed))
        elif k == 6:
            self.emit("layers-%s %d %s" % (r.choice(["lock", "clip", "protect"]), r.randrange(2), listed))
        elif k == 7:
            self.emit("layers-opacity %d %s" % (r.randrange(256), listed))
        else:
            self.emit("set-around %d %d %s" % (rows[0], r.randrange(23), listed))
            self.layers += 2
        self.active = min(self.active, self.layers - 1)

    def select(self):
        r = self.r
        k = r.randrange(8)
        i = self.idx()
        if k < 2:
            (x0, y0), (x1, y1) = self.pt(), self.pt()
            self.emit("%s %d %d %d %d %d %s" % (["select-rect", "select-ellipse"][k], i, x0, y0, x1, y1, r.choice(MODES)))
        elif k == 2:
            self.emit("select-all %d" % i)
        elif k == 3:
            self.emit("select-invert %d" % i)
        elif k == 4:
            self.emit("select-delete %d" % i)
        elif k == 5:
            x, y = self.pt(0)
            self.emit("wand %d %d %d %s %d" % (i, x, y, r.choice(MODES), r.randint(0, 200)))
        else:
            self.emit("select-%s 0 %d" % (r.choice(["expand", "contract"]), r.randint(1, 8)))

    def mask(self):
        r = self.r
        k = r.randrange(5)
        i = self.idx()
        if k < 2:
            self.emit("mask %d %s" % (i, r.choice(["hide", "reveal", "alpha"])))
        elif k == 2:
            self.emit("mask-%s %d" % (r.choice(["delete", "apply"]), i))
        elif k == 3:
            self.emit("mask-enable %d %d" % (i, r.randrange(2)))
        else:
            self.emit("mask-link %d %d" % (i, r.randrange(2)))

    def filter(self):
        r = self.r
        name = r.choice(sorted(self.filters))
        words = ["filter", name]
        for k, d, lo, hi, frac in self.filters[name]:
            if r.random() < 0.5:
                continue
            top = min(hi, max(lo, SLOW[k])) if k in SLOW else hi
            v = r.uniform(lo, top) if frac else r.randint(int(lo), int(top))
            words.append("%s=%s" % (k, ("%.3f" % v if frac else "%d" % v)))
        if name == "custom" and r.random() < 0.5:
            words += ["matrix=" + ",".join(str(r.randint(-4, 4)) for _ in range(25)),
                      "scale=%d" % r.randint(1, 9), "offset=%d" % r.randint(-40, 40)]
        self.emit(" ".join(words))

    def transform(self):
        r = self.r
        what = r.choice(["layer", "layer", "selection", "mask"])
        ops = ["mode 5"]
        for _ in range(r.randint(1, 3)):
            k = r.randrange(4)
            if k == 0:
                ops.append("rotate %d" % r.randint(-90, 90))
            elif k == 1:
                ops.append("move %d %d" % (r.randint(-30, 30), r.randint(-30, 30)))
            elif k == 2:
                ops.append("flip " + r.choice("hv"))
            else:
                (x0, y0), (x1, y1) = self.pt(0), self.pt(0)
                ops.append("drag %d %d %d %d" % (x0, y0, x1, y1))
        mapping = " %d" % r.randrange(3) if r.random() < 0.3 else ""
        self.emit("transform %s %d t.txt %s apply%s" % (what, self.active, " ".join(ops), mapping))

    def pen(self):
        # The pen's colour alone, at any moment: the next stroke or fill takes it.
        self.emit("pen-color " + self.colour())

    def canvas(self):
        r = self.r
        k = r.random()
        if k < 0.2:
            self.emit("resize %d %d %d" % (r.randint(W // 2, W + 40), r.randint(H // 2, H + 40), r.randrange(9)))
        elif k < 0.4:
            # Every form of the resolution change, the driver's default (no word) among them.
            form = r.choice(["old", "hq", "hq2", "", "hq3", "hq3text"])
            self.emit(("resolution %d %d %s" % (r.randint(W // 3, W * 3 // 2), r.randint(H // 3, H * 3 // 2), form)).strip())
        else:
            self.emit("canvas " + r.choice(["fliplr", "fliptb", "rot180", "nega", "rotr", "rotl",
                                            "visfliplr", "visfliptb", "visrot180", "visnega",
                                            "rotr-ruler", "rotl-ruler", "rotr-all", "rotl-all"]))

    def text(self):
        r = self.r
        k = r.randrange(6)
        x, y = self.pt(10)
        size = r.randint(6, 48)
        words = "".join(r.choice("AbgW40") for _ in range(r.randint(1, 5)))
        if r.random() < 0.2:
            words += "\\n" + "".join(r.choice("yQ7") for _ in range(r.randint(1, 3)))
        if r.random() < 0.2:
            words += " " + words[::-1]
        if k < 2:
            i = r.randint(0, self.layers)
            self.emit("text-new %d %d %d %d %s %s" % (i, x, y, size, self.colour(), words))
            self.layers += 1
            self.active = i
        elif k == 2:
            self.emit("text-edit %d %d %d %d %s %s" % (self.idx(), x, y, size, self.colour(), words))
        elif k == 3:
            self.emit("text-move %d %d %d" % (self.idx(), r.randint(-40, 40), r.randint(-40, 40)))
        elif k == 4:
            self.emit("text-rasterize %d" % self.idx())
        else:
            self.emit("text-paste %d %d %d %s %d %s" % (x, y, size, self.colour(), r.randrange(256), words))
            self.layers += 1

    def select_area(self):
        (x0, y0), (x1, y1) = self.pt(), self.pt()
        self.emit("select-%s %d %d %d %d %d %s" % (self.r.choice(["rect", "ellipse"]), self.idx(), x0, y0, x1, y1,
                                                  self.r.choice(MODES)))

    def area(self):
        # The selected area of the layers that move with the active one dragged, one
        # mouse-up a pair of offsets, cut or copied; a selection is made first most times.
        r = self.r
        if r.random() < 0.7:
            self.select_area()
        if r.random() < 0.2:
            self.emit("link %d %d" % (self.idx(), r.randrange(self.layers)))
        offsets = " ".join("%d %d" % (r.randint(-50, 50), r.randint(-50, 50)) for _ in range(r.randint(1, 3)))
        self.emit("area-drag %s%s" % ("copy " if r.random() < 0.4 else "", offsets))

    def ruler(self):
        # The ruler list's steps. The count is a guess (a refused line records nothing);
        # the new paper has the default rulers.
        r = self.r
        k = r.randrange(10)
        i = r.randrange(self.rulers + 1)
        if k == 0:
            self.emit("ruler-create " + r.choice(["one", "two", "three", "parallel", "radiant", "circle"]))
            self.rulers += 1
        elif k == 1:
            self.emit("ruler-remove %d" % i)
            self.rulers = max(0, self.rulers - 1)
        elif k == 2:
            self.emit("ruler-duplicate %d" % i)
            self.rulers += 1
        elif k == 3:
            self.emit("ruler-move %d %d" % (r.randrange(self.rulers + 1), i))
        elif k == 4:
            self.emit("ruler-activate %d %d" % (i, r.randrange(2)))
        elif k == 5:
            self.emit("ruler-visible %d %d" % (i, r.randrange(2)))
        elif k == 6:
            self.emit("ruler-dens %d %d" % (i, r.randrange(256)))
        elif k == 7:
            # The default rulers start with the parallel one, then the radial one.
            self.emit("ruler-parallel-angle %d %d" % (r.choice([0, i]), r.randint(-3200, 3200)))
        elif k == 8:
            x, y = self.pt()
            self.emit("ruler-radiant-move %d %d %d" % (r.choice([1, i]), x, y))
        else:
            self.emit("ruler-paste %d" % i)
            self.rulers += 1

    def make(self, length, without=()):
        kinds = [(self.stroke, 6), (self.fill, 3), (self.gradient, 2), (self.layer, 4), (self.select, 3),
                 (self.mask, 2), (self.filter, 3), (self.transform, 2), (self.undo, 1), (self.pen, 1),
                 (self.canvas, 1), (self.text, 1), (self.groups, 1),
                 (self.several, 1), (self.reopen, 0.5), (self.area, 1), (self.ruler, 1)]
        kinds = [(f, w) for f, w in kinds if f.__name__ not in without]
        total = sum(w for _, w in kinds)
        for _ in range(length):
            x = self.r.uniform(0, total)
            for f, w in kinds:
                x -= w
                if x <= 0:
                    f()
                    break
        return self.lines

    def undo(self):
        self.emit(self.r.choice(["undo", "undo", "redo"]))

    def reopen(self):
        # Saved, opened and saved again: the driver says whether anything changed.
        self.emit("reopen")


# Default seeds whose sequences still fail for faults not mended on this line of work.
# ZV_RANDOM_SEEDS or --seeds runs them all.
OPEN = set()
# Verbs whose events name no layer: a link's bare pair of layers, and the ruler commands
# (their packets carry the ruler's record instead of a target).
UNTARGETED = {"link", "ruler-create", "ruler-remove", "ruler-duplicate", "ruler-move", "ruler-activate",
              "ruler-visible", "ruler-dens", "ruler-parallel-angle", "ruler-radiant-move", "ruler-paste"}
DEFAULT_SEEDS = "1:300"


def sequence(seed, filters, without=()):
    r = random.Random(seed * 7919 + 1)
    return Gen(seed, filters).make(r.randint(4, 24), without)


class Runner:
    def __init__(self, work):
        self.d = work

    def p(self, n):
        return os.path.join(self.d, n)

    def doc(self, lines, record):
        with open(self.p("s.txt"), "w") as f:
            f.write("paper %d %d\nhash\n" % (W, H) + "\n".join(lines) + "\n")
        args = ["doc", self.p("s.txt"), self.p("live.bmp")] + (["--record", self.p("r.ze6")] if record else [])
        return zvtool(*args, check=False)

    @staticmethod
    def hashes(out, kind="hash"):
        return [l.split()[1] for l in out.decode().split("\n") if l.startswith(kind + " ")]

    def check(self, lines, render=False):
        """None when the sequence holds, else what went wrong."""
        code, out, err = self.doc(lines + ["hash", "reopen"], True)
        if code != 0:
            return "live run failed (%d): %s" % (code, err.decode(errors="replace").strip())
        for l in out.decode().split("\n"):
            if l.startswith("reopen differs"):
                return "saved and opened again, " + l
        # An undo or redo makes the layer of the step it took active, which the recording
        # cannot name until a later line records an event (its command names its layer):
        # until then the layers are compared without the active one. Refused lines and
        # settings (the pen, its colour) record nothing. A link's event is a bare pair of
        # layers, written without the target record other commands put first, and a ruler's
        # carries the ruler's record: they name no active layer either.
        since = None
        verb = None
        for l in out.decode().split("\n"):
            head = l.split(":")[0]
            if head.isdigit():
                verb = l.split()[1]
            if head.isdigit() and not l.endswith(" refused") and verb in ("undo", "redo"):
                since = "undo"
            elif l.startswith("  undo ") and " events " in l:
                n = int(l.split()[-1])
                if since == "undo" or (since is not None and verb in UNTARGETED):
                    since = n
                elif since is not None and n != since:
                    since = None
        kind = "hash" if since is None else "content"
        start, live = self.hashes(out)[0], self.hashes(out, kind)[-1]
        start_rulers, live_rulers = self.hashes(out, "rulers")[0], self.hashes(out, "rulers")[-1]
        with open(self.p("live.bmp"), "rb") as f:
            live_bmp = f.read()
        code, out, err = zvtool("replay", self.p("r.ze6"), self.p("rep.bmp"), check=False)
        if code != 0:
            return "replay failed (%d): %s" % (code, err.decode(errors="replace").strip())
        with open(self.p("rep.bmp"), "rb") as f:
            if f.read() != live_bmp:
                return "the replayed picture differs"
        if self.hashes(out, kind)[-1] != live:
            return "the replayed document differs (%s %s, live %s)" % (kind, self.hashes(out, kind)[-1], live)
        if self.hashes(out, "rulers")[-1] != live_rulers:
            return "the replayed rulers differ"
        if render and ZELVANE:
            why = self.render(live_bmp)
            if why:
                return why
        undos = ["undo"] * (2 * len(lines) + 4)
        code, out, err = self.doc(lines + undos + ["hash"], False)
        if code != 0:
            return "live run without recording failed (%d): %s" % (code, err.decode(errors="replace").strip())
        bottom = self.hashes(out)[-1]
        if bottom != start:
            return "undone to the bottom the document differs from the new paper"
        if self.hashes(out, "rulers")[-1] != start_rulers:
            return "undone to the bottom the rulers differ from the new paper's"
        return None

    def render(self, live_bmp):
        from PIL import Image
        out = self.p("render")
        shutil.rmtree(out, ignore_errors=True)
        os.mkdir(out)
        env = {k: v for k, v in os.environ.items() if k not in ("DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM")}
        env["XDG_CONFIG_HOME"] = self.p("config")
        p = subprocess.run([ZELVANE, "-render", "-png", "-o:" + out, self.p("r.ze6")], env=env,
                           capture_output=True, timeout=120)
        png = os.path.join(out, "r.png")
        if not os.path.exists(png):
            return "the render wrote no picture (exit %d): %s" % (p.returncode, p.stderr.decode(errors="replace"))
        with open(self.p("live.bmp"), "wb") as f:
            f.write(live_bmp)
        a = Image.open(png).convert("RGB").tobytes()
        b = Image.open(self.p("live.bmp")).convert("RGB").tobytes()
        return None if a == b else "the rendered picture differs from the live one"


def shrink(runner, lines, render):
    """The shortest sequence found by cutting chunks, then single lines, that still fails."""
    n = 2
    while len(lines) >= 2:
        chunk = max(1, len(lines) // n)
        cut = False
        for i in range(0, len(lines), chunk):
            trial = lines[:i] + lines[i + chunk:]
            if trial and runner.check(trial, render):
                lines, cut = trial, True
                n = max(n - 1, 2)
                break
        if not cut:
            if chunk == 1:
                break
            n = min(len(lines), n * 2)
    return lines


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--shard", type=int, default=0)
    ap.add_argument("--shards", type=int, default=1)
    ap.add_argument("--seeds", default=os.environ.get("ZV_RANDOM_SEEDS", DEFAULT_SEEDS))
    ap.add_argument("--render-every", type=int, default=25)
    ap.add_argument("--keep-going", action="store_true")
    # Leaves kinds of edit out (stroke, fill, filter, ...), to look for faults of the rest.
    ap.add_argument("--without", default="")
    a = ap.parse_args()
    first, count = map(int, a.seeds.split(":"))
    seeds = [s for s in range(first, first + count) if s % a.shards == a.shard]
    if a.seeds == DEFAULT_SEEDS:
        seeds = [s for s in seeds if s not in OPEN]
        # Under the sanitizers a sequence takes about ten times as long; every third one
        # walks the same commands there (renders included), the optimised build runs all.
        if SANITIZED:
            seeds = [s for s in seeds if s % 3 == 0]
    filters = filter_keys()
    failed = []
    with tempfile.TemporaryDirectory() as work:
        os.chdir(work)
        runner = Runner(work)
        for seed in seeds:
            lines = sequence(seed, filters, a.without.split(","))
            render = a.render_every > 0 and seed % a.render_every == 0
            why = runner.check(lines, render)
            if not why:
                continue
            small = shrink(runner, lines, render)
            print("seed %d: %s\nshortest failing sequence (%d of %d lines):\npaper %d %d\n%s\n" %
                  (seed, runner.check(small, render), len(small), len(lines), W, H, "\n".join(small)), flush=True)
            failed.append(seed)
            if not a.keep_going:
                break
    print("%d sequences, %d failed%s" % (len(seeds), len(failed), (": " + " ".join(map(str, failed))) if failed else ""))
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())

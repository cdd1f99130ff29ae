#!/usr/bin/python3
"""Draws the main window's tool bar pictures: 24 x 24 RGBA, dark grey on transparent,
with the glyph script's drawing helpers. Run by hand after changing a drawing; the PNG
files it writes are kept in the tree:

    /usr/bin/python3 data/toolbar/make_toolbar.py
"""
import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "glyphs"))
import make_glyphs as mg  # noqa: E402
from make_glyphs import DARK, LIGHT, MID  # noqa: E402
from PIL import Image  # noqa: E402

INK = (52, 56, 64)


class T(mg.G):
    def save(self, name):
        small = self.im.resize((self.size, self.size), Image.LANCZOS)
        px = small.load()
        out = Image.new("RGBA", small.size)
        po = out.load()
        for y in range(small.size[1]):
            for x in range(small.size[0]):
                _, g, _, a = px[x, y]
                t = g / 255.0  # 0 ink, 1 paper
                po[x, y] = tuple(round(INK[i] + (250 - INK[i]) * t) for i in range(3)) + (a,)
        out.save(os.path.join(HERE, name + ".png"))


def folder(g):
    g.poly([(2, 6), (9, 6), (11, 8), (20, 8), (20, 20), (2, 20)], MID)
    g.poly([(5, 11), (22, 11), (19, 20), (2, 20)], LIGHT)


def curved(g, back):
    if back:
        g.arc(5, 6, 21, 20, 180, 90, 1.8)
        g.arrow(9, 13, 4, 9, 1.8)
    else:
        g.arc(3, 6, 19, 20, 90, 0, 1.8)
        g.arrow(15, 13, 20, 9, 1.8)


def copy(g):
    g.rect(3, 3, 14, 16, LIGHT)
    g.rect(9, 8, 20, 21, LIGHT)


def paste(g):
    g.rect(4, 4, 17, 21, MID)
    g.rect(8, 2, 13, 6, LIGHT)
    g.rect(10, 10, 21, 22, LIGHT)


def cut(g):
    g.ellipse(3, 15, 9, 21, LIGHT, DARK, 1.6)
    g.ellipse(15, 15, 21, 21, LIGHT, DARK, 1.6)
    g.line([(8, 16), (16, 3)], 1.8)
    g.line([(16, 16), (8, 3)], 1.8)


def bucket(g):
    g.poly([(4, 10), (12, 3), (19, 10), (11, 18)], LIGHT)
    g.poly([(19, 10), (21, 15), (22, 18), (20, 19), (19, 16)], DARK, None)


def transform(g):
    g.rect(5, 5, 19, 19, None, DARK, 1.2)
    for x, y in ((5, 5), (19, 5), (19, 19), (5, 19), (12, 5), (19, 12), (12, 19), (5, 12)):
        g.rect(x - 1.8, y - 1.8, x + 1.8, y + 1.8, LIGHT, DARK, 1.0)


def sel(g):
    g.dashed([(3, 5), (21, 5), (21, 19), (3, 19)])


def sel_invert(g):
    g.rect(2, 3, 22, 21, MID, None)
    g.rect(7, 8, 17, 16, LIGHT, None)
    g.dashed([(7, 8), (17, 8), (17, 16), (7, 16)])


def turn(g, cw):
    if cw:
        g.arc(4, 4, 20, 20, 200, 100, 1.8)
        g.arrow(8, 19, 12.5, 20, 1.8)
    else:
        g.arc(4, 4, 20, 20, 80, 340, 1.8)
        g.arrow(16, 19, 11.5, 20, 1.8)
    g.rect(9, 9, 15, 15, MID, DARK, 1.2)


def reset_view(g):
    mg.magnifier(g)
    g.line([(6.5, 8), (12.5, 8)], 1.4)
    g.line([(6.5, 11), (12.5, 11)], 1.4)


ICONS = [
    ("ActFileNew", lambda g: (mg.page(g), g.plus_badge())),
    ("ActFileOpen", folder),
    ("ActFileSave", mg.floppy),
    ("ActEventSaveAs", lambda g: (mg.floppy(g), g.ellipse(13, 13, 23, 23, LIGHT, DARK, 1.2),
                                  g.poly([(16.5, 15.5), (21, 18), (16.5, 20.5)], DARK, None))),
    ("ActEditUndo", lambda g: curved(g, True)),
    ("ActEditRedo", lambda g: curved(g, False)),
    ("ActEditCopyLayer", copy),
    ("ActEditPasteNew", paste),
    ("ActEditCut", cut),
    ("ActEditFill", bucket),
    ("ActEditDelete", mg.trash),
    ("ActLyrTrans", transform),
    ("ActSelAll", sel),
    ("ActSelCancel", lambda g: (sel(g), g.cross_badge())),
    ("ActSelInvert", sel_invert),
    ("ActViewZoomI", lambda g: mg.magnifier(g, "+")),
    ("ActViewZoomO", lambda g: mg.magnifier(g, "-")),
    ("ActViewReset", reset_view),
    ("ActViewRotateCCW", lambda g: turn(g, False)),
    ("ActViewRotateCW", lambda g: turn(g, True)),
    ("ActViewRot0", lambda g: (mg.rotate_view(g), g.cross_badge())),
]


def main():
    for name, fn in ICONS:
        g = T()
        fn(g)
        g.save(name)
    with open(os.path.join(HERE, "..", "toolbar.qrc"), "w") as f:
        f.write('<!DOCTYPE RCC>\n<RCC version="1.0">\n  <qresource prefix="/toolbar">\n')
        for name, _ in ICONS:
            f.write('    <file alias="%s">toolbar/%s.png</file>\n' % (name, name))
        f.write("  </qresource>\n</RCC>\n")


if __name__ == "__main__":
    main()

#!/usr/bin/python3
"""Draws the program's 50 cursors: 32 x 32 RGBA, black shapes in a white halo. Each PNG
keeps its hot spot in a text entry "HotSpot" ("x,y"), which the program reads. Tool
shapes come from the glyph script. Run by hand after changing a drawing; the PNG files it
writes are kept in the tree:

    /usr/bin/python3 data/cursors/make_cursors.py
"""
import math
import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "glyphs"))
import make_glyphs as mg  # noqa: E402
from PIL import Image, ImageDraw, ImageFilter  # noqa: E402
from PIL.PngImagePlugin import PngInfo  # noqa: E402

S = 4
N = 32
BLACK = (0, 0, 0, 255)
WHITE = (255, 255, 255, 255)


class C:
    def __init__(self):
        self.im = Image.new("RGBA", (N * S, N * S), (0, 0, 0, 0))
        self.d = ImageDraw.Draw(self.im)

    def glyph(self, fn, x, y, size=20):
        g = mg.G()
        fn(g)
        self.im.alpha_composite(g.im.resize((size * S, size * S), Image.LANCZOS), (x * S, y * S))

    def line(self, pts, w=1.0, fill=BLACK):
        self.d.line([(x * S, y * S) for x, y in pts], fill=fill, width=max(1, round(w * S)))

    def poly(self, pts, fill=BLACK, outline=None):
        self.d.polygon([(x * S, y * S) for x, y in pts], fill=fill, outline=outline)

    def ellipse(self, x0, y0, x1, y1, fill=None, outline=BLACK, w=1.0):
        self.d.ellipse((x0 * S, y0 * S, x1 * S, y1 * S), fill=fill, outline=outline, width=round(w * S))

    def cross(self, x, y, arm=5):
        hx, hy = x + 0.5, y + 0.5
        self.line([(hx - arm, hy), (hx - 1.5, hy)])
        self.line([(hx + 1.5, hy), (hx + arm, hy)])
        self.line([(hx, hy - arm), (hx, hy - 1.5)])
        self.line([(hx, hy + 1.5), (hx, hy + arm)])

    def pointer(self):
        self.poly([(1, 1), (1, 17), (5, 13), (8, 20), (10.5, 19), (7.5, 12), (13, 12)], BLACK, WHITE)

    def badge(self, kind, x=22, y=22):
        self.d.rectangle((x * S, y * S, (x + 9) * S, (y + 9) * S), fill=WHITE, outline=BLACK, width=S)
        cx, cy = x + 4.5, y + 4.5
        if kind in ("+", "-"):
            self.line([(cx - 3, cy), (cx + 3, cy)], 1.4)
        if kind == "+":
            self.line([(cx, cy - 3), (cx, cy + 3)], 1.4)
        if kind == "and":
            self.line([(cx - 3, cy + 3), (cx, cy - 3), (cx + 3, cy + 3)], 1.4)
        if kind == "x":
            self.line([(cx - 2.5, cy - 2.5), (cx + 2.5, cy + 2.5)], 1.4)
            self.line([(cx + 2.5, cy - 2.5), (cx - 2.5, cy + 2.5)], 1.4)

    def double_arrow(self, angle, r=11, cx=16, cy=16):
        a = math.radians(angle)
        dx, dy = math.cos(a), math.sin(a)
        self.line([(cx - dx * (r - 3), cy - dy * (r - 3)), (cx + dx * (r - 3), cy + dy * (r - 3))], 1.6)
        for s in (1, -1):
            tx, ty = cx + s * dx * r, cy + s * dy * r
            bx, by = cx + s * dx * (r - 5), cy + s * dy * (r - 5)
            self.poly([(tx, ty), (bx - dy * 3.5, by + dx * 3.5), (bx + dy * 3.5, by - dx * 3.5)])

    def turn_arrow(self, angle, cx=16, cy=16, r=9):
        a0 = angle - 60
        pts = [(cx + r * math.cos(math.radians(a0 + t)), cy + r * math.sin(math.radians(a0 + t))) for t in range(0, 121, 8)]
        self.line(pts, 1.6)
        for end, sgn in ((a0, -1), (a0 + 120, 1)):
            e = math.radians(end)
            tx, ty = cx + r * math.cos(e), cy + r * math.sin(e)
            tdx, tdy = -math.sin(e) * sgn, math.cos(e) * sgn  # along the arc, outwards
            nx, ny = math.cos(e), math.sin(e)
            tipx, tipy = tx + tdx * 3.5, ty + tdy * 3.5
            self.poly([(tipx, tipy), (tx + nx * 3.2, ty + ny * 3.2), (tx - nx * 3.2, ty - ny * 3.2)])

    def save(self, name, hot):
        small = self.im.resize((N, N), Image.LANCZOS)
        alpha = small.getchannel("A").point(lambda a: 255 if a > 24 else 0)
        halo = alpha.filter(ImageFilter.MaxFilter(3))
        out = Image.new("RGBA", (N, N), (255, 255, 255, 0))
        out.putalpha(halo)
        out.alpha_composite(small)
        info = PngInfo()
        info.add_text("HotSpot", "%d,%d" % hot)
        out.save(os.path.join(HERE, name + ".png"), pnginfo=info)


def dashed_rect(c, x0, y0, x1, y1):
    for (ax, ay), (bx, by) in (((x0, y0), (x1, y0)), ((x1, y0), (x1, y1)), ((x1, y1), (x0, y1)), ((x0, y1), (x0, y0))):
        n = int(max(abs(bx - ax), abs(by - ay)) // 2)
        for i in range(0, n, 2):
            c.line([(ax + (bx - ax) * i / n, ay + (by - ay) * i / n), (ax + (bx - ax) * (i + 1) / n, ay + (by - ay) * (i + 1) / n)], 1.0)


def tool(fn, badge=None):
    def draw(c):
        c.cross(6, 6)
        c.glyph(fn, 10, 10, 20)
        if badge:
            c.badge(badge, 0, 22)
    return draw, (6, 6)


def select(badge=None):
    def draw(c):
        c.cross(6, 6)
        dashed_rect(c, 12, 12, 27, 24)
        if badge:
            c.badge(badge)
    return draw, (6, 6)


def with_pointer(extra):
    def draw(c):
        c.pointer()
        extra(c)
    return draw, (1, 1)


def centred(fn):
    return fn, (16, 16)


def wand(badge=None):
    def draw(c):
        c.cross(6, 6)
        c.glyph(mg.magic_wand, 8, 8, 20)
        if badge:
            c.badge(badge)
    return draw, (6, 6)


def spuit(badge=None):
    def draw(c):
        c.glyph(mg.eyedropper, 0, 8, 24)
        if badge:
            c.badge(badge)
    return draw, (2, 29)


def detail(badge=None):
    def draw(c):
        c.cross(6, 6)
        c.glyph(lambda g: g.dashed(mg.poly_pts()), 10, 9, 20)
        if badge:
            c.badge(badge)
    return draw, (6, 6)


def ibeam(c):
    c.line([(12, 6), (20, 6)], 1.4)
    c.line([(12, 26), (20, 26)], 1.4)
    c.line([(16, 6), (16, 26)], 1.4)


def no_entry(c):
    c.ellipse(6, 6, 26, 26, None, BLACK, 2.2)
    c.line([(9.5, 22.5), (22.5, 9.5)], 2.2)


def anchor(c):
    c.ellipse(10, 10, 22, 22, None, BLACK, 1.6)
    c.cross(15.5, 15.5, 8)


CURSORS = [
    ("CR_SELECT", select()), ("CR_SELECTPLUS", select("+")), ("CR_SELECTMINUS", select("-")),
    ("CR_SELECTAND", select("and")),
    ("CR_DRAG", with_pointer(lambda c: c.d.rectangle((14 * S, 20 * S, 24 * S, 28 * S), fill=WHITE, outline=BLACK, width=S))),
    ("CR_COPY", with_pointer(lambda c: c.badge("+"))), ("CR_DELETE", with_pointer(lambda c: c.badge("x"))),
    ("CR_PENCIL", tool(mg.pencil)), ("CR_ERASER", tool(mg.eraser)), ("CR_BRUSH", tool(mg.watercolor)),
    ("CR_AIRBRUSH", tool(mg.airbrush)), ("CR_BLUR", tool(mg.blur)), ("CR_FINGERTIP", tool(mg.fingertip)),
    ("CR_SPREAD", tool(mg.spread)), ("CR_BURN", tool(mg.burn)), ("CR_DODGE", tool(mg.dodge)),
    ("CR_BUCKET", tool(lambda g: (g.poly([(4, 10), (12, 3), (19, 10), (11, 18)], mg.LIGHT),
                                  g.poly([(19, 10), (21, 16), (22, 18), (20, 19.5), (18.5, 17)], mg.DARK, None)))),
    ("CR_MAGICWAND", wand()), ("CR_MAGICWANDPLUS", wand("+")), ("CR_MAGICWANDMINUS", wand("-")),
    ("CR_MAGICWANDAND", wand("and")),
    ("CR_MOVE", centred(lambda c: c.glyph(mg.move_cross, 4, 4, 24))),
    ("CR_TEXT", centred(ibeam)),
    ("CR_SPUIT", spuit()), ("CR_SPUITPLUS", spuit("+")), ("CR_SPUITMINUS", spuit("-")),
    ("CR_GRABBER", centred(lambda c: c.glyph(mg.hand, 4, 4, 24))),
    ("CR_ZOOMIN", (lambda c: c.glyph(lambda g: mg.magnifier(g, "+"), 2, 2, 24), (11, 11))),
    ("CR_ZOOMOUT", (lambda c: c.glyph(lambda g: mg.magnifier(g, "-"), 2, 2, 24), (11, 11))),
    ("CR_DETAIL", detail()), ("CR_DETAILPLUS", detail("+")), ("CR_DETAILMINUS", detail("-")),
    ("CR_DETAILAND", detail("and")),
    ("CR_TRANSFORMRECT", with_pointer(lambda c: c.d.rectangle((14 * S, 18 * S, 28 * S, 28 * S), outline=BLACK, width=S))),
]
CURSORS += [("CR_TRANSFORMSCALE%d" % a, centred(lambda c, a=a: c.double_arrow(-a))) for a in (0, 45, 90, 135)]
CURSORS += [("CR_TRANSFORMROT%d" % a, centred(lambda c, a=a: c.turn_arrow(-a - 90))) for a in range(0, 360, 45)]
CURSORS += [
    ("CR_TRANSFORMANCHOR", centred(anchor)),
    ("CR_TRANSFORMCTRL", with_pointer(lambda c: c.d.rectangle((16 * S, 20 * S, 23 * S, 27 * S), fill=BLACK))),
    ("CR_MOVESELECTAREA", with_pointer(lambda c: (dashed_rect(c, 13, 17, 29, 29), c.glyph(mg.move_cross, 15, 17, 12)))),
    ("CR_NO", centred(no_entry)),
]


def main():
    for name, (draw, hot) in CURSORS:
        c = C()
        draw(c)
        c.save(name, hot)
    assert len(CURSORS) == 50, len(CURSORS)
    with open(os.path.join(HERE, "..", "cursors.qrc"), "w") as f:
        f.write('<!DOCTYPE RCC>\n<RCC version="1.0">\n  <qresource prefix="/cursors">\n')
        for name, _ in CURSORS:
            f.write('    <file alias="%s">cursors/%s.png</file>\n' % (name, name))
        f.write("  </qresource>\n</RCC>\n")


if __name__ == "__main__":
    main()

#!/usr/bin/python3
"""Draws the program's glyph masks and grabber button pictures.

Glyphs are 24 x 24 PNG masks: the green channel is the shade (255 light, 0 dark) and
alpha the shape; the program paints them in the desktop's colours. They are drawn at
four times the size on a 24-unit grid and reduced, which anti-aliases every edge.
Run by hand after changing a drawing; the PNG files it writes are kept in the tree:

    /usr/bin/python3 data/glyphs/make_glyphs.py
"""
import math
import os

from PIL import Image, ImageDraw

HERE = os.path.dirname(os.path.abspath(__file__))
S = 4  # supersampling
DARK, MID, LIGHT = 0, 128, 255


class G:
    def __init__(self, size=24):
        self.size = size
        self.im = Image.new("RGBA", (size * S, size * S), (0, 0, 0, 0))
        self.d = ImageDraw.Draw(self.im)

    @staticmethod
    def _c(shade):
        return (shade, shade, shade, 255)

    @staticmethod
    def _p(pts):
        return [(x * S, y * S) for x, y in pts]

    def line(self, pts, w=1.6, shade=DARK):
        self.d.line(self._p(pts), fill=self._c(shade), width=max(1, round(w * S)), joint="curve")
        for x, y in (pts[0], pts[-1]):  # round caps
            r = w * S / 2
            self.d.ellipse((x * S - r, y * S - r, x * S + r, y * S + r), fill=self._c(shade))

    def poly(self, pts, fill=LIGHT, outline=DARK, w=1.4):
        self.d.polygon(self._p(pts), fill=self._c(fill) if fill is not None else None)
        if outline is not None:
            self.line(list(pts) + [pts[0]], w, outline)

    def rect(self, x0, y0, x1, y1, fill=LIGHT, outline=DARK, w=1.4):
        self.poly([(x0, y0), (x1, y0), (x1, y1), (x0, y1)], fill, outline, w)

    def ellipse(self, x0, y0, x1, y1, fill=LIGHT, outline=DARK, w=1.4):
        box = (x0 * S, y0 * S, x1 * S, y1 * S)
        if fill is not None:
            self.d.ellipse(box, fill=self._c(fill))
        if outline is not None:
            self.d.ellipse(box, outline=self._c(outline), width=max(1, round(w * S)))

    def arc(self, x0, y0, x1, y1, a0, a1, w=1.6, shade=DARK):
        self.d.arc((x0 * S, y0 * S, x1 * S, y1 * S), a0, a1, fill=self._c(shade), width=round(w * S))

    def dashed(self, pts, w=1.2, dash=2.0, shade=DARK, closed=True):
        pts = list(pts) + ([pts[0]] if closed else [])
        on, left = True, dash
        for (x0, y0), (x1, y1) in zip(pts, pts[1:]):
            seg = math.hypot(x1 - x0, y1 - y0)
            t = 0.0
            while t < seg - 1e-6:
                step = min(left, seg - t)
                if on:
                    a, b = t / seg, (t + step) / seg
                    self.d.line(self._p([(x0 + (x1 - x0) * a, y0 + (y1 - y0) * a),
                                         (x0 + (x1 - x0) * b, y0 + (y1 - y0) * b)]),
                                fill=self._c(shade), width=round(w * S))
                t += step
                left -= step
                if left <= 1e-6:
                    on, left = not on, dash

    def dashed_ellipse(self, cx, cy, rx, ry, n=28):
        pts = [(cx + rx * math.cos(2 * math.pi * i / n), cy + ry * math.sin(2 * math.pi * i / n)) for i in range(n)]
        self.dashed(pts, dash=1.8)

    def arrow(self, x0, y0, x1, y1, w=1.6, head=3.5, shade=DARK):
        a = math.atan2(y1 - y0, x1 - x0)
        self.line([(x0, y0), (x1 - math.cos(a) * head * 0.6, y1 - math.sin(a) * head * 0.6)], w, shade)
        l = (x1 - head * math.cos(a - 0.5), y1 - head * math.sin(a - 0.5))
        r = (x1 - head * math.cos(a + 0.5), y1 - head * math.sin(a + 0.5))
        self.poly([(x1, y1), l, r], fill=shade, outline=None)

    def digit(self, ch, x, y, h=7.0, w=1.5):
        """A seven-segment digit with a light halo, top-left at (x, y)."""
        wd = h * 0.55
        seg = {"a": [(0, 0), (1, 0)], "b": [(1, 0), (1, .5)], "c": [(1, .5), (1, 1)], "d": [(0, 1), (1, 1)],
               "e": [(0, .5), (0, 1)], "f": [(0, 0), (0, .5)], "g": [(0, .5), (1, .5)]}
        on = {"1": "bc", "3": "abcdg", "4": "fgbc", "5": "afgcd", "+": "", "x": ""}[ch]
        self.rect(x - 1.2, y - 1.2, x + wd + 1.2, y + h + 1.2, fill=LIGHT, outline=None)
        for s in on:
            self.line([(x + px * wd, y + py * h) for px, py in seg[s]], w)

    def badge(self, ch):
        self.digit(ch, 17.5, 15.5, 6.5, 1.4)

    def plus_badge(self, minus=False):
        self.ellipse(15, 15, 23, 23, LIGHT, DARK, 1.2)
        self.line([(16.8, 19), (21.2, 19)], 1.5)
        if not minus:
            self.line([(19, 16.8), (19, 21.2)], 1.5)

    def cross_badge(self):
        self.ellipse(15, 15, 23, 23, LIGHT, DARK, 1.2)
        self.line([(17, 17), (21, 21)], 1.5)
        self.line([(21, 17), (17, 21)], 1.5)

    def tick_badge(self):
        self.ellipse(15, 15, 23, 23, LIGHT, DARK, 1.2)
        self.line([(16.8, 19.2), (18.6, 21), (21.4, 16.8)], 1.5)

    def save(self, name):
        small = self.im.resize((self.size, self.size), Image.LANCZOS)
        px = small.load()
        out = Image.new("RGBA", small.size)
        po = out.load()
        for y in range(small.size[1]):
            for x in range(small.size[0]):
                r, g, b, a = px[x, y]
                po[x, y] = (g, g, g, a)
        out.save(os.path.join(HERE, name + ".png"))


# ---- tool shapes ------------------------------------------------------------------

def pencil(g):
    g.poly([(4, 20), (5.5, 15), (16, 4.5), (19.5, 8), (9, 18.5)], LIGHT)
    g.line([(14, 6.5), (17.5, 10)], 1.2)
    g.poly([(4, 20), (5.2, 16.2), (7.8, 18.8)], DARK, None)


def eraser(g):
    g.poly([(3, 15), (12, 6), (20, 14), (11, 23)], LIGHT)
    g.poly([(3, 15), (7, 11), (15, 19), (11, 23)], MID)
    g.line([(11, 23), (21, 23)], 1.2)


def watercolor(g):
    g.poly([(14, 3), (20, 9), (12, 14), (9, 11)], LIGHT)
    g.poly([(9, 11), (12, 14), (8, 19), (4, 20), (5, 16)], DARK, None)
    g.ellipse(14, 15, 20, 21, MID, DARK, 1.2)


def airbrush(g):
    g.rect(3, 9, 12, 20, LIGHT)
    g.rect(5, 6, 10, 9, MID)
    for x, y in [(15, 8), (17, 12), (19, 9), (16, 15), (20, 14), (21, 18), (18, 18), (14, 11)]:
        g.ellipse(x - 0.9, y - 0.9, x + 0.9, y + 0.9, DARK, None)


def blur(g):
    g.poly([(12, 2), (18, 12), (18.5, 15), (16, 20), (12, 21.5), (8, 20), (5.5, 15), (6, 12)], LIGHT)
    g.arc(8, 11, 16, 19, 100, 170, 1.2)


def fingertip(g):
    # A finger coming in from the top right, its rounded tip pressing a smear.
    g.line([(2.5, 21.5), (7, 19.5), (10, 19)], 3.0, MID)
    g.poly([(24, 2.5), (24, 10.5), (15.5, 19.5), (11.5, 20.5), (9.5, 18.5), (10.5, 14.5), (19, 5)], LIGHT, None)
    g.line([(24, 2.5), (19, 5), (10.5, 14.5), (9.5, 18.5), (11.5, 20.5), (15.5, 19.5), (24, 10.5)], 1.4)
    g.poly([(12.2, 14.8), (15.2, 11.8), (17, 13.6), (14, 16.6)], MID, DARK, 1.0)  # the nail
    g.line([(19.5, 9.5), (21, 11)], 1.0)  # a knuckle crease


def spread(g):
    for a in (-60, -30, 0, 30, 60):
        r = math.radians(a - 90)
        g.line([(12, 16), (12 + 8 * math.cos(r), 16 + 8 * math.sin(r))], 1.6)
    g.ellipse(9, 13, 15, 19, DARK, None)


def burn(g):
    g.poly([(12, 2), (17, 9), (18, 15), (15, 21), (9, 21), (6, 15), (7, 10), (10, 12)], MID)
    g.poly([(12, 11), (14.5, 15), (13.5, 19), (10.5, 19), (9.5, 16)], DARK, None)


def dodge(g):
    g.ellipse(6, 2, 18, 14, LIGHT)
    g.line([(12, 14), (12, 22)], 1.8)


def seed_eraser(g):
    eraser(g)
    g.line([(17, 3), (17, 8)], 1.2)
    g.line([(14.5, 5.5), (19.5, 5.5)], 1.2)


# ---- figures -----------------------------------------------------------------------

def locus(g):
    g.line([(3, 18), (6, 10), (10, 14), (13, 6), (17, 15), (21, 8)], 1.6)


def poly_pts():
    return [(12, 3), (21, 9), (18, 20), (6, 20), (3, 9)]


def lasso_pts():
    return [(5 + 8 * math.cos(a) + 2 * math.cos(3 * a), 11 + 7 * math.sin(a)) for a in
            [2 * math.pi * i / 24 for i in range(24)]]


def shift(pts, dx):
    return [(x + dx, y) for x, y in pts]


def select_ellipse(g):
    g.dashed_ellipse(12, 12, 9, 7)


def magic_wand(g):
    g.line([(4, 20), (14, 10)], 2.2)
    for a in range(0, 360, 45):
        r = math.radians(a)
        g.line([(17 + 2 * math.cos(r), 7 + 2 * math.sin(r)), (17 + 4.5 * math.cos(r), 7 + 4.5 * math.sin(r))], 1.1)


def move_cross(g, cx=12, cy=12, r=9):
    g.arrow(cx, cy, cx, cy - r)
    g.arrow(cx, cy, cx, cy + r)
    g.arrow(cx, cy, cx - r, cy)
    g.arrow(cx, cy, cx + r, cy)


def letter_t(g, x=12, top=4, bottom=20, half=7):
    g.line([(x - half, top), (x + half, top)], 2.4)
    g.line([(x, top), (x, bottom)], 2.4)


def crop(g):
    g.line([(6, 2), (6, 18), (22, 18)], 2.2)
    g.line([(2, 6), (18, 6), (18, 22)], 2.2)


def eyedropper(g):
    g.poly([(3, 21), (4, 17), (12, 9), (15, 12), (7, 20)], LIGHT)
    g.poly([(13, 6), (16, 3), (21, 8), (18, 11)], DARK, None)
    g.line([(11, 8), (16, 13)], 1.6)


def hand(g):
    g.poly([(6, 13), (6, 7), (8, 6.5), (9, 12), (9, 4), (11, 3.5), (12, 11), (12, 3), (14, 3), (15, 11),
            (15.5, 5), (17.5, 5), (18, 14), (17, 19), (14, 22), (10, 22), (6.5, 18), (3, 13), (4.5, 11.5)], LIGHT)


def rotate_view(g):
    g.arc(4, 4, 20, 20, 300, 200, 1.8)
    g.arrow(7.5, 17.5, 4.3, 14.2, 1.8)
    g.rect(9, 9, 15, 15, MID, DARK, 1.2)


def magnifier(g, sign=None):
    g.ellipse(3, 3, 16, 16, LIGHT, DARK, 1.8)
    g.line([(14.5, 14.5), (21, 21)], 3.0)
    if sign:
        g.line([(6.5, 9.5), (12.5, 9.5)], 1.6)
        if sign == "+":
            g.line([(9.5, 6.5), (9.5, 12.5)], 1.6)


def checker(g, x0, y0, x1, y1, cell=3):
    y = y0
    row = 0
    while y < y1:
        x = x0 + (cell if row % 2 else 0)
        while x < x1:
            g.rect(x, y, min(x + cell, x1), min(y + cell, y1), MID, None)
            x += 2 * cell
        y += cell
        row += 1


def opacity(g):
    g.rect(3, 3, 21, 21, LIGHT)
    checker(g, 3.7, 3.7, 20.3, 20.3)
    g.poly([(21, 3), (21, 21), (3, 21)], DARK, None)


def page(g):
    g.poly([(5, 2), (15, 2), (19, 6), (19, 22), (5, 22)], LIGHT)
    g.line([(15, 2), (15, 6), (19, 6)], 1.2)


def trash(g):
    g.poly([(6, 7), (18, 7), (17, 22), (7, 22)], LIGHT)
    g.line([(4, 6), (20, 6)], 1.8)
    g.line([(10, 3), (14, 3)], 1.8)
    for x in (10, 12, 14):
        g.line([(x, 10), (x, 19)], 1.0)


def floppy(g):
    g.poly([(3, 3), (18, 3), (21, 6), (21, 21), (3, 21)], MID)
    g.rect(7, 3, 16, 9, LIGHT)
    g.rect(6, 13, 18, 21, LIGHT)


def antialias(g):
    g.poly([(3, 21), (3, 15), (7, 15), (7, 11), (11, 11), (11, 21)], DARK, None)
    g.poly([(13, 21), (13, 19), (21, 6), (21, 21)], MID, DARK, 1.0)


def brush_space(g):
    for x in (5, 12, 19):
        g.ellipse(x - 2.6, 9.4, x + 2.6, 14.6, DARK, None)
    g.line([(5, 19), (19, 19)], 1.0)
    g.line([(5, 17.5), (5, 20.5)], 1.0)
    g.line([(12, 17.5), (12, 20.5)], 1.0)


def small_pen(g, x=0, y=0):
    g.poly([(x + 2, y + 13), (x + 3, y + 10), (x + 10, y + 3), (x + 12, y + 5), (x + 5, y + 12)], LIGHT, DARK, 1.2)


def prs_density(g):
    small_pen(g)
    g.poly([(9, 21), (22, 21), (22, 11)], MID, DARK, 1.0)


def prs_radius(g):
    small_pen(g)
    for i, x in enumerate((11, 15, 19.5)):
        r = 0.9 + i * 0.9
        g.ellipse(x - r, 18 - r, x + r, 18 + r, DARK, None)


def nib_radius(g):
    g.ellipse(3, 3, 21, 21, LIGHT, DARK, 1.4)
    g.arrow(12, 12, 19.5, 12, 1.4, 3)
    g.ellipse(10.8, 10.8, 13.2, 13.2, DARK, None)


def nib_min(g):
    g.ellipse(3, 3, 21, 21, None, MID, 1.2)
    g.ellipse(8, 8, 16, 16, LIGHT, DARK, 1.4)
    g.arrow(12, 12, 15.5, 12, 1.2, 2.4)


def ramp(g, x0=3, y0=5, x1=21, y1=19):
    n = 9
    for i in range(n):
        shade = int(255 * i / (n - 1))
        g.rect(x0 + (x1 - x0) * i / n, y0, x0 + (x1 - x0) * (i + 1) / n, y1, shade, None)
    g.rect(x0, y0, x1, y1, None, DARK, 1.2)


def tone_dots(g, x0=3, y0=5, x1=21, y1=19):
    g.rect(x0, y0, x1, y1, LIGHT, DARK, 1.2)
    for j in range(4):
        for i in range(5):
            r = 0.5 + i * 0.35
            cx, cy = x0 + 2.2 + i * 3.4 + (j % 2) * 1.7, y0 + 2.2 + j * 3.3
            if cx < x1 - 1:
                g.ellipse(cx - r, cy - r, cx + r, cy + r, DARK, None)


def grad_linear(g):
    ramp(g, 3, 3, 21, 21)


def grad_radial(g):
    for i, r in enumerate((9, 7, 5, 3, 1.5)):
        shade = int(255 * (i + 1) / 6)
        g.ellipse(12 - r, 12 - r, 12 + r, 12 + r, 255 - shade, None)
    g.ellipse(3, 3, 21, 21, None, DARK, 1.2)


def grad_circle(g):
    g.rect(3, 3, 21, 21, LIGHT)
    for i, r in enumerate((8, 5.5, 3)):
        g.ellipse(12 - r, 12 - r, 12 + r, 12 + r, None, DARK if i % 2 == 0 else MID, 1.6)


def grad_wave(g, kind):
    pts = []
    for i in range(41):
        x = 3 + 18 * i / 40
        t = i / 40
        if kind == "return":
            y = 19 - 14 * (1 - abs(2 * t - 1))
        elif kind == "repeat":
            y = 19 - 14 * ((2 * t) % 1.0)
        else:
            y = 19 - 14 * min(1.0, t * 1.6)
        pts.append((x, y))
    g.line(pts, 1.6)
    g.line([(3, 21), (21, 21)], 1.0, MID)


def infinity(g):
    pts = [(12 + 8 * math.cos(a) / (1 + math.sin(a) ** 2), 12 + 8 * math.sin(a) * math.cos(a) / (1 + math.sin(a) ** 2))
           for a in [2 * math.pi * i / 48 for i in range(49)]]
    g.line(pts, 2.0)


def remind(g):
    grad_linear(g)
    g.ellipse(13, 13, 23, 23, LIGHT, DARK, 1.2)
    g.arc(15, 15, 21, 21, 20, 300, 1.3)
    g.arrow(20.5, 16.5, 21.2, 18.6, 1.0, 2)


def grid(g):
    g.rect(3, 3, 21, 21, LIGHT)
    for v in (9, 15):
        g.line([(v, 3), (v, 21)], 1.0)
        g.line([(3, v), (21, v)], 1.0)


def hue_ring(g, cx, cy, r):
    for i in range(12):
        a0 = i * 30
        g.d.pieslice(((cx - r) * S, (cy - r) * S, (cx + r) * S, (cy + r) * S), a0, a0 + 30,
                     fill=G._c(int(255 * (i % 2) * 0.6 + 40)))
    rr = r * 0.55
    g.ellipse(cx - rr, cy - rr, cx + rr, cy + rr, LIGHT, None)
    g.ellipse(cx - r, cy - r, cx + r, cy + r, None, DARK, 1.0)


def sv_square(g, x0, y0, x1, y1):
    g.rect(x0, y0, x1, y1, LIGHT, DARK, 1.0)
    g.poly([(x1, y0), (x1, y1), (x0, y1)], MID, None)


def slider_bar(g, x0, y0, x1, y1, knob):
    g.rect(x0, y0, x1, y1, LIGHT, DARK, 1.0)
    g.line([(knob, y0 - 1.5), (knob, y1 + 1.5)], 1.6)


def flat(g):
    g.ellipse(3, 3, 21, 21, DARK, None)
    g.ellipse(7, 7, 17, 17, DARK, None)


def add(g):
    g.ellipse(3, 3, 21, 21, MID, DARK, 1.2)
    g.line([(8, 12), (16, 12)], 2.0)
    g.line([(12, 8), (12, 16)], 2.0)


def offset(g, vertical):
    tone_dots(g, 3, 3, 21, 21)
    if vertical:
        g.arrow(12, 19, 12, 5, 2.0, 4)
    else:
        g.arrow(5, 12, 19, 12, 2.0, 4)


def invert(g):
    g.ellipse(3, 3, 21, 21, LIGHT, DARK, 1.4)
    g.d.pieslice((3 * S, 3 * S, 21 * S, 21 * S), 90, 270, fill=G._c(DARK))


def protect_alpha(g):
    g.rect(3, 3, 21, 21, LIGHT)
    checker(g, 3.7, 3.7, 20.3, 20.3)
    padlock(g, 9.5, 9)


def padlock(g, x=7, y=5, big=False):
    k = 1.0 if big else 0.62
    g.arc(x + 1.5 * k, y - 4 * k, x + 8.5 * k, y + 4 * k, 180, 360, 1.8 * k + 0.4)
    g.rect(x, y, x + 10 * k, y + 9 * k, DARK if not big else MID, DARK, 1.2)


def extend(g):
    g.rect(7, 7, 17, 17, MID)
    for (x0, y0, x1, y1) in ((7, 7, 3, 3), (17, 7, 21, 3), (17, 17, 21, 21), (7, 17, 3, 21)):
        g.arrow(x0, y0, x1, y1, 1.4, 3)


def folder(g):
    g.poly([(2, 6), (9, 6), (11, 8), (22, 8), (22, 20), (2, 20)], MID)
    g.line([(2, 10), (22, 10)], 1.0)


def play(g):
    g.poly([(7, 4), (19, 12), (7, 20)], DARK, None)


def pause(g):
    g.rect(6, 4, 10, 20, DARK, None)
    g.rect(14, 4, 18, 20, DARK, None)


def step(g):
    g.poly([(5, 4), (15, 12), (5, 20)], DARK, None)
    g.rect(16, 4, 19.5, 20, DARK, None)


def stop(g):
    g.rect(5, 5, 19, 19, DARK, None)


def menu(g):
    for y in (6, 12, 18):
        g.line([(4, y), (20, y)], 2.2)


def transform_frame(g):
    g.rect(4, 4, 20, 20, None, DARK, 1.0)
    for x, y in ((4, 4), (20, 4), (20, 20), (4, 20)):
        g.rect(x - 1.8, y - 1.8, x + 1.8, y + 1.8, LIGHT, DARK, 1.0)


def datum(g):
    transform_frame(g)
    g.ellipse(9, 9, 15, 15, LIGHT, DARK, 1.2)
    g.line([(12, 7), (12, 17)], 1.0)
    g.line([(7, 12), (17, 12)], 1.0)


def scale(g):
    g.rect(3, 11, 13, 21, MID)
    g.rect(3, 3, 21, 21, None, DARK, 1.0)
    g.arrow(10, 14, 19, 5, 1.6, 3.5)


def scale_fix(g):
    scale(g)
    padlock(g, 15, 15)


def distortion(g):
    g.poly([(5, 4), (20, 7), (17, 20), (3, 17)], LIGHT)
    for x, y in ((5, 4), (20, 7), (17, 20), (3, 17)):
        g.rect(x - 1.8, y - 1.8, x + 1.8, y + 1.8, LIGHT, DARK, 1.0)


def ruler(g):
    g.poly([(2, 16), (16, 2), (22, 8), (8, 22)], LIGHT)
    for i in range(1, 7):
        x, y = 2 + 2 * i, 16 - 2 * i
        ln = 3.5 if i % 2 == 0 else 2.2
        g.line([(x, y), (x + ln * 0.7, y + ln * 0.7)], 1.0)


def select_brush(g):
    g.dashed([(3, 9), (14, 9), (14, 21), (3, 21)], dash=1.8)
    g.poly([(12, 13), (20, 3), (22, 5), (14, 15)], LIGHT, DARK, 1.2)
    g.poly([(12, 13), (14, 15), (10.5, 18), (9, 16.5)], DARK, None)


def select_eraser(g):
    g.dashed([(3, 9), (14, 9), (14, 21), (3, 21)], dash=1.8)
    g.poly([(10, 14), (16, 8), (22, 14), (16, 20)], LIGHT, DARK, 1.2)
    g.poly([(10, 14), (13, 11), (19, 17), (16, 20)], MID, DARK, 1.2)


def flip_h(g):
    g.line([(12, 2), (12, 22)], 1.0, MID)
    g.poly([(10, 5), (10, 19), (2, 19)], DARK, None)
    g.poly([(14, 5), (14, 19), (22, 19)], LIGHT, DARK, 1.2)


def clipping(g):
    g.rect(6, 3, 21, 14, LIGHT)
    g.line([(4, 8), (4, 20), (14, 20)], 1.6)
    g.arrow(4, 20, 16, 20, 1.6, 3.5)


def layer_mask(g):
    g.rect(3, 3, 21, 21, DARK, None)
    g.ellipse(7, 7, 17, 17, LIGHT, None)


def pen(g):
    g.poly([(12, 2), (17, 10), (14, 20), (10, 20), (7, 10)], LIGHT)
    g.line([(12, 7), (12, 15)], 1.1)
    g.ellipse(10.8, 13.8, 13.2, 16.2, DARK, None)
    g.rect(9.5, 20, 14.5, 23, DARK, None)


def layers(g):
    g.poly([(12, 3), (22, 8), (12, 13), (2, 8)], LIGHT)
    g.line([(2, 12.5), (12, 17.5), (22, 12.5)], 1.4)


def colour_sample(kind):
    def draw(g):
        if kind == "areaSlider":
            sv_square(g, 2, 2, 16, 22)
            slider_bar(g, 18.5, 2, 22, 22, 0)
            g.line([(17.5, 9), (22.5, 9)], 1.6)
        elif kind == "circleArea":
            hue_ring(g, 12, 12, 10.5)
            sv_square(g, 8.5, 8.5, 15.5, 15.5)
        elif kind == "circleSlider":
            hue_ring(g, 9.5, 9.5, 8)
            slider_bar(g, 2, 19.5, 22, 22.5, 14)
        else:
            for i, y in enumerate((3, 10, 17)):
                slider_bar(g, 2, y, 22, y + 4, (8, 16, 12)[i])
    return draw


def with_badge(fn, ch):
    def draw(g):
        fn(g)
        g.badge(ch)
    return draw


def compose(*fns):
    def draw(g):
        for f in fns:
            f(g)
    return draw


GLYPHS = [
    ("zVGlyphToolPencil", pencil),
    ("zVGlyphToolPencil4", with_badge(pencil, "4")),
    ("zVGlyphToolPencil3", with_badge(pencil, "3")),
    ("zVGlyphToolEraser", eraser),
    ("zVGlyphToolMagicEraser", seed_eraser),
    ("zVGlyphToolEraser4", with_badge(eraser, "4")),
    ("zVGlyphToolEraser3", with_badge(eraser, "3")),
    ("zVGlyphToolWaterColor", watercolor),
    ("zVGlyphToolWaterColor4", with_badge(watercolor, "4")),
    ("zVGlyphToolWaterColor3", with_badge(watercolor, "3")),
    ("zVGlyphToolAirBrush", airbrush),
    ("zVGlyphToolAirBrush4", with_badge(airbrush, "4")),
    ("zVGlyphToolAirBrush3", with_badge(airbrush, "3")),
    ("zVGlyphToolBlur", blur),
    ("zVGlyphToolBlur3", with_badge(blur, "3")),
    ("zVGlyphToolFingertip", fingertip),
    ("zVGlyphToolFingertip3", with_badge(fingertip, "3")),
    ("zVGlyphToolSpread", spread),
    ("zVGlyphToolBurn", burn),
    ("zVGlyphToolBurn3", with_badge(burn, "3")),
    ("zVGlyphToolDodge", dodge),
    ("zVGlyphToolDodge3", with_badge(dodge, "3")),
    ("zVGlyphDrawLocus", locus),
    ("zVGlyphDrawLine", lambda g: g.line([(4, 20), (20, 4)], 1.8)),
    ("zVGlyphDrawCurve", lambda g: g.line([(3 + 18 * t / 20, 19 - 14 * math.sin(math.pi * t / 20)) for t in range(21)], 1.8)),
    ("zVGlyphDrawPolyline", lambda g: g.line([(3, 19), (8, 6), (14, 16), (21, 5)], 1.6)),
    ("zVGlyphDrawRect", lambda g: g.rect(4, 6, 20, 18, None, DARK, 1.8)),
    ("zVGlyphDrawEllipse", lambda g: g.ellipse(3, 5, 21, 19, None, DARK, 1.8)),
    ("zVGlyphDrawPolygon", lambda g: g.poly(poly_pts(), None, DARK, 1.8)),
    ("zVGlyphFillRect", lambda g: g.rect(4, 6, 20, 18, DARK, None)),
    ("zVGlyphFillEllipse", lambda g: g.ellipse(3, 5, 21, 19, DARK, None)),
    ("zVGlyphFillPolygon", lambda g: g.poly(poly_pts(), DARK, None)),
    ("zVGlyphFillLasso", lambda g: g.poly(shift(lasso_pts(), 7), DARK, None)),
    ("zVGlyphToolBucket", lambda g: (g.poly([(4, 10), (12, 3), (19, 10), (11, 18)], LIGHT),
                                     g.poly([(19, 10), (21, 16), (22, 18), (20, 19.5), (18.5, 17)], DARK, None))),
    ("zVGlyphGradient", lambda g: ramp(g, 3, 5, 21, 19)),
    ("zVGlyphToolSelectRect", lambda g: g.dashed([(3, 5), (21, 5), (21, 19), (3, 19)])),
    ("zVGlyphToolSelectEllipse", select_ellipse),
    ("zVGlyphToolSelectPolygon", lambda g: g.dashed(poly_pts())),
    ("zVGlyphToolSelectLasso", lambda g: (g.dashed(shift(lasso_pts(), 7), dash=1.8),
                                          g.line([(8, 17), (6, 21), (9, 23)], 1.2, DARK))),
    ("zVGlyphToolMagicWand", magic_wand),
    ("zVGlyphToolMoveLayer", move_cross),
    ("zVGlyphToolMoveLayerWithSelect", lambda g: (g.dashed([(2, 2), (22, 2), (22, 22), (2, 22)], dash=1.8),
                                                  move_cross(g, 12, 12, 7.5))),
    ("zVGlyphToolType", letter_t),
    ("zVGlyphToolTypeSelect", lambda g: (g.dashed([(2, 2), (22, 2), (22, 22), (2, 22)], dash=1.8),
                                         letter_t(g, 12, 6, 18, 5))),
    ("zVGlyphToolCrop", crop),
    ("zVGlyphToolEyedropper", eyedropper),
    ("zVGlyphToolHand", hand),
    ("zVGlyphViewRotate", rotate_view),
    ("zVGlyphToolZoom", lambda g: magnifier(g)),
    ("zVGlyphItemOpacity", opacity),
    ("zVGlyphItemCreate", lambda g: (page(g), g.plus_badge())),
    ("zVGlyphItemDelete", trash),
    ("zVGlyphItemSave", floppy),
    ("zVGlyphBrushAntiAlias", antialias),
    ("zVGlyphBrushSpace", brush_space),
    ("zVGlyphBrushOpacityControl", prs_density),
    ("zVGlyphBrushSizeControl", prs_radius),
    ("zVGlyphBrushSize", nib_radius),
    ("zVGlyphBrushMinimumSize", nib_min),
    ("zVGlyphGradEffect", lambda g: ramp(g, 3, 3, 17, 17)),
    ("zVGlyphGradEffectEnable", lambda g: (ramp(g, 3, 3, 17, 17), g.tick_badge())),
    ("zVGlyphGradEffectDisable", lambda g: (ramp(g, 3, 3, 17, 17), g.cross_badge())),
    ("zVGlyphToneEffect", lambda g: tone_dots(g, 3, 3, 17, 17)),
    ("zVGlyphToneEffectEnable", lambda g: (tone_dots(g, 3, 3, 17, 17), g.tick_badge())),
    ("zVGlyphToneEffectDisable", lambda g: (tone_dots(g, 3, 3, 17, 17), g.cross_badge())),
    ("zVGlyphGradLinear", grad_linear),
    ("zVGlyphGradRadial", grad_radial),
    ("zVGlyphGradCircle", grad_circle),
    ("zVGlyphGradReturn", lambda g: grad_wave(g, "return")),
    ("zVGlyphGradRepeat", lambda g: grad_wave(g, "repeat")),
    ("zVGlyphGradInfinity", infinity),
    ("zVGlyphGradRemind", remind),
    ("zVGlyphViewZoomIn", lambda g: magnifier(g, "+")),
    ("zVGlyphViewZoomOut", lambda g: magnifier(g, "-")),
    ("zVGlyphGrid", grid),
    ("zVGlyphColorAreaAndSlider", colour_sample("areaSlider")),
    ("zVGlyphColorCircleAndArea", colour_sample("circleArea")),
    ("zVGlyphColorCircleAndSlider", colour_sample("circleSlider")),
    ("zVGlyphColorSliders", colour_sample("sliders")),
    ("zVGlyphBrushFlat", flat),
    ("zVGlyphBrushAdd", add),
    ("zVGlyphToneOffsetX", lambda g: offset(g, False)),
    ("zVGlyphToneOffsetY", lambda g: offset(g, True)),
    ("zVGlyphToneInvert", invert),
    ("zVGlyphLayerProtectAlpha", protect_alpha),
    ("zVGlyphLayerExtend", extend),
    ("zVGlyphLayerLayerset", folder),
    ("zVGlyphEventLock", lambda g: padlock(g, 6, 10, True)),
    ("zVGlyphEventPlay", play),
    ("zVGlyphEventPause", pause),
    ("zVGlyphEventStep", step),
    ("zVGlyphEventStop", stop),
    ("zVGlyphEventLogMenu", menu),
    ("zVGlyphTransformDatum", datum),
    ("zVGlyphTransformScale", scale),
    ("zVGlyphTransformScaleFix", scale_fix),
    ("zVGlyphTransformDistortion", distortion),
    ("zVGlyphRulerEdit", ruler),
    ("zVGlyphToolSelectBrush", select_brush),
    ("zVGlyphToolSelectEraser", select_eraser),
    ("zVGlyphViewFlipHorizontal", flip_h),
    ("zVGlyphLayerClipping", clipping),
    ("zVGlyphLayerMask", layer_mask),
    ("zVGlyphToolPen", pen),
    ("zVGlyphLayerLock", lambda g: (layers(g), padlock(g, 14, 14))),
]


# ---- grabber buttons: small full-colour pictures -------------------------------------

def grabber(name, draw, active, pressed=False):
    size = 16
    im = Image.new("RGBA", (size * S, size * S), (0, 0, 0, 0))
    d = ImageDraw.Draw(im)
    face = (255, 236, 200, 255) if active else (236, 236, 236, 255)
    if pressed:
        face = (200, 220, 255, 255) if not active else (170, 200, 255, 255)
    edge = (200, 120, 40, 255) if active else (120, 120, 120, 255)
    d.rounded_rectangle((0, 0, size * S - 1, size * S - 1), radius=3 * S, fill=face, outline=edge, width=S)
    draw(d, (60, 60, 60, 255))
    im.resize((size, size), Image.LANCZOS).save(os.path.join(HERE, name + ".png"))


def zoom_cancel(d, ink):
    d.ellipse((3 * S, 3 * S, 11 * S, 11 * S), outline=ink, width=int(1.3 * S))
    d.line((10 * S, 10 * S, 13.5 * S, 13.5 * S), fill=ink, width=2 * S)
    d.line((5.3 * S, 5.3 * S, 8.7 * S, 8.7 * S), fill=(200, 40, 40, 255), width=int(1.2 * S))
    d.line((8.7 * S, 5.3 * S, 5.3 * S, 8.7 * S), fill=(200, 40, 40, 255), width=int(1.2 * S))


def actual_pixel(d, ink):
    for x in (3.5, 11.5):
        d.line((x * S, 4 * S, x * S, 12 * S), fill=ink, width=int(1.4 * S))
    d.rectangle((7 * S, 5.5 * S, 8.5 * S, 7 * S), fill=ink)
    d.rectangle((7 * S, 9 * S, 8.5 * S, 10.5 * S), fill=ink)


def flip(d, ink):
    d.line((8 * S, 2 * S, 8 * S, 14 * S), fill=(150, 150, 150, 255), width=S)
    d.polygon([(7 * S, 4 * S), (7 * S, 12 * S), (2 * S, 12 * S)], fill=ink)
    d.polygon([(9 * S, 4 * S), (9 * S, 12 * S), (14 * S, 12 * S)], outline=ink, fill=(255, 255, 255, 255))


def main():
    for name, fn in GLYPHS:
        g = G()
        fn(g)
        g.save(name)
    assert len(GLYPHS) == 105, len(GLYPHS)
    for state in ("normal", "active"):
        a = state == "active"
        grabber("Grabber_ZoomCancel_" + state, zoom_cancel, a)
        grabber("Grabber_ActualPixel_" + state, actual_pixel, a)
        grabber("Grabber_FlipHorizon_" + state, flip, a)
        grabber("Grabber_FlipHorizon_Press_" + state, flip, a, pressed=True)
    names = [n for n, _ in GLYPHS] + ["Grabber_%s_%s" % (k, s) for s in ("normal", "active")
                                      for k in ("ZoomCancel", "ActualPixel", "FlipHorizon", "FlipHorizon_Press")]
    with open(os.path.join(HERE, "..", "glyphs.qrc"), "w") as f:
        f.write("<!DOCTYPE RCC>\n<RCC version=\"1.0\">\n  <qresource prefix=\"/glyphs\">\n")
        for n in names:
            f.write("    <file alias=\"%s\">glyphs/%s.png</file>\n" % (n, n))
        f.write("  </qresource>\n</RCC>\n")


if __name__ == "__main__":
    main()

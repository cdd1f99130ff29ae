#!/usr/bin/python3
"""Draws the program's icon for the desktop's icon theme: a rounded paper with a turtle
shell of hexagons and a brush stroke across it, at every size the desktop asks for (drawn
four times larger and reduced, for smooth edges). Run by hand after changing the drawing;
the PNG files it writes are kept in the tree:

    /usr/bin/python3 data/desktop/make_icon.py
"""
import math
import os

from PIL import Image, ImageDraw

HERE = os.path.dirname(os.path.abspath(__file__))
SIZES = (16, 32, 48, 64, 128, 256)
S = 4
BASE = 256


def draw(size):
    n = BASE * S
    im = Image.new("RGBA", (n, n), (0, 0, 0, 0))
    d = ImageDraw.Draw(im)
    k = n / 256.0
    d.rounded_rectangle([16 * k, 16 * k, 240 * k, 240 * k], radius=36 * k, fill=(246, 241, 228, 255),
                        outline=(70, 62, 52, 255), width=int(8 * k))
    # The shell: a hexagon ringed by six, the program's turtle.
    r = 30 * k
    cx, cy = 128 * k, 120 * k
    centres = [(cx, cy)] + [(cx + math.cos(math.radians(30 + 60 * i)) * r * math.sqrt(3),
                             cy + math.sin(math.radians(30 + 60 * i)) * r * math.sqrt(3)) for i in range(6)]
    greens = [(64, 140, 88, 255), (86, 160, 102, 255)]
    for i, (x, y) in enumerate(centres):
        pts = [(x + math.cos(math.radians(60 * j)) * r, y + math.sin(math.radians(60 * j)) * r) for j in range(6)]
        d.polygon(pts, fill=greens[i % 2], outline=(40, 80, 50, 255), width=int(4 * k))
    # A stroke of paint under the shell.
    for t in range(0, 101):
        f = t / 100.0
        x = (44 + 168 * f) * k
        y = (206 - 18 * math.sin(f * math.pi)) * k
        w = (6 + 10 * math.sin(f * math.pi)) * k
        d.ellipse([x - w, y - w, x + w, y + w], fill=(200, 70, 48, 255))
    return im.resize((size, size), Image.LANCZOS)


def main():
    for size in SIZES:
        draw(size).save(os.path.join(HERE, "icons", "%dx%d" % (size, size), "zelvane.png"), optimize=True)


if __name__ == "__main__":
    for size in SIZES:
        os.makedirs(os.path.join(HERE, "icons", "%dx%d" % (size, size)), exist_ok=True)
    main()

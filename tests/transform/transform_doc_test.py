"""The transform line of `zvtool doc`: a transform started from the document's own
selection and layer, dragged, and its centre map read back; the selection is left as it
was (read back through a fill with PIL)."""
import os
import sys
import tempfile

from PIL import Image

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "common"))
from zvpy import zvtool  # noqa: E402

SCRIPT = """paper 64 48
fill-all 0 ff0000
transform layer 0 lay.txt mode 5 keys 0 drag 64 48 32 24 ripmap
select-rect 0 10 10 29 19 new
transform selection 0 sel.txt mode 5 drag 15 13 22 10 center 0
fill-all 0 00ff00
"""


def read(path):
    points, rows = {}, {}
    for line in open(path):
        w = line.split()
        if w[0] == "point":
            points[int(w[1])] = (float(w[2]), float(w[3]))
        elif w[0][0].isdigit():
            rows[(int(w[0]), int(w[1]))] = tuple(int(v) for v in w[2:])
    return points, rows


with tempfile.TemporaryDirectory() as tmp:
    script = os.path.join(tmp, "s.txt")
    with open(script, "w") as f:
        f.write(SCRIPT)
    out = os.path.join(tmp, "d.bmp")
    _, log, _ = zvtool("doc", script, out)
    assert b"refused" not in log, log
    pts, rows = read(os.path.join(tmp, "sel.txt"))
    # The selection's 20 x 10 rectangle moved by (7, -3).
    assert pts[0] == (17.0, 7.0) and pts[2] == (37.0, 17.0), pts
    for (x, y), (cx, cy, *_) in rows.items():
        if 17 <= x < 37 and 7 <= y < 17:
            assert (cx, cy) == (64 * (x - 7) + 32, 64 * (y + 3) + 32), (x, y, cx, cy)
    # The layer's frame (the whole paper) halved towards its top-left corner: one destination
    # pixel steps two source pixels, ripmap level 1 both ways.
    pts, rows = read(os.path.join(tmp, "lay.txt"))
    assert pts[2] == (32.0, 24.0), pts
    assert rows[(5, 5)][2] == 1 and rows[(5, 5)][4] == 1, rows[(5, 5)]
    assert rows[(5, 5)][:2] == (64 * 11, 64 * 11), rows[(5, 5)]
    # The selection was left where it was: the last fill stays inside it.
    img = Image.open(out).convert("RGB")
    assert img.getpixel((12, 12)) == (0, 255, 0), img.getpixel((12, 12))
    assert img.getpixel((31, 12)) == (255, 0, 0), img.getpixel((31, 12))
print("ok")

"""zvtool ruler: set-ups checked against the hand-computed geometry, snapped strokes,
and the drawn guides read back with PIL."""
import math
import os
import sys
import tempfile
import unittest

from PIL import Image

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "common"))
from zvpy import zvtool, serve_commands  # noqa: E402

serve_commands()

GUIDE = (0xFF, 0x80, 0x80)


def lines(out):
    rows = []
    for line in out.decode().splitlines():
        name, x, y = line.split()
        rows.append((name, float(x), float(y)))
    return rows


class RulerTool(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.TemporaryDirectory()
        self.addCleanup(self.dir.cleanup)

    def run_ruler(self, *args):
        path = os.path.join(self.dir.name, "r.bmp")
        _, out, _ = zvtool("ruler", args[0], args[1], args[2], path, *args[3:])
        return lines(out), Image.open(path).convert("RGB")

    def test_one_point_floor_from_the_guide_angles(self):
        rows, _ = self.run_ruler("one", 1000, 800)
        pts = [(x, y) for n, x, y in rows if n == "floor"]
        # y = 80 + 640 and 80 + 160; the guides leave (500, 80) at 105 and 75 degrees.
        for (x, y), (ang, dy) in zip(pts, [(105, 640), (75, 640), (105, 160), (75, 160)]):
            self.assertAlmostEqual(y, 80 + dy, places=3)
            self.assertAlmostEqual(x, 500 + dy / math.tan(math.radians(ang)), delta=1e-3)

    def test_level_stroke_keeps_its_row(self):
        rows, _ = self.run_ruler("one", 1000, 800, "-stroke", 100, 300, 140, 301, 260, 330, 90, 280)
        snaps = [(x, y) for n, x, y in rows if n == "snap"]
        self.assertEqual(len(snaps), 3)
        for _, y in snaps:
            self.assertAlmostEqual(y, 300, places=3)

    def test_parallel_rows(self):
        _, im = self.run_ruler("parallel", 800, 600)
        rows = [y for y in range(600) if im.getpixel((400, y)) == GUIDE]
        self.assertEqual(rows, list(range(50, 551, 50)))
        self.assertTrue(all(im.getpixel((x, 300)) == GUIDE for x in range(800)))

    def test_radiant_rays_around_the_centre(self):
        rows, im = self.run_ruler("radiant", 801, 600)
        self.assertEqual(rows[0][1:], (400.5, 300.0))
        hits = 0
        prev = first = None
        for i in range(3600):
            t = math.radians(i / 10)
            on = im.getpixel((round(400 + 100 * math.cos(t)), round(300 + 100 * math.sin(t)))) == GUIDE
            if first is None:
                first = on
            if on and not prev:
                hits += 1
            prev = on
        if first and prev:
            hits -= 1
        self.assertEqual(hits, 36)

    def test_circle_snaps_onto_its_ring(self):
        rows, im = self.run_ruler("circle", 400, 200, "-stroke", 250, 100, 230, 140, 180, 60)
        cx, cy = 200.0, 100.0
        snaps = [(x, y) for n, x, y in rows if n == "snap"]
        for x, y in snaps:
            self.assertAlmostEqual(math.hypot(x - cx, y - cy), 50, places=2)
        # The outline (radius 100) passes through the right handle's column.
        self.assertEqual(im.getpixel((300, 100)), GUIDE)

    def test_document_ruler_lines_keep_events_with_undo(self):
        script = os.path.join(self.dir.name, "s.txt")
        with open(script, "w") as f:
            f.write("paper 200 100\nrulers-initial 0\nruler-create circle\nruler-dens 1 40\n"
                    "ruler-remove 3\nruler-activate 0 1\nruler-activate 0 1\nundo\nundo\nredo\n")
        _, out, _ = zvtool("doc", script, os.path.join(self.dir.name, "d.bmp"))
        text = out.decode()
        self.assertIn("ruler-activate 0 1 refused", text)
        states = [line.split() for line in text.splitlines() if line.startswith("  undo ")]
        base = int(states[0][5])
        for st in states:
            # One event per undo record, whatever was undone and redone.
            self.assertEqual(int(st[5]) - base, int(st[1]))
        self.assertEqual(states[-1][1:4:2], ["3", "1"])

    def test_bad_kind_is_a_usage_error(self):
        status, _, _ = zvtool("ruler", "spiral", 10, 10, os.path.join(self.dir.name, "x.bmp"), check=False)
        self.assertEqual(status, 64)


if __name__ == "__main__":
    unittest.main()

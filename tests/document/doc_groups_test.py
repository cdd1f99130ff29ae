"""zvtool doc: the layer attribute, mask and set lines keep the undo history and the event log in step."""
import os
import re
import sys
import tempfile
import unittest

from PIL import Image

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "common"))
from zvpy import zvtool, serve_commands  # noqa: E402

serve_commands()

SCRIPT = """paper 32 24
set 1 3 outer
opacity 0 100
opacity 0 100
mask 0 hide
mask-delete 2
mode 0 4
link 0 2
visible 0 0
undo
undo
redo
mask-enable 0 0
set-duplicate 2 1
set-merge 2
undo
clip 0
group-shift 0 1 5 -3
link-shift 0 2 2
undo
"""

STATE = re.compile(rb"^  undo (\d+) redo (\d+) events (\d+)$", re.M)
STEP = re.compile(rb"^(\d+): (.*) (ok|refused)$", re.M)


class DocGroups(unittest.TestCase):
    def test_lines_keep_history_and_log_in_step(self):
        with tempfile.TemporaryDirectory() as d:
            script = os.path.join(d, "s.txt")
            with open(script, "w") as f:
                f.write(SCRIPT)
            bmp, ze6 = os.path.join(d, "o.bmp"), os.path.join(d, "o.ze6")
            _, out, _ = zvtool("doc", script, bmp, "--record", ze6)
            steps = STEP.findall(out)
            states = STATE.findall(out)
            self.assertEqual(len(states), len(steps) + 1)
            # The same opacity twice: the second is refused; a mask delete on a set without a mask too.
            verdicts = [s[2].decode() for s in steps]
            self.assertEqual(verdicts[2], "refused")
            self.assertEqual(verdicts[4], "refused")
            self.assertEqual(verdicts.count("refused"), 2)
            # Every step moves the undo count and the event count together.
            base = int(states[0][2]) - int(states[0][0])
            for undo, _, events in states:
                self.assertEqual(int(events) - int(undo), base)
            self.assertIn(b"opacity 100 mode 4", out)
            with Image.open(bmp) as im:
                self.assertEqual(im.size, (32, 24))
            self.assertGreater(os.path.getsize(ze6), 0)

    def test_group_spellings_and_panel_delete(self):
        """`group` takes in|out and 1|0 alike; the panel delete takes a set end with its set
        and a group head, where the plain delete refuses the set end."""
        def run(text):
            with tempfile.TemporaryDirectory() as d:
                script = os.path.join(d, "s.txt")
                with open(script, "w") as f:
                    f.write("paper 32 24\nlayer-add\nlayer-add\n" + text + "\nhash\n")
                _, out, _ = zvtool("doc", script, os.path.join(d, "o.bmp"))
                return out
        def hash_of(out):
            return re.findall(rb"^hash (\w+)$", out, re.M)[-1]
        self.assertEqual(hash_of(run("group 2 1")), hash_of(run("group 2 in")))
        self.assertEqual(hash_of(run("group 2 in\ngroup 2 0")), hash_of(run("group 2 in\ngroup 2 out")))
        self.assertNotEqual(hash_of(run("group 2 1")), hash_of(run("group 2 0")))
        cases = [
            # (lines, the verdict of the last command line, entries left)
            ("set 1 3 outer\nlayer-add\nlayer-delete-panel 3", "ok", 3),
            ("set 1 3 outer\nlayer-add\nlayer-delete 3", "refused", 6),
            ("group 2 in\nlayer-delete-panel 1", "ok", 2),
            ("layer-delete-panel 1", "ok", 2),
            ("layer-delete-panel 7", "refused", 3),
        ]
        for lines, verdict, left in cases:
            with self.subTest(lines=lines):
                out = run(lines)
                last = STEP.findall(out)[-2]
                self.assertEqual(last[2].decode(), verdict)
                listing = out.split(b"\nhash ")[0].rsplit(last[0] + b": ", 1)[1]
                self.assertEqual(len(re.findall(rb'^  [ *]\[\d+\]', listing, re.M)), left)

    def test_bad_line_stops_the_run(self):
        with tempfile.TemporaryDirectory() as d:
            script = os.path.join(d, "s.txt")
            with open(script, "w") as f:
                f.write("opacity 0 300\n")
            code, _, err = zvtool("doc", script, os.path.join(d, "o.bmp"), check=False)
            self.assertEqual(code, 64)
            self.assertIn(b"opacity", err)


if __name__ == "__main__":
    unittest.main()

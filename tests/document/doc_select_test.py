"""Selection, fill, paste and move lines of `zvtool doc`, read back with PIL."""
import os
import sys
import tempfile

from PIL import Image

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "common"))
from zvpy import zvtool, serve_commands  # noqa: E402

serve_commands()

SCRIPT = """paper 64 48
fill-all 0 ff0000
select-rect 0 10 10 30 20 new
fill-all 0 00ff00
select-expand 0 2
select-delete 0
fill 0 1 1 0
wand 0 15 15 new 0
move 0 0 0
paste 8 6 0000ff
move 1 20 10
"""

UNDONE = SCRIPT + "undo\nundo\nundo\nundo\n"


def run(script, tmp, name):
    path = os.path.join(tmp, name + ".txt")
    out = os.path.join(tmp, name + ".bmp")
    with open(path, "w") as f:
        f.write(script)
    _, stdout, _ = zvtool("doc", path, out, "--record", os.path.join(tmp, name + ".ze6"))
    return Image.open(out).convert("RGB"), stdout.decode()


with tempfile.TemporaryDirectory() as tmp:
    img, log = run(SCRIPT, tmp, "a")
    assert "refused" not in log, log
    # The second fill-all stayed inside the rectangle, whose far corner counts as a
    # whole pixel (10..30 covers 21 columns).
    assert img.getpixel((15, 15)) == (0, 255, 0), img.getpixel((15, 15))
    assert img.getpixel((30, 20)) == (0, 255, 0)
    assert img.getpixel((31, 15)) == (0, 0, 0)  # the bucket fill (black) took the red outside
    assert img.getpixel((9, 15)) == (0, 0, 0)
    # The pasted 8 x 6 picture moved by (20, 10).
    assert img.getpixel((20, 10)) == (0, 0, 255), img.getpixel((20, 10))
    assert img.getpixel((27, 15)) == (0, 0, 255)
    assert img.getpixel((28, 15)) != (0, 0, 255)
    # Every step moves the event count with the undo count.
    gaps = {int(l.split()[5]) - int(l.split()[1]) for l in log.splitlines() if l.strip().startswith("undo ")}
    assert len(gaps) == 1, gaps
    back, log2 = run(UNDONE, tmp, "b")
    assert back.getpixel((1, 1)) == (255, 0, 0), back.getpixel((1, 1))
    assert back.getpixel((15, 15)) == (0, 255, 0)

SPLIT = """paper 64 48
fill-all 0 ff0000
select-rect 0 10 10 19 19 new
split 0 0 0
move 1 30 0
"""

with tempfile.TemporaryDirectory() as tmp:
    # The selected square left its layer with the split-off part, which moved away.
    img, log = run(SPLIT, tmp, "split")
    assert "refused" not in log, log
    assert img.getpixel((45, 15)) == (255, 0, 0), img.getpixel((45, 15))
    assert img.getpixel((15, 15)) != (255, 0, 0), img.getpixel((15, 15))
    assert img.getpixel((5, 5)) == (255, 0, 0)
    for form in ("", " alpha"):
        img, log = run("paper 64 48\nfill-all 0 ff0000\nselect-rect 0 10 10 19 19 new\nclear-selected 0%s\n" % form,
                       tmp, "clear")
        assert "refused" not in log, log
        assert img.getpixel((15, 15)) != (255, 0, 0), (form, img.getpixel((15, 15)))
        assert img.getpixel((25, 15)) == (255, 0, 0)
print("ok")

"""The program under a display: started without a file it shows its main window with a
new paper; started with files it opens each of them in that window. Runs under Xvfb
and looks at the screen with ImageMagick's import and PIL. To make the reviewed picture
of the default layout anew on purpose: ZV_UPDATE_REFERENCE=1."""
import os
import shutil
import subprocess
import sys
import tempfile
import unittest

from PIL import Image

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "common"))
from on_display import XServer  # noqa: E402

PROGRAM = os.environ.get("ZELVANE", "")
REFERENCE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "reference", "default_layout.png")

SESSION = r"""
"$ZELVANE" "$@" >"$OUT/log" 2>&1 &
pid=$!
# Every wait below lasts as long as the program runs and no longer: a loaded machine may
# take minutes to show the window, and a program that ended will never show it. The tree
# lists windows before they are mapped: wait for the main window to be viewable.
alive() { kill -0 $pid 2>/dev/null; }
until xwininfo -name Zelvane 2>/dev/null | grep -q IsViewable; do
  alive || break
  sleep 0.2
done
# A program that ended before its window showed would leave the second start to open a
# window of its own that never ends: stop here and let the test say what it printed.
alive || exit 3
if [ -n "$SECOND" ]; then
  # A second start hands its file to the running one and ends.
  "$ZELVANE" "$SECOND" >"$OUT/second" 2>&1
  echo "second=$?" >>"$OUT/second"
fi
# A loaded machine may still be drawing: take the screen once every colour the test
# expects shows (a window mapped but not painted yet also holds still) and it has
# stopped changing.
shows() {
  for c in $EXPECT; do
    n=$(convert "$OUT/screen.png" -alpha off +transparent "$c" -alpha extract -format '%[fx:round(mean*w*h)]' info:)
    [ "$n" -ge 8000 ] || return 1
  done
}
prev= same=0
while alive; do
  import -window root "$OUT/screen.png"
  now=$(md5sum <"$OUT/screen.png")
  if [ "$now" = "$prev" ]; then same=$((same + 1)); else same=0; fi
  [ $same -ge 2 ] && shows && break
  prev=$now
  sleep 0.4
done
xwininfo -root -tree >"$OUT/tree"
kill $pid
wait $pid
"""


def read_log(path):
    if not os.path.exists(path):
        return "(no log)"
    with open(path, errors="replace") as f:
        return f.read()


def run_under_display(args, out, second="", expect=("#ffffff",)):
    env = dict(os.environ)
    env["OUT"] = out
    env["SECOND"] = second
    env["EXPECT"] = " ".join(expect)
    env["XDG_CONFIG_HOME"] = os.path.join(out, "config")
    env["XDG_RUNTIME_DIR"] = os.path.join(out, "run")
    env["HOME"] = out
    os.makedirs(env["XDG_RUNTIME_DIR"], mode=0o700)
    env.pop("QT_QPA_PLATFORM", None)
    log = os.path.join(out, "log")
    with XServer("1280x800x24") as server:
        env.update(server.env)
        try:
            session = subprocess.run(["sh", "-c", SESSION, "session"] + args, env=env, timeout=450, check=False,
                                     stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True, errors="replace")
        except subprocess.TimeoutExpired:
            # Every wait of the session ends with the program: it ran on and never showed
            # what the test waits for.
            said = read_log(log)
            raise AssertionError("the session never ended; the program said:\n" + said[-4000:]) from None
    tree = ""
    if os.path.exists(os.path.join(out, "tree")):
        with open(os.path.join(out, "tree")) as f:
            tree = f.read()
    if '"Zelvane"' not in tree:
        # Say why the window never showed: the program's own output and the session's.
        said = read_log(log)
        raise AssertionError("no main window on the display\nprogram:\n%s\nsession (exit %d):\n%s"
                             % (said[-4000:], session.returncode, session.stdout[-4000:]))
    return tree, Image.open(os.path.join(out, "screen.png")).convert("RGB")


def count(img, test):
    w, h = img.size
    return sum(1 for y in range(0, h, 4) for x in range(0, w, 4) if test(img.getpixel((x, y))))


@unittest.skipUnless(PROGRAM and shutil.which("Xvfb") and shutil.which("import") and shutil.which("xwininfo"),
                     "needs the program, Xvfb, xwininfo and ImageMagick")
class MainWindowUnderADisplay(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.mkdtemp()

    def tearDown(self):
        shutil.rmtree(self.dir, ignore_errors=True)

    def test_without_files_a_new_paper_opens_in_the_main_window(self):
        tree, screen = run_under_display([], self.dir)
        self.assertIn('"Zelvane"', tree)
        # One top-level main window; the paper is inside it, not a window of its own.
        self.assertNotIn("Untitled-1", tree)
        white = count(screen, lambda p: p == (255, 255, 255))
        self.assertGreater(white, 5000, "no blank paper on the screen")

    def test_files_on_the_command_line_open_as_documents_of_the_main_window(self):
        red = os.path.join(self.dir, "red.png")
        blue = os.path.join(self.dir, "blue.PNG")
        subprocess.run(["convert", "-size", "300x200", "xc:#ff0000", red], check=True)
        subprocess.run(["convert", "-size", "300x200", "xc:#0000ff", blue], check=True)
        tree, screen = run_under_display([red, blue], self.dir, expect=("#0000ff",))
        self.assertEqual(tree.count('"Zelvane"'), 1)
        # The second document cascades one step over the first, leaving a strip of the
        # red paper (about 9 by 200 pixels) beside it.
        self.assertGreater(count(screen, lambda p: p[0] > 240 and p[1] < 15 and p[2] < 15), 60)
        self.assertGreater(count(screen, lambda p: p[2] > 240 and p[0] < 15 and p[1] < 15), 500)

    def test_a_second_start_opens_its_file_in_the_running_main_window(self):
        green = os.path.join(self.dir, "green.png")
        subprocess.run(["convert", "-size", "300x200", "xc:#00ff00", green], check=True)
        tree, screen = run_under_display([], self.dir, second=green, expect=("#00ff00",))
        with open(os.path.join(self.dir, "second")) as f:
            self.assertIn("second=0", f.read())
        self.assertEqual(tree.count('"Zelvane"'), 1)
        self.assertGreater(count(screen, lambda p: p[1] > 240 and p[0] < 15 and p[2] < 15), 500)

    def test_a_first_run_fills_the_screen_and_keeps_the_views_off_the_paper(self):
        tree, screen = run_under_display([], self.dir)
        # The main window takes the whole screen even with no window manager to maximise it.
        main = [l for l in tree.splitlines() if '"Zelvane"' in l][0]
        self.assertIn(" 1280x", main)
        if os.environ.get("ZV_UPDATE_REFERENCE"):
            screen.save(REFERENCE)
            self.skipTest("reference written")
        want = Image.open(REFERENCE).convert("RGB")
        self.assertEqual(screen.size, want.size)
        a, b = screen.tobytes(), want.tobytes()
        differ = sum(1 for i in range(0, len(a), 3)
                     if max(abs(a[i] - b[i]), abs(a[i + 1] - b[i + 1]), abs(a[i + 2] - b[i + 2])) > 2)
        if differ:
            screen.save(os.path.join(tempfile.gettempdir(), "default_layout_actual.png"))
        # Text may move with the font library; the arrangement may not.
        self.assertLessEqual(differ, 400, "the picture taken is default_layout_actual.png in the temporary folder")


if __name__ == "__main__":
    unittest.main(argv=[sys.argv[0], "-v"])

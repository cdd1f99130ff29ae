"""The floating views under a real window manager: Tab hides them and Tab shows them
again, each where it stood, however often and however quickly the painter presses it;
and the places they had are the ones they open at after a restart. Runs under Xvfb with
openbox, presses keys with xdotool and reads the windows' places with xwininfo."""
import os
import re
import shutil
import subprocess
import tempfile
import unittest

PROGRAM = os.environ.get("ZELVANE", "")
TOOLS = ("xvfb-run", "openbox", "xdotool", "xwininfo", "import")

SESSION = r"""
openbox >"$OUT/wm.log" 2>&1 &
wm=$!
sleep 1
start() {
  "$ZELVANE" >"$OUT/log.$1" 2>&1 &
  pid=$!
  # A loaded machine may take long to map the window: wait for it, not for a time.
  for i in $(seq 1 600); do
    xwininfo -root -tree | grep -q '"Zelvane"' && break
    sleep 0.1
  done
  sleep 3
  xdotool mousemove 700 450 click 1
  sleep 1
}
# The windows' tree (unmapped ones too), the ones shown, and the screen.
snap() {
  xwininfo -root -tree >"$OUT/$1"
  xdotool search --onlyvisible --class zelvane >"$OUT/$1.shown" 2>/dev/null
  import -window root "$OUT/$1.png"
}
quit() {
  xdotool search --name '^Zelvane$' windowactivate --sync 2>/dev/null
  xdotool key --clearmodifiers ctrl+q
  for i in $(seq 1 300); do kill -0 $pid 2>/dev/null || break; sleep 0.1; done
  kill $pid 2>/dev/null
  wait $pid
}
start 1
snap before
for r in $(seq 1 $ROUNDS); do
  xdotool key Tab
  sleep 1
  xdotool key Tab
  sleep 1.5
done
sleep 1
snap after
quit
start 2
snap restarted
quit
kill $wm
"""

# A line of xwininfo's tree: the window's name, its size and its place on the screen.
LINE = re.compile(r'(0x[0-9a-f]+) "([^"]*)": \([^)]*\)\s+(\d+)x(\d+)[+-]-?\d+[+-]-?\d+\s+([+-]-?\d+)([+-]-?\d+)')


def places(tree, shown):
    """The program's named windows on the screen other than the main one, with their
    places. shown: the ids of the windows mapped on the screen (a window never shown
    exists unmapped)."""
    out = {}
    for m in LINE.finditer(tree):
        wid, name = int(m.group(1), 16), m.group(2)
        w, h, x, y = (int(m.group(i)) for i in range(3, 7))
        if not name or name in ("Zelvane", "openbox") or w < 40 or h < 40 or wid not in shown:
            continue
        # The client window sits inside the manager's frame: the innermost, last, place counts.
        out[name] = (x, y, w, h)
    return out


@unittest.skipUnless(PROGRAM and all(shutil.which(t) for t in TOOLS),
                     "needs the program, Xvfb, openbox, xdotool, xwininfo and ImageMagick")
class FloatingViewsUnderAWindowManager(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.mkdtemp()

    def tearDown(self):
        if not os.environ.get("ZV_KEEP"):
            shutil.rmtree(self.dir, ignore_errors=True)

    def test_tab_rounds_give_every_view_its_place_back_and_a_restart_keeps_it(self):
        env = dict(os.environ)
        env.update(OUT=self.dir, ROUNDS="8", HOME=self.dir, XDG_CONFIG_HOME=os.path.join(self.dir, "config"),
                   XDG_RUNTIME_DIR=os.path.join(self.dir, "run"))
        os.makedirs(env["XDG_RUNTIME_DIR"], mode=0o700)
        env.pop("QT_QPA_PLATFORM", None)
        session = subprocess.run(["xvfb-run", "-a", "-n", str(100 + os.getpid() % 800), "-s", "-screen 0 1280x800x24",
                                  "sh", "-c", SESSION, "session"], env=env, timeout=550, check=False,
                                 stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True, errors="replace")
        def read(name):
            path = os.path.join(self.dir, name)
            if not os.path.exists(path):
                return ""
            with open(path, errors="replace") as f:
                return f.read()
        def shown(name):
            return {int(line) for line in read(name + ".shown").split() if line.isdigit()}
        before, after, restarted = (places(read(n), shown(n)) for n in ("before", "after", "restarted"))
        self.assertIn('"Zelvane"', read("before"), "no main window\n" + read("log.1")[-3000:] + session.stdout[-2000:])
        self.assertGreaterEqual(len(before), 3, "too few floating views seen: %r" % before)
        self.assertEqual(after, before, "a Tab round moved a view")
        for name, (x, y, w, h) in after.items():
            # Nothing lands on the menu bar at the screen's corner, unframed.
            self.assertFalse(x < 10 and y < 40, "%s at %d,%d" % (name, x, y))
        self.assertEqual(restarted, before, "a restart moved a view")


if __name__ == "__main__":
    unittest.main()

"""The floating views under a real window manager: Tab hides them and Tab shows them
again, each where it stood, however often and however quickly the painter presses it,
and the places they had are the ones they open at after a restart; a tab dragged out
and back onto its window's tab strip leaves the layout as it was. Runs under Xvfb with
openbox, drives the pointer and keys with xdotool and reads the windows' places with
xwininfo."""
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
  settle
  xdotool mousemove 700 450 click 1
  sleep 1
}
# Until the windows stop changing: their tree and the ones shown alike twice running,
# however long a loaded machine takes to map, move or hide them (at most about 40 s).
settle() {
  prev=""
  for i in $(seq 1 100); do
    cur="$(xwininfo -root -tree; xdotool search --onlyvisible --class zelvane 2>/dev/null)"
    [ -n "$prev" ] && [ "$cur" = "$prev" ] && break
    prev="$cur"
    sleep 0.4
  done
}
# The windows' tree (unmapped ones too), the ones shown, and the screen.
snap() {
  settle
  xwininfo -root -tree >"$OUT/$1"
  xdotool search --onlyvisible --class zelvane >"$OUT/$1.shown" 2>/dev/null
  import -window root "$OUT/$1.png"
}
# The screen point at (dx, dy) inside the window named $1.
at() {
  xwininfo -name "$1" | awk -v dx=$2 -v dy=$3 '/Absolute upper-left X/ {x = $NF} /Absolute upper-left Y/ {y = $NF}
    END {print x + dx, y + dy}'
}
# A press, a move in steps and a release, as a hand makes it.
drag() {
  xdotool mousemove $1 $2; sleep 0.3; xdotool mousedown 1; sleep 0.3
  for k in 1 2 3 4 5 6 7 8; do
    xdotool mousemove $(($1 + ($3 - $1) * k / 8)) $(($2 + ($4 - $2) * k / 8)); sleep 0.15
  done
  sleep 0.3; xdotool mouseup 1; sleep 1.5
  settle
}
# Ctrl+Q, waited for as long as a loaded machine may take; a program that had to be
# killed saved no profile, and the run says so. The profile each run left is kept.
quit() {
  xdotool search --name '^Zelvane$' windowactivate --sync 2>/dev/null
  xdotool key --clearmodifiers ctrl+q
  for i in $(seq 1 900); do kill -0 $pid 2>/dev/null || break; sleep 0.1; done
  kill $pid 2>/dev/null && echo "killed $pid" >>"$OUT/killed"
  wait $pid
  cp "$XDG_CONFIG_HOME/Zelvane/Zelvane.ini" "$OUT/profile.$pid" 2>/dev/null
}
eval "$STEPS"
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

    def session(self, steps):
        """Runs the program under the window manager through the shell steps (start,
        snap NAME, quit and the pointer helpers above) and returns the places of the
        views at each snap, by its name."""
        env = dict(os.environ)
        env.update(OUT=self.dir, STEPS=steps, HOME=self.dir, XDG_CONFIG_HOME=os.path.join(self.dir, "config"),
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
        self.assertIn('"Zelvane"', read("before"), "no main window\n" + read("log.1")[-3000:] + session.stdout[-2000:])
        snaps = {}
        for name in re.findall(r"^\s*snap (\w+)", steps, re.M):
            shown = {int(line) for line in read(name + ".shown").split() if line.isdigit()}
            snaps[name] = places(read(name), shown)
        self.assertGreaterEqual(len(snaps["before"]), 3, "too few floating views seen: %r" % snaps["before"])
        self.assertEqual(read("killed"), "", "a run did not end on Ctrl+Q and was killed")
        return snaps

    def stored_places(self):
        """The places each run stored in its profile, for a failure's message."""
        out = []
        for name in sorted(os.listdir(self.dir)):
            if name.startswith("profile."):
                with open(os.path.join(self.dir, name), errors="replace") as f:
                    out += [name + ": " + line.strip().rsplit("\\", 1)[-1] for line in f
                            if re.search(r"\\(ToolForm|FloatForm\d+)[XY]=|\\mainWin", line)]
        return "\n".join(out)

    def test_tab_rounds_give_every_view_its_place_back_and_a_restart_keeps_it(self):
        snaps = self.session("""
start 1
snap before
for r in $(seq 1 8); do
  xdotool key Tab
  sleep 1
  settle
  xdotool key Tab
  sleep 1.5
  settle
done
sleep 1
snap after
quit
start 2
snap restarted
quit
""")
        before, after, restarted = snaps["before"], snaps["after"], snaps["restarted"]
        self.assertEqual(after, before, "a Tab round moved a view")
        for name, (x, y, w, h) in after.items():
            # Nothing lands on the menu bar at the screen's corner, unframed.
            self.assertFalse(x < 10 and y < 40, "%s at %d,%d" % (name, x, y))
        self.assertEqual(restarted, before, "a restart moved a view; stored:\n" + self.stored_places())

    def test_a_tab_dragged_out_and_back_onto_its_strip_leaves_the_layout_as_it_was(self):
        # The Swatches tab (the second of the Colour window's strip) dragged out floats on
        # its own; dropped on the strip again it is a tab there, not a pane of its own.
        # A click on the Layers window's second tab (Selection) then moves no window.
        snaps = self.session("""
start 1
snap before
drag $(at "Colour" 89 9) 500 650
snap out
drag $(at "Swatches" 40 9) $(at "Colour" 150 9)
snap back
xdotool mousemove $(at "Layers" 87 9) click 1
sleep 1.5
settle
snap selection
quit
""")
        before, out, back, selection = (snaps[n] for n in ("before", "out", "back", "selection"))
        self.assertIn("Swatches", out)
        self.assertIn("Colour", out)
        # A window is titled by the tab it shows, so the layouts compare by their places.
        self.assertEqual(sorted(back.values()), sorted(before.values()),
                         "the tab back on its strip changed the layout")
        self.assertEqual(sorted(selection.values()), sorted(before.values()),
                         "a click on a tab moved or sized a window")

if __name__ == "__main__":
    unittest.main()

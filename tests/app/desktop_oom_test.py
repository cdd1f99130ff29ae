"""The desktop program opening a recording of a 3000 x 3000 canvas under an address-space
limit (prlimit --as), on an X server of its own: whichever allocation the limit refuses,
the program never aborts, the playback ends with its result shown (where it ran out of
memory, a warning box or the result says so, and every warning raised shows), and the
program runs on until it is closed. With
room enough it plays without a warning. Under a limit too tight to start at all, the start
ends with its reason on stderr and status 1, and leaves no settings behind."""
import os
import re
import shutil
import subprocess
import sys
import tempfile
import time
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "common"))
from on_display import XServer  # noqa: E402
from zvpy import record_large_paper  # noqa: E402

ZELVANE = os.environ.get("ZELVANE", "")
PRLIMIT = shutil.which("prlimit")
# The sanitizers reserve terabytes of address space at start: a limit stops them first.
SANITIZED = os.environ.get("ZV_SANITIZED", "0") not in ("0", "", "FALSE", "OFF")
WARNING = "Warning (Zelvane)"
RESULT = "Playback result"


def raised_warning(log):
    return re.search(r"^warning: ", log, re.M) is not None


def window_names(env):
    tree = subprocess.run(["xwininfo", "-root", "-tree"], env=env, capture_output=True, text=True).stdout
    return {line.split('"')[1] for line in tree.splitlines() if line.count('"') >= 2}


# The window system's own painting cannot survive a refused allocation (a crash inside it,
# or a wait for a painting thread that could not be started): the engine leaves it a
# reserve of address space and runs out first, which is what these limits check.
@unittest.skipUnless(ZELVANE and PRLIMIT and shutil.which("Xvfb") and not SANITIZED,
                     "needs the program, prlimit and Xvfb, unsanitized")
class DesktopOutOfMemoryTest(unittest.TestCase):
    def setUp(self):
        self.tmp = tempfile.TemporaryDirectory()
        self.dir = self.tmp.name
        self.rec = record_large_paper(self.dir)

    def tearDown(self):
        self.tmp.cleanup()

    def play(self, limit_mb):
        """Runs the program on the recording under the limit until the playback has shown its
        result and every warning it raised (or the program ended); returns (status or None
        while it runs, window names seen, log)."""
        home = os.path.join(self.dir, "home%d" % limit_mb)
        cfg = os.path.join(home, "config", "Zelvane")
        os.makedirs(cfg)
        os.makedirs(os.path.join(home, "run"), mode=0o700)
        # No export dialog and nothing exported: the playback alone is what runs.
        key = "drenlowmedia\\Zelvane6\\config\\"
        with open(os.path.join(cfg, "Zelvane.ini"), "w") as f:
            f.write("[Software]\n")
            for name in ("ExportGIFAnimation", "ExportSerialImages", "ShowDialogOnOpenEvent"):
                f.write("%s%s=dword:00000000\n" % (key, name))
        log_path = os.path.join(home, "log")

        def log_text():
            with open(log_path, errors="replace") as f:
                return f.read()

        with XServer("1280x800x24") as server:
            # ZV_DEBUG: the program says in its log each warning it raises (the box follows
            # once its loop is back) and how the playback ended, before either window shows.
            env = dict(os.environ, XDG_CONFIG_HOME=os.path.join(home, "config"),
                       XDG_RUNTIME_DIR=os.path.join(home, "run"), HOME=home, ZV_DEBUG="1", **server.env)
            env.pop("QT_QPA_PLATFORM", None)
            with open(log_path, "w") as log:
                proc = subprocess.Popen([PRLIMIT, "--as=%d" % (limit_mb * 1000000), ZELVANE, self.rec], env=env,
                                        cwd=home, stdout=log, stderr=subprocess.STDOUT)
            seen = set()
            # However slow the machine, the run is done once the playback's result shows and,
            # when the log says a warning was raised, its box shows too (a box shown while
            # playing keeps the playback going under it, so a warning seen is enough); a
            # program that ended is done at once. The bound only keeps a hung program from
            # holding the suite.
            deadline = time.monotonic() + 300
            while proc.poll() is None and time.monotonic() < deadline:
                time.sleep(0.3)
                seen |= window_names(env)
                if WARNING in seen:
                    break
                if RESULT in seen and not raised_warning(log_text()):
                    break
            status = proc.poll()
            if status is None:
                seen |= window_names(env)
                proc.terminate()
                proc.wait()
        return status, seen, log_text()

    def test_every_limit_ends_the_playback_cleanly(self):
        # Where the playback runs out depends on the machine's load as well as on the limit:
        # the window system's own use of the address space, which the engine's reserve
        # leaves room for, follows how often the window could paint meanwhile (on a loaded
        # machine 600 to 800 MB were seen to play to the end). So the limits come down until
        # one makes the playback run out, as far as the least the program starts under.
        told = []
        said = []
        for limit in (2000, 800, 700, 600, 550, 500):
            with self.subTest(limit=limit):
                status, seen, log = self.play(limit)
                said.append("%d MB: windows %s; %s" % (limit, sorted(seen), "; ".join(
                    re.findall(r"^(?:warning|playback result): .*$", log, re.M))))
                # Still running: neither an abort (134) nor any other end.
                self.assertIsNone(status, "the program ended with %s under %d MB:\n%s" % (status, limit, log[-3000:]))
                self.assertTrue(RESULT in seen or WARNING in seen, "nothing said under %d MB:\n%s" % (limit, log[-3000:]))
                if raised_warning(log):
                    self.assertIn(WARNING, seen, "a warning raised under %d MB never showed:\n%s"
                                  % (limit, log[-3000:]))
                # Running out is said by a warning box, or by the result when the step that
                # ran out ended the playback.
                if WARNING in seen or re.search(r"^playback result: error: .*memory", log, re.M | re.I):
                    told.append(limit)
            if told and told[-1] != 2000:
                break
        # The limits reach both ends: a playback that ran out and was told, and one with room.
        self.assertTrue(told, "no limit made the playback run out of memory:\n" + "\n".join(said))
        self.assertNotIn(2000, told, "\n".join(said))


@unittest.skipUnless(ZELVANE and PRLIMIT and shutil.which("Xvfb") and not SANITIZED,
                     "needs the program, prlimit and Xvfb, unsanitized")
class DesktopStartOutOfMemoryTest(unittest.TestCase):
    def test_a_limit_too_tight_to_start_ends_the_start_with_its_reason(self):
        # 100 MB: the toolkit itself could not load its window-system plugin; 400 MB: the
        # toolkit starts, and the engine is left nothing for the first window (it crashed
        # drawing its panels' pictures into images that found no memory).
        for limit in (100, 400):
            with self.subTest(limit=limit), tempfile.TemporaryDirectory() as home:
                os.makedirs(os.path.join(home, "run"), mode=0o700)
                with XServer("1280x800x24") as server:
                    env = dict(os.environ, XDG_CONFIG_HOME=os.path.join(home, "config"),
                               XDG_RUNTIME_DIR=os.path.join(home, "run"), HOME=home, **server.env)
                    env.pop("QT_QPA_PLATFORM", None)
                    try:
                        run = subprocess.run([PRLIMIT, "--as=%d" % (limit * 1000000), ZELVANE], env=env, cwd=home,
                                             capture_output=True, text=True, timeout=120)
                    except subprocess.TimeoutExpired:
                        self.fail("the program started under %d MB" % limit)
                self.assertEqual(run.returncode, 1, "under %d MB:\n%s" % (limit, run.stderr[-3000:]))
                self.assertIn("not enough memory to start", run.stderr)
                self.assertIn("limit of %d MB" % (limit * 1000000 >> 20), run.stderr)
                self.assertFalse(os.path.exists(os.path.join(home, "config", "Zelvane")),
                                 "a start that ended wrote settings")


if __name__ == "__main__":
    unittest.main()

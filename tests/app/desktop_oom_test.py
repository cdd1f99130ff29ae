"""The desktop program opening a recording of a 3000 x 3000 canvas under an address-space
limit (prlimit --as), on an X server of its own: whichever allocation the limit refuses,
the program never aborts, the playback ends with its result shown (and, where it ran out
of memory, a warning box that says so), and the program runs on until it is closed. With
room enough it plays without a warning."""
import os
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
        result or a warning (or the program ended); returns (status or None while it runs,
        window names seen, log)."""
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
        with XServer("1280x800x24") as server:
            env = dict(os.environ, XDG_CONFIG_HOME=os.path.join(home, "config"),
                       XDG_RUNTIME_DIR=os.path.join(home, "run"), HOME=home, **server.env)
            env.pop("QT_QPA_PLATFORM", None)
            with open(log_path, "w") as log:
                proc = subprocess.Popen([PRLIMIT, "--as=%d" % (limit_mb * 1000000), ZELVANE, self.rec], env=env,
                                        cwd=home, stdout=log, stderr=subprocess.STDOUT)
            seen = set()
            # However slow the machine, the run is done once the playback said how it ended;
            # a program that ended is done at once. The bound only keeps a hung program from
            # holding the suite.
            deadline = time.monotonic() + 240
            while proc.poll() is None and time.monotonic() < deadline:
                time.sleep(0.5)
                seen |= window_names(env)
                if RESULT in seen or WARNING in seen:
                    time.sleep(1)  # a warning may come with the result
                    seen |= window_names(env)
                    break
            status = proc.poll()
            if status is None:
                seen |= window_names(env)
                proc.terminate()
                proc.wait()
        with open(log_path, errors="replace") as f:
            return status, seen, f.read()

    def test_every_limit_ends_the_playback_cleanly(self):
        warned = []
        # 500 MB runs out at every try; 600 to 800 only now and then, as the machine's load
        # decides which allocation comes first.
        for limit in (500, 600, 700, 800, 2000):
            with self.subTest(limit=limit):
                status, seen, log = self.play(limit)
                # Still running: neither an abort (134) nor any other end.
                self.assertIsNone(status, "the program ended with %s under %d MB:\n%s" % (status, limit, log[-3000:]))
                self.assertTrue(RESULT in seen or WARNING in seen, "nothing said under %d MB:\n%s" % (limit, log[-3000:]))
                if WARNING in seen:
                    warned.append(limit)
        # The limits reach both ends: a playback that ran out and was told, and one with room.
        self.assertTrue(warned, "no limit made the playback run out of memory")
        self.assertNotIn(2000, warned)


if __name__ == "__main__":
    unittest.main()

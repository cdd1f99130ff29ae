"""The unattended render of a large canvas under an address-space limit (prlimit --as):
whichever allocation the limit refuses, on the playback's thread or a frame writer's, the
run ends with a render code (8, 9 or 10), never an abort; a failed run leaves its status
file and no half GIF or frame folder, a done run all its outputs."""
import os
import shutil
import subprocess
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "common"))
from zvpy import record_large_paper  # noqa: E402

ZELVANE = os.environ.get("ZELVANE", "")
PRLIMIT = shutil.which("prlimit")
# The sanitizers reserve terabytes of address space at start: a limit stops them first.
SANITIZED = os.environ.get("ZV_SANITIZED", "0") not in ("0", "", "FALSE", "OFF")


@unittest.skipUnless(ZELVANE and PRLIMIT and not SANITIZED, "needs the program and prlimit, unsanitized")
class RenderOutOfMemoryTest(unittest.TestCase):
    def setUp(self):
        self.tmp = tempfile.TemporaryDirectory()
        self.dir = self.tmp.name
        self.rec = record_large_paper(self.dir)

    def tearDown(self):
        self.tmp.cleanup()

    def test_every_limit_ends_the_run_with_its_code(self):
        env = {k: v for k, v in os.environ.items() if k not in ("DISPLAY", "WAYLAND_DISPLAY")}
        env["XDG_CONFIG_HOME"] = os.path.join(self.dir, "config")  # the default exports: GIF and series
        codes = set()
        for limit in (120, 150, 180, 250, 2000):
            with self.subTest(limit=limit):
                out = os.path.join(self.dir, "out%d" % limit)
                r = subprocess.run([PRLIMIT, "--as=%d" % (limit * 1000000), ZELVANE, "-render", "-png",
                                    "-o:" + out, self.rec], env=env, capture_output=True, timeout=300)
                err = r.stderr.decode(errors="replace")
                self.assertIn(r.returncode, (8, 9, 10), err)
                codes.add(r.returncode)
                left = sorted(os.listdir(out))
                if r.returncode == 10:
                    self.assertIn("rec.bad", left, err)
                    self.assertNotIn("rec.gif", left, err)
                    self.assertNotIn("rec", left, err)
                    self.assertTrue(err.strip(), "a failed run says why")
                else:
                    self.assertNotIn("rec.bad", left, err)
                    self.assertIn("rec.gif", left, err)
                    self.assertIn("rec.png", left, err)
                    self.assertTrue(os.listdir(os.path.join(out, "rec")), err)
        # The limits reach both ends: runs that fail and a run with room enough.
        self.assertIn(10, codes)
        self.assertIn(8, codes)


if __name__ == "__main__":
    unittest.main()

"""The unattended render of a large canvas under an address-space limit (prlimit --as):
whichever allocation the limit refuses, on the playback's thread or a frame writer's, the
run ends with a render code (8, 9 or 10), never an abort; a failed run leaves its status
file and no half GIF or frame folder, a done run all its outputs, and its picture is the
one the run with room enough writes."""
import os
import shutil
import subprocess
import sys
import tempfile
import unittest

from PIL import Image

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

    def test_a_run_that_says_done_wrote_the_whole_painting(self):
        # Without exports, so that only the playback and the picture need memory. Between
        # the limit that refuses the paper and the one with room enough, a stroke whose
        # working copy or blocks were refused used to go missing from a run that ended 8.
        cfg = os.path.join(self.dir, "config", "Zelvane")
        os.makedirs(cfg)
        with open(os.path.join(cfg, "Zelvane.ini"), "w") as f:
            f.write("[Software]\n")
            for name in ("ExportGIFAnimation", "ExportSerialImages"):
                f.write("drenlowmedia\\Zelvane6\\config\\%s=dword:00000000\n" % name)
        env = {k: v for k, v in os.environ.items() if k not in ("DISPLAY", "WAYLAND_DISPLAY")}
        env["XDG_CONFIG_HOME"] = os.path.join(self.dir, "config")

        def render(limit):
            out = os.path.join(self.dir, "whole%d" % limit)
            r = subprocess.run([PRLIMIT, "--as=%d" % (limit * 1000000), ZELVANE, "-render", "-png", "-o:" + out,
                                self.rec], env=env, capture_output=True, timeout=300)
            return r.returncode, out, r.stderr.decode(errors="replace")

        code, out, err = render(4000)
        self.assertEqual(code, 8, err)
        with Image.open(os.path.join(out, "rec.png")) as im:
            whole = im.convert("RGBA").tobytes()
        codes = set()
        for limit in range(60, 200, 10):
            with self.subTest(limit=limit):
                code, out, err = render(limit)
                self.assertIn(code, (8, 9, 10), err)
                codes.add(code)
                left = os.listdir(out)
                if code == 10:
                    self.assertIn("rec.bad", left, err)
                    self.assertNotIn("rec.png", left, err)
                    # A warning stops the run where it comes: its words say why.
                    self.assertRegex(err, "out of memory|lack of memory|enough memory|Cannot allocate memory",
                                     "a failed run says why")
                    continue
                with Image.open(os.path.join(out, "rec.png")) as im:
                    self.assertTrue(im.convert("RGBA").tobytes() == whole, "run %d ended %d with another picture:\n%s"
                                    % (limit, code, err))
        self.assertIn(10, codes)


if __name__ == "__main__":
    unittest.main()

"""The display tests' own X server: side by side, each start gets a display of its own and
only the holder of its cookie gets in; the command's status is the wrapper's."""
import os
import shutil
import subprocess
import sys
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
from on_display import XServer  # noqa: E402


@unittest.skipUnless(shutil.which("Xvfb") and shutil.which("xdpyinfo"), "needs Xvfb and xdpyinfo")
class OwnXServer(unittest.TestCase):
    def test_servers_side_by_side_get_displays_of_their_own_that_only_their_cookie_opens(self):
        with XServer("320x200x24") as a, XServer("640x480x24") as b:
            self.assertNotEqual(a.display, b.display)
            for server, size in ((a, "320x200"), (b, "640x480")):
                env = dict(os.environ, **server.env)
                info = subprocess.run(["xdpyinfo"], env=env, capture_output=True, text=True, check=True).stdout
                self.assertIn("dimensions:    " + size, info)
                env["XAUTHORITY"] = os.devnull
                self.assertNotEqual(subprocess.run(["xdpyinfo"], env=env, capture_output=True).returncode, 0)

    def test_the_wrapper_ends_with_the_commands_status(self):
        wrapper = [sys.executable, os.path.join(HERE, "on_display.py"), "320x200x24"]
        self.assertEqual(subprocess.run(wrapper + ["sh", "-c", 'test -n "$DISPLAY"; exit 7']).returncode, 7)
        self.assertEqual(subprocess.run(wrapper + ["sh", "-c", "kill -KILL $$"]).returncode, 128 + 9)


if __name__ == "__main__":
    unittest.main(argv=[sys.argv[0], "-v"])

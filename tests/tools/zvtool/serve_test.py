"""A command run through `zvtool serve` answers as the same command run alone: status,
stdout and stderr, for command lines the request line must carry intact."""
import os
import subprocess
import sys
import tempfile
import unittest

from PIL import Image

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "common"))
from zvpy import ZVTOOL, run_served  # noqa: E402


def alone(args):
    p = subprocess.run([ZVTOOL, *args], capture_output=True, stdin=subprocess.DEVNULL)
    return p.returncode, p.stdout, p.stderr


class ServedAsAlone(unittest.TestCase):
    def test_command_lines(self):
        with tempfile.TemporaryDirectory() as d:
            # A file name that is not UTF-8 reaches the command as its bytes.
            odd = os.fsdecode(os.path.join(os.fsencode(d), b"\xff\xe9 x.bmp"))
            Image.new("RGB", (3, 2), (10, 20, 30)).save(odd)
            cases = {"no command": [], "unknown command": ["nosuch"], "empty argument": ["bmp-info", ""],
                     "undecodable name": ["bmp-info", odd], "trailing empty": ["bmp-info", odd, ""],
                     "carriage return": ["bmp-info", odd + "\r"]}
            for name, args in cases.items():
                with self.subTest(name):
                    self.assertEqual(run_served(args), alone(args))
            self.assertEqual(alone(["bmp-info", odd])[0], 0)

    def test_nul_is_refused_as_alone(self):
        with self.assertRaises(ValueError):
            run_served(["bmp-info", "a\0b"])


if __name__ == "__main__":
    unittest.main()

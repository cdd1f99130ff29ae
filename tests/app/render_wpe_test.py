"""Legacy packet recordings (.wpe) in the program run from the command line: an
unattended render plays one, writes its picture (checked against the colours the
recording fills by hand) and its locked copy beside the outputs; canvases no paper may
have are refused there and, handed to a running instance, never end that instance."""
import os
import signal
import struct
import subprocess
import sys
import tempfile
import time
import unittest

import numpy as np
from PIL import Image

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from render_test import ZELVANE, headless_env  # noqa: E402

END = 0xFFFF
LOCK_WORDS = set(range(768, 784))


def words(*codes):
    return b"".join(struct.pack("<H", c) for c in codes)


def canvas(w, h):
    return words(512) + struct.pack("<HH", w, h)


def rect_fill(x, y, w, h, rgb, layer=0):
    return words(296) + bytes([layer]) + struct.pack("<hhhh", x, y, w, h) + bytes(rgb)


# Operand bytes of the codes these recordings hold.
OPERANDS = {512: 4, 296: 12, 258: 0, END: 0}


def instructions(data):
    """The codes of a recording in order, lock words apart: (codes, lock words seen)."""
    codes, locks, at = [], [], 0
    while at + 2 <= len(data):
        code = struct.unpack_from("<H", data, at)[0]
        at += 2
        if code in LOCK_WORDS:
            locks.append(code)
            continue
        codes.append(code)
        if code == END:
            break
        at += OPERANDS[code]
    return codes, locks


@unittest.skipUnless(ZELVANE, "ZELVANE is not set (engine-only build)")
class RenderWpe(unittest.TestCase):
    def setUp(self):
        self.tmp = tempfile.TemporaryDirectory()
        self.dir = self.tmp.name

    def tearDown(self):
        self.tmp.cleanup()

    def p(self, *names):
        return os.path.join(self.dir, *names)

    def write(self, name, data):
        with open(self.p(name), "wb") as f:
            f.write(data)
        return self.p(name)

    def render(self, *args):
        r = subprocess.run([ZELVANE, *args], env=headless_env(self.dir), cwd=self.dir, capture_output=True,
                           timeout=120)
        return r.returncode, r.stderr.decode(errors="replace")

    def test_render_plays_writes_the_picture_and_a_locked_copy(self):
        # Two filled rectangles on a white canvas, and enough instructions (48) for the
        # locked copy to carry its sixteen lock words.
        body = (canvas(40, 30) + rect_fill(2, 3, 10, 8, (10, 200, 30)) + rect_fill(20, 10, 15, 12, (250, 0, 90))
                + words(*[258] * 45) + words(END))
        rec = self.write("long.wpe", body)
        os.mkdir(self.p("out"))
        code, err = self.render("-render", "-png", "-txt", "-o:" + self.p("out"), rec)
        self.assertEqual(code, 8, err)
        self.assertNotIn("not an event file", err)
        self.assertFalse(os.path.exists(self.p("out", "long.bad")))
        px = np.asarray(Image.open(self.p("out", "long.png")).convert("RGB")).astype(int)
        self.assertEqual(px.shape, (30, 40, 3))
        want = np.full((30, 40, 3), 255)
        want[3:11, 2:12] = (10, 200, 30)
        want[10:22, 20:35] = (250, 0, 90)
        np.testing.assert_array_equal(px, want)
        text = open(self.p("out", "long.txt"), "rb").read().decode("utf-16-le")
        self.assertIn("layer.figure.rectangle\t2\r\n", text)
        # The locked copy: the same instructions with all sixteen lock words among them,
        # which a second render refuses as locked (11, with its status file).
        copy = open(self.p("out", "long.wpe"), "rb").read()
        codes, locks = instructions(copy)
        self.assertEqual(codes, instructions(body)[0])
        self.assertEqual(set(locks), LOCK_WORDS)
        self.assertEqual(open(rec, "rb").read(), body)
        code, err = self.render("-render", "-png", "-o:" + self.p("again"), self.p("out", "long.wpe"))
        self.assertEqual(code, 11, err)
        self.assertTrue(os.path.exists(self.p("again", "long.prt")))

    def test_a_copy_that_would_replace_the_recording_has_the_same_code_for_every_kind(self):
        # Rendered in its own folder the locked copy would land on the recording itself:
        # the recording stays, the picture is written, and the run ends 9 as a .ze6 does.
        body = (canvas(40, 30) + rect_fill(2, 3, 10, 8, (10, 200, 30)) + words(*[258] * 46) + words(END))
        rec = self.write("here.wpe", body)
        code, err = self.render("-render", "-png", rec)
        self.assertEqual(code, 9, err)
        self.assertIn("is left as it was: its locked copy is not written", err)
        self.assertEqual(open(rec, "rb").read(), body)
        self.assertTrue(os.path.exists(self.p("here.png")))

    def test_render_of_a_recording_too_short_to_lock_says_why(self):
        # Three instructions leave no room for the sixteen lock words: the picture is
        # written, the copy is not (9), and the message names the length, not the folder.
        rec = self.write("short.wpe", canvas(40, 30) + rect_fill(2, 3, 10, 8, (10, 200, 30)) + words(END))
        os.mkdir(self.p("out"))
        code, err = self.render("-render", "-png", "-o:" + self.p("out"), rec)
        self.assertEqual(code, 9, err)
        self.assertIn("short.wpe: a recording of fewer than 48 instructions cannot be locked", err)
        self.assertEqual(Image.open(self.p("out", "short.png")).getpixel((2, 3))[:3], (10, 200, 30))
        self.assertFalse(os.path.exists(self.p("out", "short.wpe")))

    def test_render_refuses_canvases_no_paper_may_have(self):
        for w, h in ((0, 0), (65535, 65535), (10001, 20)):
            with self.subTest(size=(w, h)):
                rec = self.write("c.wpe", canvas(w, h) + rect_fill(0, 0, 4, 4, (1, 2, 3)) + words(END))
                code, err = self.render("-render", "-png", "-o:" + self.p("out"), rec)
                self.assertEqual(code, 10, err)
                self.assertIn("a canvas of %d x %d pixels" % (w, h), err)
                self.assertTrue(os.path.exists(self.p("out", "c.bad")))
                self.assertFalse(os.path.exists(self.p("out", "c.png")))

    def test_running_instance_survives_the_canvases_it_is_handed(self):
        run = self.p("run")
        os.mkdir(run, 0o700)
        env = headless_env(self.dir)
        env.update(XDG_RUNTIME_DIR=run, QT_QPA_PLATFORM="offscreen")
        err_path = self.p("first.err")
        with open(err_path, "wb") as err_file:
            first = subprocess.Popen([ZELVANE], env=env, cwd=self.dir, stderr=err_file)

        def said():
            with open(err_path, "rb") as f:
                return f.read().decode(errors="replace")

        try:
            # A loaded machine may take long to start: wait for the event, not for a time.
            deadline = time.time() + 180
            while not os.listdir(run) and time.time() < deadline:
                time.sleep(0.1)
            self.assertTrue(os.listdir(run), "the first start never listened")
            for name, (w, h) in (("zero.wpe", (0, 0)), ("huge.wpe", (65535, 65535))):
                self.write(name, canvas(w, h) + words(END))
                second = subprocess.run([ZELVANE, name], env=env, cwd=self.dir, capture_output=True, timeout=300)
                self.assertEqual(second.returncode, 0, second.stderr[-400:])
                # Done once the first has said what it made of the canvas (or has ended).
                deadline = time.time() + 180
                while "%s: cannot be played" % name not in said() and first.poll() is None \
                        and time.time() < deadline:
                    time.sleep(0.1)
                self.assertIsNone(first.poll(), name)
        finally:
            first.send_signal(signal.SIGTERM)
            first.wait(timeout=20)
        err = said()
        self.assertIn("zero.wpe: cannot be played", err)
        self.assertIn("huge.wpe: cannot be played", err)


if __name__ == "__main__":
    unittest.main()

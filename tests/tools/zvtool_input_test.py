"""The test driver refuses bad input with a message naming it, and never lets a
small input cost a large amount of memory."""
import os
import resource
import subprocess
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "common"))
from zvpy import ZVTOOL, zvtool  # noqa: E402

READ_FAILED, NOTHING, USAGE = 9, 37, 64


class DriverInputChecks(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.TemporaryDirectory()

    def tearDown(self):
        self.dir.cleanup()

    def path(self, name, data=None):
        p = os.path.join(self.dir.name, name)
        if data is not None:
            with open(p, "wb") as f:
                f.write(data)
        return p

    def refused(self, args, status, word):
        rc, _, err = zvtool(*args, check=False)
        self.assertEqual(rc, status, f"{args}: {err}")
        self.assertIn(word, err.decode(), f"{args}")

    def test_paint_samples(self):
        out = self.path("o.bmp")
        cases = [
            (b"0 10 10 0.5\n0 20 20 1e30\n", READ_FAILED, "pressure"),
            (b"0 10 10 -0.25\n", READ_FAILED, "pressure"),
            (b"0 10 10 0.5\x00 junk\n", READ_FAILED, "NUL"),
            (b"# nothing but a comment\n", NOTHING, "no sample"),
            (b"0 " * 600 + b"\n", READ_FAILED, "too long"),
        ]
        for data, status, word in cases:
            with self.subTest(data=data[:40]):
                self.refused(["paint", self.path("s.txt", data), out, "--size", "64", "64"], status, word)
        # The ends of the range and nan still paint.
        zvtool("paint", self.path("ok.txt", b"0 10 10 0\n0 20 20 1\n0 30 30 nan\n"), out, "--size", "64", "64")

    def test_compose_colours(self):
        for colour in ("-FFFFF", "+FFFFF", " FFFFF", "0xFFFF", "FFFFFG"):
            with self.subTest(colour=colour):
                script = self.path("c.txt", f"paper 8 8 {colour}\n".encode())
                rc, _, err = zvtool("compose", script, self.path("c.bmp"), check=False)
                self.assertNotEqual(rc, 0)
                self.assertTrue(err)

    def test_lh5_sizes(self):
        small = self.path("in.lh5", bytes(100))
        self.refused(["lh5", "dec", small, self.path("out.bin"), "2000000000"], USAGE, "SIZE")
        # A damaged stream is a read failure: a small status, never one a shell takes
        # for a signal (above 128).
        rc, _, err = zvtool("lh5", "dec", small, self.path("out.bin"), "200000000", check=False)
        self.assertEqual(rc, READ_FAILED)
        self.assertIn(b"damaged", err)
        # Only regular files are read: a device never ends and a pipe would wait.
        fifo = self.path("pipe")
        os.mkfifo(fifo)
        for src in ("/dev/zero", fifo):
            with self.subTest(src=src):
                self.refused(["lh5", "dec", src, self.path("out.bin"), "100"], 6, "not a regular file")

    def test_refusals_name_the_problem(self):
        missing = self.path("missing.bmp")
        cases = [
            (["bmp-info", missing], "missing.bmp"),
            (["bmp-info"], "bmp-info"),
            (["bmp-copy", missing, self.path("x.bmp")], "missing.bmp"),
            (["bmp-copy", missing, self.path("x.bmp"), "-bits", "12"], "-bits"),
            (["mask", "swell", missing, self.path("x.bmp")], "swell"),
            (["mask", "grow", missing, self.path("x.bmp")], "missing.bmp"),
        ]
        for args, word in cases:
            with self.subTest(args=args):
                rc, _, err = zvtool(*args, check=False)
                self.assertNotEqual(rc, 0)
                self.assertIn(word, err.decode())

    def test_every_command_says_why_it_fails(self):
        # Every command with no arguments, and the writers handed a folder that is not
        # there: a failure always comes with its usage or its reason.
        rc, _, err = zvtool(check=False)
        names = [line.split()[1] for line in err.decode().splitlines() if line.startswith("  zvtool ")]
        self.assertGreater(len(names), 20)
        nowhere = self.path("no/such/folder/out")
        cases = [[n] for n in names if n != "serve"] + [
            ["events", "record", nowhere, "1", "4"], ["gradset", "write", nowhere], ["toneset", "write", nowhere]]
        for args in cases:
            with self.subTest(args=args):
                rc, _, err = zvtool(*args, stdin=b"", check=False)
                if rc != 0:
                    self.assertNotEqual(err.strip(), b"", f"{args} exited {rc} without a word")
                if nowhere in args:
                    # A writer names the file and the system's reason, not a bare status.
                    self.assertNotEqual(rc, 0)
                    self.assertIn(f"cannot write {nowhere}: {os.strerror(2)}", err.decode())



class DriverWritersReplaceSafely(unittest.TestCase):
    """Every output of the driver is written beside its target and renamed over it: a
    write cut off by the file-size limit leaves the old file as it was and nothing
    beside it; a finished one keeps a link a link and the target's mode."""

    def setUp(self):
        self.dir = tempfile.TemporaryDirectory()
        self.d = self.dir.name
        self.out = os.path.join(self.dir.name, "out")
        os.mkdir(self.out)

    def tearDown(self):
        self.dir.cleanup()

    def writes_safely(self, args, size):
        real = os.path.join(self.out, "real")
        link = os.path.join(self.out, "target")
        with open(real, "wb") as f:
            f.write(b"old contents")
        os.chmod(real, 0o600)
        os.symlink(real, link)
        args = [str(a) for a in args]
        if "@" not in args:
            args.append("@")
        args = [link if a == "@" else a for a in args]
        cut = subprocess.run([ZVTOOL, *args], capture_output=True,
                             preexec_fn=lambda: resource.setrlimit(resource.RLIMIT_FSIZE, (64, 64)))
        self.assertNotEqual(cut.returncode, 0, args)
        with open(real, "rb") as f:
            self.assertEqual(f.read(), b"old contents", args)
        self.assertEqual(sorted(os.listdir(self.out)), ["real", "target"], args)
        zvtool(*args)
        self.assertTrue(os.path.islink(link))
        self.assertEqual(os.stat(real).st_mode & 0o777, 0o600)
        if size is not None:
            self.assertEqual(os.path.getsize(real), size, args)
        else:
            self.assertGreater(os.path.getsize(real), 64, args)
        os.remove(link)
        os.remove(real)

    def test_writers(self):
        w, h = 16, 8
        src = os.path.join(self.d, "in.bgra")
        with open(src, "wb") as f:
            f.write(b"\x00\x00\x00\xff" * (w * h))
        grey = os.path.join(self.d, "in.raw")
        with open(grey, "wb") as f:
            f.write(bytes(range(w * h)))
        samples = os.path.join(self.d, "s.txt")
        with open(samples, "wb") as f:
            f.write(b"0 2 2 0.5\n0 10 6 1\n")
        doc = os.path.join(self.d, "p.zvi")
        zvtool("paint", samples, os.path.join(self.d, "p.bmp"), "--size", w, h, "--save", doc)
        cases = [
            (["flood", w, h, src, 1, 1, 0, 0], w * h),
            (["selext", "grow", 1, w, h, grey], w * h),
            (["doc-layer", doc, 0], w * h * 4),
            (["text", "-face", "DejaVu Sans", "-size", "20", "-save", "@", "Wq", os.path.join(self.d, "t.bmp")],
             None),
        ]
        for args, size in cases:
            with self.subTest(args[0]):
                self.writes_safely(args, size)
        # The picture writer chooses by the target's name: an .rgba target.
        real = os.path.join(self.out, "real.rgba")
        with open(real, "wb") as f:
            f.write(b"old contents")
        cut = subprocess.run([ZVTOOL, "doc-render", doc, real], capture_output=True,
                             preexec_fn=lambda: resource.setrlimit(resource.RLIMIT_FSIZE, (64, 64)))
        self.assertNotEqual(cut.returncode, 0)
        with open(real, "rb") as f:
            self.assertEqual(f.read(), b"old contents")
        self.assertEqual(os.listdir(self.out), ["real.rgba"])


if __name__ == "__main__":
    unittest.main()

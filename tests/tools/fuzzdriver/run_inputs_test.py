"""The plain fuzz driver of the optimised build holds the fuzzers' budget and names what
broke it: a single allocation of 1 GB or more (malloc, operator new, calloc) ends the
run, a crash names its input, and a changed input that crashes is written out so that it
can be read again."""
import os
import signal
import subprocess
import tempfile
import unittest

PROBE = os.environ.get("ZV_RUN_INPUTS_PROBE", "")


def run(args):
    p = subprocess.run([PROBE] + args, capture_output=True, timeout=120)
    return p.returncode, p.stderr.decode(errors="replace")


@unittest.skipUnless(PROBE, "the plain driver is built only in the optimised build")
class PlainDriver(unittest.TestCase):
    def setUp(self):
        self.tmp = tempfile.TemporaryDirectory()
        self.dir = self.tmp.name

    def tearDown(self):
        self.tmp.cleanup()

    def write(self, name, data):
        path = os.path.join(self.dir, name)
        with open(path, "wb") as f:
            f.write(data)
        return path

    def test_each_broken_budget_and_crash_fails_the_run_and_names_its_input(self):
        cases = [
            (b"MALL", 71, "out-of-memory (malloc 1610612736 bytes)"),
            (b"NEW!", 71, "out-of-memory (malloc 1610612736 bytes)"),
            (b"CALL", 71, "out-of-memory (calloc 1610612736 bytes)"),
            (b"SEGV", -signal.SIGSEGV, "Segmentation fault"),
        ]
        for data, code, said in cases:
            with self.subTest(data=data):
                good = self.write("a-good", b"fine")
                bad = self.write("b-" + data.decode(), data)
                rc, err = run([self.dir])
                self.assertEqual(rc, code, err)
                self.assertIn(said, err)
                self.assertIn("on input " + bad, err)
                self.assertNotIn(good, err)
                os.remove(bad)

    def test_clean_inputs_pass(self):
        self.write("one", b"fine")
        self.write("two", b"")
        # A fixed seed: a time-chosen one now and then changes an input into the one the probe
        # aborts on, which this run does not ask about.
        rc, err = run([self.dir, "--mutate=0.2", "--seed=1"])
        self.assertEqual(rc, 0, err)

    def test_a_missing_input_is_an_error_not_an_empty_run(self):
        rc, _ = run([os.path.join(self.dir, "nothing-here")])
        self.assertEqual(rc, 2)

    def test_a_changed_input_that_crashes_is_written_out(self):
        seeds = os.path.join(self.dir, "seeds")
        os.mkdir(seeds)
        self.write("seeds/q", b"Q\x00")
        art = os.path.join(self.dir, "art")
        os.mkdir(art)
        rc, err = run(["--mutate=60", "--seed=7", "--artifacts=" + art, seeds])
        self.assertEqual(rc, -signal.SIGABRT, err)
        written = os.listdir(art)
        self.assertEqual(written, ["crash-seed-7"], err)
        with open(os.path.join(art, written[0]), "rb") as f:
            self.assertEqual(f.read(), b"Q\x80")


if __name__ == "__main__":
    unittest.main()

"""Helpers shared by the script tests: where zvtool and the corpus are, and running zvtool."""
import os
import subprocess
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
ZVTOOL = os.environ.get("ZVTOOL", "")
CORPUS = os.environ.get("ZV_CORPUS", os.path.join(HERE, "..", "corpus"))
SANITIZED = os.environ.get("ZV_SANITIZED", "0") in ("1", "ON", "TRUE", "true")


def zvtool(*args, stdin=None, check=True):
    """Runs zvtool; returns (exit status, stdout bytes, stderr bytes)."""
    if not ZVTOOL:
        sys.exit("ZVTOOL is not set; run this test through ctest")
    p = subprocess.run([ZVTOOL, *map(str, args)], input=stdin, capture_output=True)
    if check and p.returncode != 0:
        raise AssertionError(f"zvtool {' '.join(map(str, args))} failed with {p.returncode}: {p.stderr.decode()}")
    return p.returncode, p.stdout, p.stderr

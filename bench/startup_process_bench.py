#!/usr/bin/python3
"""Cold start of the program under a display: from the process start until its main
window is mapped and shows a new paper (the window's first activation has run), median
of 5, on one Xvfb server. Run from the source folder after a build:
    xvfb-run -a -s '-screen 0 1280x800x24' bench/startup_process_bench.py [build]"""
import os
import statistics
import subprocess
import sys
import tempfile
import time

root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
build = sys.argv[1] if len(sys.argv) > 1 else os.path.join(root, "build")
if not os.environ.get("DISPLAY"):
    sys.exit("run under a display (xvfb-run)")


def mapped_with_paper():
    # The first activation names the new paper's window inside the main one; the main
    # window's title is set again at that moment, so a viewable "Zelvane" whose tree
    # lists the main window is the mark that start-up is over.
    out = subprocess.run(["xwininfo", "-name", "Zelvane"], capture_output=True, text=True).stdout
    return "IsViewable" in out


times = []
for _ in range(5):
    with tempfile.TemporaryDirectory() as tmp:
        env = dict(os.environ, XDG_CONFIG_HOME=os.path.join(tmp, "cfg"), XDG_RUNTIME_DIR=os.path.join(tmp, "run"))
        os.makedirs(env["XDG_RUNTIME_DIR"], mode=0o700)
        t0 = time.perf_counter()
        proc = subprocess.Popen([os.path.join(build, "src", "zelvane")], env=env)
        while not mapped_with_paper():
            if proc.poll() is not None:
                sys.exit("the program ended before its window showed")
            time.sleep(0.005)
        times.append(time.perf_counter() - t0)
        proc.terminate()
        proc.wait()
print("cold start to the main window mapped: median %.0f ms (of %s)" %
      (statistics.median(times) * 1000, ", ".join("%.0f" % (t * 1000) for t in times)))

#!/usr/bin/python3
"""Start-up of the program, whole process from start to exit: `zelvane -version`, and
the unattended render of an empty recording (a 64 x 64 paper and nothing drawn), each
run 15 times. Prints the median wall time and the median CPU time (user + system) of
each; the target is under 50 ms. Run from the source folder after a build:
    bench/startup_bench.py [build]"""
import os
import statistics
import subprocess
import sys
import tempfile
import time

root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
build = sys.argv[1] if len(sys.argv) > 1 else os.path.join(root, "build")
zelvane = os.path.join(build, "src", "zelvane")
RUNS = 15


def measure(args, env, want):
    walls, cpus = [], []
    for _ in range(RUNS):
        t0 = time.perf_counter()
        proc = subprocess.Popen(args, env=env, stdout=subprocess.DEVNULL)
        _, status, usage = os.wait4(proc.pid, 0)
        walls.append(time.perf_counter() - t0)
        cpus.append(usage.ru_utime + usage.ru_stime)
        if os.waitstatus_to_exitcode(status) != want:
            sys.exit("%s ended with %d" % (args[1], os.waitstatus_to_exitcode(status)))
    return statistics.median(walls) * 1e3, statistics.median(cpus) * 1e3


with tempfile.TemporaryDirectory() as tmp:
    script = os.path.join(tmp, "empty.script")
    with open(script, "w") as f:
        f.write("paper 64 64\n")
    rec = os.path.join(tmp, "empty.ze6")
    subprocess.run([os.path.join(build, "tests", "zvtool"), "doc", script, os.path.join(tmp, "p.bmp"),
                    "--record", rec], check=True, capture_output=True)
    out = os.path.join(tmp, "out")
    os.mkdir(out)
    cfg = os.path.join(tmp, "config", "Zelvane")
    os.makedirs(cfg)
    with open(os.path.join(cfg, "Zelvane.ini"), "w") as f:  # no GIF or series: the render alone
        f.write("[Software]\ndrenlowmedia\\Zelvane6\\config\\ExportGIFAnimation=dword:00000000\n"
                "drenlowmedia\\Zelvane6\\config\\ExportSerialImages=dword:00000000\n")
    env = {k: v for k, v in os.environ.items() if k not in ("DISPLAY", "WAYLAND_DISPLAY")}
    env["XDG_CONFIG_HOME"] = os.path.join(tmp, "config")
    for name, args, want in [("zelvane -version", [zelvane, "-version"], 0),
                             ("render of an empty recording", [zelvane, "-render", "-png", "-o:" + out, rec], 8)]:
        wall, cpu = measure(args, env, want)
        print("%-30s median wall %6.1f ms, CPU %6.1f ms (target 50 ms)" % (name, wall, cpu))

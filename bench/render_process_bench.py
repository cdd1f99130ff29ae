#!/usr/bin/python3
"""Unattended render of the 30-second pen recording of tests/corpus/pen, whole process
from start to exit: wall time (median of 5) and peak resident memory of `zelvane
-render -png`. With --empty the recording holds the new paper alone (start-up and the
first fills of the paper). The CPU time is split into user and system time, with the
page faults the process took; --instructions adds the instructions of one run counted
under valgrind (a figure the load of the machine does not move, for a virtual machine
whose processor counters cannot be read). Given several build folders (a change against
the build before it), their runs take turns, so a load on the machine falls on both
alike; the recording is made with the first. Run from the source folder after a build:
    bench/render_process_bench.py [--empty] [--instructions] [--runs N] [build ...]"""
import os
import statistics
import subprocess
import sys
import tempfile
import time

root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
argv = sys.argv[1:]
runs = 5
if "--runs" in argv:
    at = argv.index("--runs")
    runs = int(argv[at + 1])
    del argv[at:at + 2]
args = [a for a in argv if a not in ("--empty", "--instructions")]
empty = "--empty" in argv
count_instructions = "--instructions" in argv
builds = args or [os.path.join(root, "build")]
build = builds[0]
with tempfile.TemporaryDirectory() as tmp:
    env = dict(os.environ, ZV_RUN_OUT=tmp)
    script = os.path.join(tmp, "painting.script")
    lines = ["paper 1024 1024", "brush mode=1 diameter=32 opacity=100 hardness=1 color=0xFF203060"]
    stroke = []
    for row in [] if empty else open(os.path.join(root, "tests", "corpus", "pen", "painting30sec.dat")):
        t, x, y, p = map(float, row.split())
        if p > 0:
            stroke.append("%.1f %.1f %.3f" % (x, y, p))
            if len(stroke) >= 180:
                lines.append("stroke " + " ".join(stroke))
                stroke = stroke[-1:]
        elif stroke:
            lines.append("stroke " + " ".join(stroke) + " %.1f %.1f 0" % (x, y))
            stroke = []
    if stroke:
        lines.append("stroke " + " ".join(stroke))
    open(script, "w").write("\n".join(lines) + "\n")
    rec = os.path.join(tmp, "painting.ze6")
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
    results = {b: {"times": [], "cpus": [], "users": [], "systems": [], "faults": [], "peak": 0} for b in builds}
    for _ in range(runs):
        for b in builds:
            r = results[b]
            for name in os.listdir(out):  # the render leaves a file it finds in place
                os.remove(os.path.join(out, name))
            command = [os.path.join(b, "src", "zelvane"), "-render", "-png", "-o:" + out, rec]
            t0 = time.perf_counter()
            proc = subprocess.Popen(command, env=env)
            _, status, usage = os.wait4(proc.pid, 0)
            r["times"].append(time.perf_counter() - t0)
            r["cpus"].append(usage.ru_utime + usage.ru_stime)
            r["users"].append(usage.ru_utime)
            r["systems"].append(usage.ru_stime)
            r["faults"].append(usage.ru_minflt + usage.ru_majflt)
            r["peak"] = max(r["peak"], usage.ru_maxrss)
            if os.waitstatus_to_exitcode(status) != 8:
                sys.exit("%s: render ended with %d" % (b, os.waitstatus_to_exitcode(status)))
    for b in builds:
        r = results[b]
        print("%s: render 1024x1024, %d script lines, recording %d bytes: median of %d %.3f s (CPU %.3f s: "
              "user %.3f, system %.3f), %d page faults, peak RSS %.1f MiB"
              % (b, len(lines), os.path.getsize(rec), runs, statistics.median(r["times"]),
                 statistics.median(r["cpus"]), statistics.median(r["users"]), statistics.median(r["systems"]),
                 statistics.median(r["faults"]), r["peak"] / 1024))
        if count_instructions:
            for name in os.listdir(out):  # the render leaves a file it finds in place
                os.remove(os.path.join(out, name))
            command = [os.path.join(b, "src", "zelvane"), "-render", "-png", "-o:" + out, rec]
            counted = subprocess.run(["valgrind", "--tool=callgrind", "--callgrind-out-file=/dev/null"] + command,
                                     env=env, capture_output=True, text=True)
            refs = [l for l in counted.stderr.splitlines() if "refs:" in l]
            print("  instructions of one run: %s" % (refs[-1].split("refs:")[1].strip() if refs else "not counted"))

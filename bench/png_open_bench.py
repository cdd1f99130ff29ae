#!/usr/bin/python3
"""Opening a 4000 x 3000 PNG in the window, end to end: the desktop program started with
the picture on its command line, timed from the start until the program has shown it and
gone quiet (no processor time for QUIET seconds; the time is taken at its last busy
tick). The same is taken of the program started with no file, so the difference is what
the picture costs. A peer program (PEER=path, left out when unset) is measured
the same way, started with the same file and with none; the four starts take turns, run
by run, so that a change of the machine's load weighs on both programs alike. Prints the
medians of RUNS runs of each: wall time to quiet and the processor time (user + system,
every thread), each program's share for the picture and the ratio peer / ours (above 1:
we are faster), and the peak memory of each program started with the picture (the
process's VmHWM once it has gone quiet). Run from the source folder after a build, under a
display with a window manager:
    DISPLAY=:43 bench/png_open_bench.py [build] [runs]
"""
import os
import statistics
import subprocess
import sys
import tempfile
import time

root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
build = sys.argv[1] if len(sys.argv) > 1 else os.path.join(root, "build")
RUNS = int(sys.argv[2]) if len(sys.argv) > 2 else 5
QUIET = 1.0
HZ = os.sysconf("SC_CLK_TCK")
W, H = 4000, 3000


def ticks(pid):
    with open("/proc/%d/stat" % pid) as f:
        fields = f.read().rsplit(")", 1)[1].split()
    return int(fields[11]) + int(fields[12])  # utime + stime


def make_picture(path):
    # A painting-like picture: smooth gradients with some noise, so that it neither packs
    # to nothing nor is pure noise.
    import numpy as np
    from PIL import Image
    rng = np.random.default_rng(64)
    y, x = np.mgrid[0:H, 0:W]
    img = np.stack([(x * 255 // W), (y * 255 // H), ((x + y) * 255 // (W + H))], axis=-1).astype(np.int16)
    img += rng.integers(-6, 7, size=img.shape, dtype=np.int16)
    Image.fromarray(np.clip(img, 0, 255).astype(np.uint8), "RGB").save(path)


def peak_mb(pid):
    with open("/proc/%d/status" % pid) as f:
        for line in f:
            if line.startswith("VmHWM:"):
                return int(line.split()[1]) / 1024.0
    return 0.0


def one_run(args, env):
    t0 = time.perf_counter()
    proc = subprocess.Popen(args, env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    last, busy_at = ticks(proc.pid), time.perf_counter()
    try:
        while time.perf_counter() - busy_at < QUIET:
            time.sleep(0.01)
            if proc.poll() is not None:
                sys.exit("the program ended early (%s)" % proc.returncode)
            now = ticks(proc.pid)
            if now != last:
                last, busy_at = now, time.perf_counter()
        return busy_at - t0, last / HZ, peak_mb(proc.pid)
    finally:
        proc.kill()
        proc.wait()


def main():
    if not os.environ.get("DISPLAY"):
        sys.exit("run under a display (DISPLAY=:N)")
    zelvane = os.path.join(build, "src", "zelvane")
    peer = os.environ.get("PEER") or None
    with tempfile.TemporaryDirectory() as tmp:
        pic = os.path.join(tmp, "picture.png")
        make_picture(pic)
        env = dict(os.environ)
        # Both programs start from a fresh profile of their own, kept between their runs.
        for d in ("config", "data", "cache"):
            env["XDG_%s_HOME" % d.upper()] = os.path.join(tmp, d)
        os.makedirs(os.path.join(tmp, "run"), mode=0o700)
        env["XDG_RUNTIME_DIR"] = os.path.join(tmp, "run")
        programs = [("ours", zelvane)] + ([("peer", peer)] if peer else [])
        cases = [(prog, name, [path] + ([pic] if with_file else []))
                 for prog, path in programs
                 for name, with_file in [("start, no file", False), ("start with the PNG", True)]]
        for _, _, args in cases:
            one_run(args, env)  # the first run fills the caches and the profile
        runs = {(prog, name): [] for prog, name, _ in cases}
        for _ in range(RUNS):
            for prog, name, args in cases:
                runs[(prog, name)].append(one_run(args, env))
        share = {}
        for prog, _ in programs:
            res = []
            for name in ("start, no file", "start with the PNG"):
                r = runs[(prog, name)]
                res.append((statistics.median(x[0] for x in r), statistics.median(x[1] for x in r)))
                print("%-8s %-20s wall to quiet %7.0f ms, processor %7.0f ms" % (prog, name, res[-1][0] * 1e3, res[-1][1] * 1e3))
            (w0, c0), (w1, c1) = res
            share[prog] = (w1 - w0, c1 - c0)
            print("%-8s %-20s wall %7.0f ms, processor %7.0f ms" % (prog, "the PNG's share", share[prog][0] * 1e3, share[prog][1] * 1e3))
            peak = statistics.median(x[2] for x in runs[(prog, "start with the PNG")])
            print("%-8s %-20s %7.0f MB" % (prog, "peak memory", peak))
        if peer:
            (ow, oc), (pw, pc) = share["ours"], share["peer"]
            print("ratio (peer / ours): wall %.2f, processor %.2f" % (pw / ow if ow > 0 else 0, pc / oc if oc > 0 else 0))


if __name__ == "__main__":
    main()

#!/usr/bin/python3
"""Opening a 4000 x 3000 PNG in the window, end to end: the desktop program started with
the picture on its command line, timed from the start until the program has shown it and
gone quiet (no processor time for QUIET seconds; the time is taken at its last busy
tick). The same is taken of the program started with no file, so the difference is what
the picture costs. Prints the medians of RUNS runs of each: wall time to quiet and the
processor time (user + system, every thread). Run from the source folder after a build,
under a display with a window manager:
    DISPLAY=:43 bench/png_open_bench.py [build] [runs]"""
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
        return busy_at - t0, last / HZ
    finally:
        proc.kill()
        proc.wait()


def main():
    if not os.environ.get("DISPLAY"):
        sys.exit("run under a display (DISPLAY=:N)")
    zelvane = os.path.join(build, "src", "zelvane")
    with tempfile.TemporaryDirectory() as tmp:
        pic = os.path.join(tmp, "picture.png")
        make_picture(pic)
        env = dict(os.environ)
        env["XDG_CONFIG_HOME"] = os.path.join(tmp, "config")
        os.makedirs(os.path.join(tmp, "run"), mode=0o700)
        env["XDG_RUNTIME_DIR"] = os.path.join(tmp, "run")
        results = {}
        for name, args in [("start, no file", [zelvane]), ("start with the PNG", [zelvane, pic])]:
            one_run(args, env)  # the first run fills the caches and the profile
            runs = [one_run(args, env) for _ in range(RUNS)]
            results[name] = (statistics.median(r[0] for r in runs), statistics.median(r[1] for r in runs))
            print("%-20s wall to quiet %7.0f ms, processor %7.0f ms" % (name, results[name][0] * 1e3, results[name][1] * 1e3))
        (w0, c0), (w1, c1) = results.values()
        print("%-20s wall %7.0f ms, processor %7.0f ms" % ("the PNG's share", (w1 - w0) * 1e3, (c1 - c0) * 1e3))


if __name__ == "__main__":
    main()

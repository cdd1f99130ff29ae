#!/usr/bin/env python3
"""What opening a document of many empty or uniform layers (and masks) costs: crafts a
.zvi of N layers of SIDE x SIDE whose every block is stored as one uniform value, opens it
with `zvtool doc-info` and prints the wall time and the peak resident memory, in all and
per layer. Not a timed test: a program that prints the numbers.

    bench/zvi_layers_bench.py [--zvtool PATH] [--side 10000] [--colour 00FFFFFF] [--masks]
                              [--bare] [--keep FILE] N [N ...]

The colour is the blocks' stored BGRA as a hex word (00FFFFFF: transparent white, a new
layer's; FF808080: opaque grey). With --masks each layer also has a mask of value 0.
With --bare the layers are stored without their blocks (a file of a few KB that declares
them all: each layer is read as the new layer it was made as, with a warning).
"""
import argparse
import os
import struct
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))


# The document head of a small saved file (tests' fuzz seed), its paper size replaced.
SEED_HEAD = bytes.fromhex(
    "5a50494d300000004000000040000000030000000600c60201010000ffffffff0000000048000000"
    "02000200000000000000000000000000")


def doc_header(side):
    h = bytearray(SEED_HEAD)
    struct.pack_into("<II", h, 8, side, side)
    return bytes(h)


def layer_record(index, side, colour, title):
    h = bytearray(72)
    name = title.encode("utf-16-le")
    struct.pack_into("<IH", h, 0, index, 0x11)  # visible, with dither fields
    h[6], h[7] = 3, 255  # normal mode, opaque
    blocks = (side + 31) // 32
    struct.pack_into("<IIIIII", h, 8, 32, 32, blocks, blocks, side, side)
    struct.pack_into("<iiII", h, 32, 0, 0, side, side)
    struct.pack_into("<I", h, 48, 0x00FFFFFF)
    struct.pack_into("<HH", h, 52, len(title) + 1, 1)
    area = name + b"\0\0"
    while len(area) % 4:
        area += b"\0"
    rec = b"ZLYR" + struct.pack("<I", 72 + len(area)) + bytes(h) + area
    return rec + uniform_runs(b"ZBIM", 32, blocks * blocks, colour)


def uniform_runs(tag, unit, count, value):
    out = b""
    left = count
    while left:
        n = min(left, 1 << 16)
        head = tag + struct.pack("<IIIIiII", 32 + 4 * n, unit, unit, 2, n, 0, 0) + b"\0" * 8
        out += head + struct.pack("<I", value) * n
        left -= n
    return out


def mask_record(index, side):
    r = struct.pack("<IiiIIBBHI", index, 0, 0, side, side, 0xFF, 0, 0, 0) + b"\0" * 4
    blocks = (side + 63) // 64
    return b"ZLYM" + struct.pack("<I", 32) + r + uniform_runs(b"ZBMK", 64, blocks * blocks, 0)


def bare(record):
    return record[:8 + struct.unpack_from("<I", record, 4)[0]]


def craft(path, n, side, colour, masks, no_blocks=False):
    with open(path, "wb") as f:
        f.write(doc_header(side))
        for i in range(n):
            rec = layer_record(i, side, colour, f"Layer {i}")
            f.write(bare(rec) if no_blocks else rec)
            if masks:
                f.write(mask_record(i, side))


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("counts", type=int, nargs="+")
    ap.add_argument("--zvtool", default=os.path.join(HERE, "..", "build", "tests", "zvtool"))
    ap.add_argument("--side", type=int, default=10000)
    ap.add_argument("--colour", default="00FFFFFF")
    ap.add_argument("--masks", action="store_true")
    ap.add_argument("--bare", action="store_true")
    ap.add_argument("--keep")
    a = ap.parse_args()
    for n in a.counts:
        with tempfile.TemporaryDirectory() as tmp:
            path = a.keep or os.path.join(tmp, "layers.zvi")
            craft(path, n, a.side, int(a.colour, 16), a.masks, a.bare)
            p = subprocess.run(["/usr/bin/time", "-f", "%e %M", a.zvtool, "doc-info", path],
                               capture_output=True, text=True)
            last = p.stderr.strip().splitlines()[-1].split()
            secs, kib = float(last[0]), int(last[1])
            layers = sum(1 for line in p.stdout.splitlines() if line.startswith("layer "))
            print(f"{n} {'bare ' if a.bare else ''}layers{' with masks' if a.masks else ''} of {a.side}² ({a.colour}), "
                  f"file {os.path.getsize(path) / 1024:.0f} KB: exit {p.returncode}, {layers} read, "
                  f"{secs:.2f} s, peak {kib / 1024:.1f} MB, {kib / 1024 / n:.3f} MB a layer")
            if p.returncode != 0:
                print(p.stderr.strip()[:400], file=sys.stderr)


if __name__ == "__main__":
    main()

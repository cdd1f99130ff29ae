#!/usr/bin/python3
# Builds the legacy .wpe recordings the packet tests load, byte by byte after the
# format: little-endian 16-bit codes with their operands, closed by 0xFFFF.
import random
import struct
import sys
from pathlib import Path

END = struct.pack("<H", 0xFFFF)


def w(*codes):
    return b"".join(struct.pack("<H", c) for c in codes)


def create(width=64, height=48):
    return w(512) + struct.pack("<HH", width, height)


def pen_block(layer=0, rgb=(200, 100, 50), flags=3, width=0x0180):
    return bytes([layer, *rgb, flags]) + struct.pack("<HHHHHH", 0x0080, width, 0x0100, 0x3200, 0x1400, 0x0A00)


def stroke(mode, points, **pen):
    x, y, p = points[0]
    rest = points[1:]
    body = pen_block(**pen) + struct.pack("<hhh", x, y, p) + struct.pack("<H", len(rest))
    body += b"".join(struct.pack("<hhh", *q) for q in rest)
    return w(mode) + body


def locks(n, rng):
    words = list(range(768, 784))
    rng.shuffle(words)
    return w(*words[:n])


def main(out):
    out = Path(out)
    rng = random.Random(46)
    files = {
        "only_end": END,
        "starts_515": w(515) + struct.pack("<HH", 64, 48) + END,
        "no_end": create(),
        "cut_operands": create() + w(296) + b"\x00\x01",
        "unknown_code": create() + w(300) + END,
        "lock16": locks(16, rng) + create() + END,
        "lock15": locks(15, rng) + create() + END,
        "lock_spread": create() + w(776) + w(258) + locks(16, rng) + END,
        "stroke": create() + stroke(0, [(10, 12, 512), (20, 12, 1024), (30, 14, 1024)]) + END + b"trailing",
        "stroke_single": create() + stroke(3, [(5, 6, 1024)]) + END,
        "sizes": create(100, 40) + w(514) + struct.pack("<HHB", 120, 30, 4) + w(520) + struct.pack("<HH", 80, 90) + END,
        "polys": create() + w(297) + bytes([0]) + struct.pack("<H", 3) + struct.pack("<hhhhhh", 1, 1, 9, 1, 5, 8)
        + w(304) + bytes([0, 10, 20, 30]) + struct.pack("<H", 0) + END,
        "play": locks(16, rng) + create(64, 48)
        + stroke(0, [(10, 10, 1024), (20, 12, 1024), (30, 14, 1024), (40, 14, 1024)], width=0x0300)
        + w(296) + bytes([0]) + struct.pack("<hhhh", 44, 30, 10, 8) + bytes([10, 200, 30])
        + w(304) + bytes([0, 0, 0, 250]) + struct.pack("<H", 3) + struct.pack("<hhhhhh", 4, 30, 20, 30, 12, 44)
        + w(305) + pen_block(rgb=(250, 0, 0), width=0x0200) + struct.pack("<hhhhh", 0, 5, 40, 60, 40)
        + stroke(0, [(50, 5, 1024)])
        + w(256) + bytes([3]) + w(277) + bytes([1]) + END,
        "n48": create() + w(*([258] * 46)) + END,
        "n47": create() + w(*([258] * 45)) + END,
        "n100": create() + w(*([258] * 98)) + END,
    }
    for name, data in files.items():
        (out / f"{name}.wpe").write_bytes(data)


main(sys.argv[1])

"""The .zvi document file against an independent reader and writer written here
with nothing but struct and zlib.

The writer makes documents the engine must open with exactly the pixels written;
the reader walks every chunk of documents the engine saved and inflates their
tiles to the pixels the engine holds.
"""
import os
import random
import shutil
import struct
import subprocess
import sys
import tempfile
import unittest
import zlib

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "common"))
from zvpy import ZVTOOL  # noqa: E402


def chunk(tag, payload):
    return tag + struct.pack("<I", len(payload)) + payload


def header(w, h, version=3, flags=0x101, layers=1, size=48):
    body = struct.pack("<iiiHHIIhhHHhhhh8x", w, h, version, 6, 710, flags, 0xFFFFFFFF, 0, 0, 72, 0,
                       layers, layers, 0, 0)
    return b"ZPIM" + struct.pack("<I", size) + body


def title(text):
    b = text.encode("utf-16-le")
    return b + b"\0" * (((len(b) + 4) & ~3) - len(b))


def layer_record(index, w, h, name, mode=3):
    rep = ((w + 31) // 32, (h + 31) // 32)
    t = title(name)
    rec = struct.pack("<iHBB2i2i2i2i2iIHHBBBBIHBIB", index, 0x11 | 0x80, mode, 255, 32, 32, rep[0], rep[1], w, h, 0,
                      0, w, h, 0x00FFFFFF, len(name.encode("utf-16-le")) + 1, 0, 255, 0, 0, 0, 0, 0, 0, 0, 0)
    assert len(rec) == 72
    return chunk(b"ZLYR", rec + t)


def run_head(enc, count, stored, raw, size):
    return b"ZBIM" + struct.pack("<IIIIIII8x", size, 32, 32, enc, count, stored, raw)


def uniform_run(colours):
    data = b"".join(struct.pack("<I", c) for c in colours)
    return run_head(2, len(colours), 0, 4 * len(colours), 32 + len(data)) + data


def zlib_run(blocks, at):
    raw = b"".join(blocks)
    packed = zlib.compress(raw, 1)
    pad = (-(at + 40 + len(packed))) % 4
    return run_head(3, len(blocks), len(packed), len(raw), 32 + len(packed) + pad) + packed + b"\0" * pad


def read(path):
    with open(path, "rb") as f:
        return f.read()


def zvtool(*args):
    p = subprocess.run([ZVTOOL, *map(str, args)], capture_output=True, timeout=120)
    return p.returncode, p.stdout.decode(errors="replace")


def walk(data):
    """Every chunk as (tag, start, size), next = start + 8 + size, plus what follows
    outside the sizes (ruler type data, text characters)."""
    out, p = [], 0
    while p < len(data):
        tag, size = data[p:p + 4], struct.unpack("<I", data[p + 4:p + 8])[0]
        out.append((tag, p, size))
        nxt = p + 8 + size
        if tag == b"ZRLR":
            nxt += struct.unpack("<H", data[p + 24:p + 26])[0]
        elif tag == b"ZLTC":
            nxt += struct.unpack("<I", data[p + 44:p + 48])[0]
        assert nxt > p and nxt <= len(data), (tag, p, size)
        p = nxt
    return out


def layer_pixels(data, chunks, which):
    """Inflates the runs behind the which-th ZLYR into w x h BGRA bytes."""
    starts = [i for i, c in enumerate(chunks) if c[0] == b"ZLYR"]
    i = starts[which]
    p = chunks[i][1] + 8
    rx, ry, w, h = struct.unpack("<iiii", data[p + 16:p + 32])
    blocks = []
    for tag, start, size in chunks[i + 1:]:
        if tag != b"ZBIM" or len(blocks) >= rx * ry:
            break
        enc, count, stored, raw = struct.unpack("<IIII", data[start + 16:start + 32])
        if enc == 2:
            for k in range(count):
                blocks.append(data[start + 40 + 4 * k:start + 44 + 4 * k] * 1024)
        else:
            pix = zlib.decompress(data[start + 40:start + 40 + stored])
            assert len(pix) == raw == count * 4096
            blocks += [pix[k * 4096:(k + 1) * 4096] for k in range(count)]
    img = bytearray(w * h * 4)
    for g, blk in enumerate(blocks):
        bx, by = g % rx, g // rx
        for y in range(32):
            yy = by * 32 + y
            if yy >= h:
                break
            n = min(32, w - bx * 32)
            img[(yy * w + bx * 32) * 4:(yy * w + bx * 32 + n) * 4] = blk[y * 128:y * 128 + n * 4]
    return w, h, bytes(img)


class ZviAgainstPython(unittest.TestCase):
    def setUp(self):
        self.tmp = tempfile.mkdtemp()

    def tearDown(self):
        shutil.rmtree(self.tmp)

    def path(self, name):
        return os.path.join(self.tmp, name)

    def write(self, name, data):
        with open(self.path(name), "wb") as f:
            f.write(data)
        return self.path(name)

    def engine_layer(self, doc, index):
        out = self.path("layer.bgra")
        rc, _ = zvtool("doc-layer", doc, index, out)
        self.assertEqual(rc, 0)
        return read(out)

    def test_python_written_document_loads_exactly(self):
        rnd = random.Random(7)
        colours = [0xFF112233, 0x80445566, 0x00000000, 0xFFFFFFFF]
        blocks = [bytes(rnd.getrandbits(8) for _ in range(4096)) for _ in range(4)]
        doc = header(64, 64, layers=2)
        doc += layer_record(0, 64, 64, "abc")
        self.assertEqual(struct.unpack("<I", doc[56 + 4:56 + 8])[0], 80)
        self.assertEqual(struct.unpack("<H", doc[56 + 8 + 52:56 + 8 + 54])[0], 7)
        doc += uniform_run(colours)
        doc += layer_record(1, 64, 64, "zlib")
        doc += zlib_run(blocks, len(doc))
        path = self.write("py.zvi", doc)
        rc, info = zvtool("doc-info", path)
        self.assertEqual(rc, 0, info)
        self.assertIn('layer 0 "abc"', info)
        self.assertNotIn("warning", info)
        want0 = bytearray(64 * 64 * 4)
        want1 = bytearray(64 * 64 * 4)
        for g in range(4):
            bx, by = g % 2, g // 2
            for y in range(32):
                o = ((by * 32 + y) * 64 + bx * 32) * 4
                want0[o:o + 128] = struct.pack("<I", colours[g]) * 32
                want1[o:o + 128] = blocks[g][y * 128:(y + 1) * 128]
        self.assertEqual(self.engine_layer(path, 0), bytes(want0))
        self.assertEqual(self.engine_layer(path, 1), bytes(want1))

    def test_engine_saved_document_walks_and_inflates(self):
        samples = self.write("s.txt", b"0 10 10 0.5\n0 100 80 0.8\n0 200 50 1\n0 250 150 0.3\n")
        doc = self.path("p.zvi")
        rc, _ = zvtool("paint", samples, self.path("p.bmp"), "--size", "300", "200", "--save", doc)
        self.assertEqual(rc, 0)
        data = read(doc)
        chunks = walk(data)
        tags = [c[0] for c in chunks]
        self.assertEqual(tags[:3], [b"ZPIM", b"ZTNL", b"ZLYR"])
        self.assertIn(b"ZEVP", tags)
        self.assertTrue(all(c[1] % 4 == 0 for c in chunks))
        w, h, pix = layer_pixels(data, chunks, 0)
        self.assertEqual((w, h), (300, 200))
        self.assertEqual(pix, self.engine_layer(doc, 0))
        # Opened and saved again: the same bytes.
        again = self.path("again.zvi")
        self.assertEqual(zvtool("doc-render", doc, self.path("r.png"), "--resave", again)[0], 0)
        self.assertEqual(read(again), data)

    def test_header_limits(self):
        ok = header(10000, 2, layers=0, flags=0)
        self.assertEqual(zvtool("doc-info", self.write("w.zvi", ok))[0], 0)
        for name, data, code in [
            ("w1", header(10001, 2, layers=0, flags=0), 13),
            ("h0", header(5, 0, layers=0, flags=0), 13),
            ("wneg", header(-5, 5, layers=0, flags=0), 13),
            ("v4", header(5, 5, version=4, layers=0, flags=0), 12),
            ("vneg", header(5, 5, version=-1, layers=0, flags=0), 12),
            ("size", header(5, 5, size=49, layers=0, flags=0), 17),
            ("short", header(5, 5)[:40], 9),
        ]:
            with self.subTest(name):
                self.assertEqual(zvtool("doc-info", self.write(name + ".zvi", data))[0], code)

    def test_damaged_chunks(self):
        base = header(64, 64) + layer_record(0, 64, 64, "abc") + uniform_run([1, 2, 3, 4])
        # A size one byte past the end stops the loop with 11; the layer read before stays.
        past = base + b"ZXYZ" + struct.pack("<I", 5) + b"1234"
        rc, info = zvtool("doc-info", self.write("past.zvi", past))
        self.assertEqual(rc, 0)
        self.assertIn("loop 11", info)
        self.assertIn('layer 0 "abc"', info)
        # Two unknown tags: one message with the count and the second tag.
        two = base + chunk(b"QQQ1", b"abcd") + chunk(b"QQQ2", b"")
        rc, info = zvtool("doc-info", self.write("two.zvi", two))
        self.assertEqual(rc, 0)
        lines = [l for l in info.splitlines() if "unknown" in l and l.startswith("warning")]
        self.assertEqual(len(lines), 1)
        self.assertIn("2", lines[0])
        self.assertIn("QQQ2", lines[0])
        # A size that wraps 32-bit arithmetic must not make the loop read one chunk forever.
        wrap = base + b"ZWRP" + struct.pack("<I", 0xFFFFFFF8)
        rc, info = zvtool("doc-info", self.write("wrap.zvi", wrap))
        self.assertEqual(rc, 0)
        self.assertIn("loop 11", info)
        # A uniform run claiming more blocks than the layer has left is refused.
        rx = header(64, 64) + layer_record(0, 64, 64, "abc") + uniform_run([1, 2, 3, 4, 5])
        rc, info = zvtool("doc-info", self.write("many.zvi", rx))
        self.assertEqual(rc, 0)
        self.assertIn("(err=25)", info)
        # Only the thumbnail: code 19 and one standard layer.
        thumb = header(8, 8, flags=0x4, layers=0) + chunk(b"ZTNL", bytes(40))
        rc, info = zvtool("doc-info", self.write("thumb.zvi", thumb))
        self.assertEqual(rc, 0)
        self.assertIn("loop 19", info)
        self.assertIn("layer 0", info)


if __name__ == "__main__":
    unittest.main()

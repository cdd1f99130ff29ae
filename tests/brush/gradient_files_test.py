"""Gradient set files (.zgs) against a reader and writer written here with nothing but
struct, and gradient images against the stop formula worked out in Python."""
import os
import struct
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "common"))
from zvpy import zvtool, serve_commands  # noqa: E402

serve_commands()


def read_zgs(data):
    """Returns (head dict, [records]) of a gradient set, checking every size."""
    tag, size, version, count, flags, cur, special = struct.unpack_from("<4sIHHIHH", data, 0)
    assert tag == b"GRST" and size == 24, (tag, size)
    assert data[20:32] == b"\0" * 12
    pos, recs = 32, []
    while pos < len(data):
        rtag, rsize = struct.unpack_from("<4sI", data, pos)
        assert rtag == b"ZGRD"
        fl, ver, gt, gm, gr, cnt = struct.unpack_from("<6H", data, pos + 8)
        nstops, stopsize, namelen = struct.unpack_from("<3H", data, pos + 30)
        padded = (namelen + 3) & ~3
        assert rsize == 28 + padded + 24 * nstops, (rsize, namelen, nstops)
        assert stopsize == 24 and ver == 2
        name = data[pos + 36:pos + 36 + namelen].decode("utf-16-le")
        at = pos + 36 + padded
        stops = [struct.unpack_from("<BBBBiIiii", data, at + 24 * i) for i in range(nstops)]
        recs.append(dict(flags=fl, type=gt, map=gm, rep=gr, cnt=cnt, name=name, stops=stops))
        pos += 8 + rsize
    assert pos == len(data)
    return dict(version=version, count=count, flags=flags, current=cur, special=special), recs


def record(stops, name="g", version=2, gtype=0, tag=b"ZGRD", name_bytes=None, flags=0):
    nb = name_bytes if name_bytes is not None else name.encode("utf-16-le")
    padded = nb + b"\0" * (((len(nb) + 3) & ~3) - len(nb))
    body = struct.pack("<6H10xHHH", flags, version, gtype, 0, 0, 1, len(stops), 24, len(nb)) + padded
    for col, opacity, width in stops:
        body += struct.pack("<BBBBiIiii", 1, 1, 1, opacity, 0, col, width, 0, 0)
    return tag + struct.pack("<I", len(body)) + body


def zgs(records, count=None, version=2, flags=0, cur=0):
    n = len(records) if count is None else count
    return struct.pack("<4sIHHIHH12x", b"GRST", 24, version, n, flags, cur, 0xFFFF) + b"".join(records)


def dump(path):
    st, out, _ = zvtool("gradset", "dump", path, check=False)
    lines = out.decode().splitlines()
    head = lines[0].split()
    return st, dict(zip(head[0::2], map(int, head[1::2]))), lines[1:]


BW = [(0xFF000000, 255, 65536), (0xFFFFFFFF, 255, 65536)]


class GradientSetFile(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.TemporaryDirectory()

    def tearDown(self):
        self.dir.cleanup()

    def path(self, n):
        return os.path.join(self.dir.name, n)

    def test_written_set_reads_independently(self):
        p = self.path("a.zgs")
        zvtool("gradset", "write", p, "-special", "-cur", "2")
        head, recs = read_zgs(open(p, "rb").read())
        # The special entry is neither counted nor written; the current index skips it.
        self.assertEqual(head, dict(version=2, count=4, flags=0, current=1, special=0))
        self.assertEqual([r["name"] for r in recs], ["untitled1", "untitled2", "untitled3", "untitled4"])
        self.assertEqual([len(r["stops"]) for r in recs], [2, 2, 3, 6])
        blue = recs[2]["stops"][0]
        self.assertEqual((blue[0], blue[1], blue[3], blue[5], blue[6]), (1, 1, 255, 0xFFFF0000, 32768))
        # Positions are stored as refreshed: the last stop at 65536.
        self.assertEqual(recs[2]["stops"][2][7], 65536)
        self.assertEqual([s[6] for s in recs[3]["stops"]], [21845, 0, 21845, 0, 21846, 65536])

        zvtool("gradset", "write", p, "-special", "-cur", "0")
        head, _ = read_zgs(open(p, "rb").read())
        self.assertEqual((head["flags"], head["current"]), (1, 0))

    def test_engine_reads_what_python_wrote(self):
        p = self.path("b.zgs")
        recs = [record(BW, "one"), record([(0xFF0000FF, 255, 1)], "lonely"), record(BW, "x", tag=b"ZXXX"),
                record([(0xFF00FF00, 128, 3), (0xFF0000FF, 255, 1), (0xFFFF0000, 255, 0)], "three", gtype=7,
                       flags=1)]
        open(p, "wb").write(zgs(recs, count=4, cur=3))
        st, head, lines = dump(p)
        self.assertEqual(st, 0)
        # The one-stop record is refused and counted missing; a version 2 file starts at 0.
        self.assertEqual((head["count"], head["missing"], head["current"]), (2, 2, 0))
        self.assertTrue(lines[0].startswith("one|0 0 0 0 1|"))
        # Its own attributes: a type of 7 loads as 3 (which drawing then refuses).
        self.assertEqual(lines[1], "three|1 3 0 0 1| 8000ff00:3 ff0000ff:1 ffff0000:0")

    def test_version_one_gets_a_fore_to_back_gradient_first(self):
        p = self.path("c.zgs")
        open(p, "wb").write(zgs([record(BW, version=1, name_bytes=b"caf\xe9"), record(BW, "b")], version=1, cur=1))
        st, head, lines = dump(p)
        self.assertEqual((st, head["count"], head["current"]), (0, 3, 2))
        self.assertEqual(lines[0], "|0 0 0 0 1| ff000000:65536 ffffffff:65536")
        self.assertTrue(lines[1].startswith("café|"))

    def test_damaged_files(self):
        p = self.path("d.zgs")
        good = zgs([record(BW, "a"), record(BW, "b")])
        open(p, "wb").write(good[:-30])
        st, head, _ = dump(p)
        self.assertEqual((st, head["count"], head["missing"]), (10, 1, 1))
        for bad, want in [(b"GRSX" + good[4:], 16), (good[:4] + struct.pack("<I", 20) + good[8:], 17),
                          (good[:8] + struct.pack("<H", 3) + good[10:], 12), (good[:20], 9),
                          (zgs([], count=0), 37), (zgs([record(BW, version=3)]), 37)]:
            open(p, "wb").write(bad)
            st, head, _ = dump(p)
            self.assertEqual((st, head["count"]), (want, 0), want)
        st, _, _ = dump(self.path("missing.zgs"))
        self.assertEqual(st, 4)


def stop_colour(stops, n):
    """The colour word at position n of packed stops (colour, opacity, width)."""
    words = [(c & 0xFFFFFF) | (o << 24) for c, o, _ in stops]
    total = sum(w for _, _, w in stops[:-1])
    lefts, rates, run = [], [], 0
    for _, _, w in stops[:-1]:
        r = round(w / total * 65536)
        lefts.append(run)
        rates.append(r)
        run += r
    if n <= 0:
        return words[0]
    if n >= 65536:
        return words[-1]
    for i in range(len(stops) - 1):
        if lefts[i] + rates[i] >= n:
            t = round((n - lefts[i]) / rates[i] * 65536)
            out = 0
            for sh in (0, 8, 16, 24):
                a, b = (words[i] >> sh) & 255, (words[i + 1] >> sh) & 255
                out |= (a + ((b - a) * t) // 65536) << sh
            return out
    return words[-1]


class GradientImage(unittest.TestCase):
    def test_linear_against_the_stop_formula(self):
        import numpy as np
        with tempfile.TemporaryDirectory() as d:
            p = os.path.join(d, "g.bmp")
            # Red to green to blue, 0..60 along a horizontal line starting at x = 2, twice.
            zvtool("gradient", p, 140, 3, 2, 0, 62, 0, 0, 0, 0, 2, "ff0000ff:1", "00ff00c0:3", "0000ffff:0")
            # Read straight from the file: 32-bit rows, bottom row first, alpha kept.
            data = open(p, "rb").read()
            off, = struct.unpack_from("<I", data, 10)
            w, h, bits = struct.unpack_from("<iiH", data, 18)[0], struct.unpack_from("<i", data, 22)[0], \
                struct.unpack_from("<H", data, 28)[0]
            self.assertEqual((w, h, bits), (140, 3, 32))

            def pixel(x, y):
                b, g, r, a = data[off + ((h - 1 - y) * w + x) * 4:][:4]
                return (r, g, b, a)
            stops = [(0x0000FF, 255, 1), (0x00FF00, 0xC0, 3), (0xFF0000, 255, 0)]
            f = np.float32
            for x in range(140):
                # Single precision as the engine computes: (FV.x * p.x) / R2.
                pos = (f(60) * (f(x) - f(2))) / f(3600)
                if 0 < pos < 2:
                    pos = pos - f(int(pos))
                n = int(np.rint(pos * f(65536)))
                c = stop_colour(stops, n)
                want = (c & 255, (c >> 8) & 255, (c >> 16) & 255, c >> 24)
                self.assertEqual(pixel(x, 1), want, x)


if __name__ == "__main__":
    unittest.main()

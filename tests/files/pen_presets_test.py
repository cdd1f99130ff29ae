"""Nib (.psh) and brush (.pmt) set files against a reader written here with nothing
but struct, and hand-made files read back by the engine."""
import os
import struct
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "common"))
from zvpy import zvtool, serve_commands  # noqa: E402

serve_commands()


def get(path):
    with open(path, "rb") as f:
        return f.read()


def put(path, data):
    with open(path, "wb") as f:
        f.write(data)


def head(data, tag):
    t, size, version, resv, count, cur = struct.unpack_from("<4sIHHHh", data, 0)
    assert (t, size, version, resv) == (tag, 24, 2, 0) and data[16:32] == b"\0" * 16
    return count, cur


def image_chunk(data, pos):
    tag, size, kind, fmt = struct.unpack_from("<4sIHH", data, pos)
    assert tag == b"ZTNL" and kind == 2
    sw, sh, iw, ih = struct.unpack_from("<4i", data, pos + 16)
    assert (sw, sh) == (iw, ih)
    return dict(fmt=fmt, size=(iw, ih), raw=struct.unpack_from("<I", data, pos + 36)[0]), pos + 8 + size


def nib(data, pos):
    tag, size, kind, namelen, ver = struct.unpack_from("<4sIHHH", data, pos)
    assert tag == b"PSHP" and ver == 3 and size == 120 + ((namelen + 3) & ~3)
    rec = dict(kind=kind, size=size, pad=size - 120 - namelen,
               map=struct.unpack_from("<HxxHH", data, pos + 24),
               pen=struct.unpack_from("<4H", data, pos + 48),
               anti=struct.unpack_from("<I", data, pos + 72)[0],
               zoom=struct.unpack_from("<HxxHH", data, pos + 96),
               name=data[pos + 128:pos + 128 + namelen].decode("utf-16-le"))
    assert data[pos + 128 + namelen:pos + 8 + size] == b"\0" * rec["pad"]
    pos += 8 + size
    if kind == 1:
        rec["image"], pos = image_chunk(data, pos)
    return rec, pos


def read_psh(data):
    count, cur = head(data, b"PSST")
    pos, items = 32, []
    while pos < len(data):
        rec, pos = nib(data, pos)
        items.append(rec)
    return count, cur, items


def read_pmt(data):
    count, cur = head(data, b"PMST")
    pos, items = 32, []
    while pos < len(data):
        tag, size, zero, namelen, ver, _, flags = struct.unpack_from("<4sIHHHHI", data, pos)
        assert tag == b"PMTD" and ver == 5 and size == 72 + ((namelen + 3) & ~3)
        mode, sub, shape, rver = struct.unpack_from("<4B", data, pos + 24)
        opaque, gamma, spacing = struct.unpack_from("<3H", data, pos + 48)
        name = data[pos + 80:pos + 80 + namelen].decode("utf-16-le")
        pos += 8 + size
        rec = dict(flags=flags, mode=mode, rver=rver, opaque=opaque, gamma=gamma, spacing=spacing, name=name)
        if flags & 2:
            rec["icon"], pos = image_chunk(data, pos)
        if flags & 1:
            rec["nib"], pos = nib(data, pos)
        items.append(rec)
    return count, cur, items


def dump(path):
    st, out, _ = zvtool("penpreset", "dump", path, check=False)
    lines = out.decode().splitlines()
    h = lines[0].split()
    return st, dict(zip(h[0::2], map(int, h[1::2]))), lines[1:]


def pmtd(mode, rtype, rver, name="x"):
    n = name.encode("utf-16-le")
    area = (len(n) + 3) & ~3
    flags = (rtype << 4) | (1 << 12)
    b = struct.pack("<4sIHHHHI4x4B3I8x5H2B5B", b"PMTD", 72 + area, 0, len(n), 5, 0, flags, mode, 0, 0, rver,
                    0, 0, 0, 1000, 100, 100, 0, 0, 1, 1, 0, 0, 0, 0, 0)
    b += b"\0" * (80 - len(b))
    return b + n + b"\0" * (area - len(n))


class NibSetFile(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.TemporaryDirectory()
        self.p = os.path.join(self.dir.name, "a.psh")
        zvtool("penpreset", "psh", self.p)
        self.data = get(self.p)

    def tearDown(self):
        self.dir.cleanup()

    def test_written_set_reads_independently(self):
        count, cur, items = read_psh(self.data)
        self.assertEqual((count, cur, len(items)), (3, 1, 3))
        first = items[0]
        # a 5-character name: 10 bytes, padded by 2 to a size of 132
        self.assertEqual((first["name"], first["size"], first["pad"]), ("Round", 132, 2))
        self.assertEqual(first["map"], (2, 250, 40))  # round-top grade map
        self.assertEqual(first["pen"], (1234, 600, 800, 450))  # radius, min, flat, degree
        img = items[1]
        self.assertEqual(img["kind"], 1)
        self.assertEqual(img["zoom"], (150, 40, 500))
        self.assertEqual(img["pen"][0], 15000)
        self.assertEqual(img["image"]["fmt"], 4)
        self.assertEqual(img["image"]["size"], (40, 10))
        self.assertEqual(img["image"]["raw"], 400)
        self.assertEqual(items[2]["anti"], 1)

    def test_engine_reads_its_own_set_back(self):
        st, h, lines = dump(self.p)
        self.assertEqual(st, 0)
        self.assertEqual((h["count"], h["current"], h["missing"]), (3, 1, 0))
        self.assertIn("radius 1234 flat 800 degree 450 min 600 map 2 250 40", lines[0])
        self.assertIn("nib 1 radius 15000", lines[1])
        self.assertIn("zoom 150 size 40x10 name Image", lines[1])

    def test_missing_item_and_foreign_chunk(self):
        _, _, items = read_psh(self.data)
        first_end = 32 + 8 + items[0]["size"]
        # an unknown chunk between the items is skipped by its size
        extra = struct.pack("<4sI", b"XTRA", 12) + b"\x55" * 12
        cut = self.data[:first_end] + extra + self.data[first_end:]
        # and a set promising one more nib than it holds loads what is there
        data = cut[:12] + struct.pack("<H", 4) + cut[14:]
        put(self.p, data)
        st, h, lines = dump(self.p)
        self.assertEqual((st, h["count"], h["missing"]), (0, 3, 1))

    def test_head_errors(self):
        cases = [
            (self.data[:8] + struct.pack("<H", 3) + self.data[10:], 12),  # newer head
            (b"PSSX" + self.data[4:], 16),
            (self.data[:4] + struct.pack("<I", 25) + self.data[8:], 17),
            (self.data[:12] + struct.pack("<H", 0) + self.data[14:], 37),
            (self.data[:20], 9),
            (self.data[:40 + 30], 37),  # the only item there runs past the end
        ]
        for data, want in cases:
            put(self.p, data)
            st, _, _ = dump(self.p)
            self.assertEqual(st, want, want)
        # a later item running past the end stops the reading with 10, keeping the first
        _, _, items = read_psh(self.data)
        put(self.p, self.data[:32 + 8 + items[0]["size"] + 40])
        st, h, _ = dump(self.p)
        self.assertEqual((st, h["count"], h["missing"]), (10, 1, 2))


class BrushSetFile(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.TemporaryDirectory()
        self.p = os.path.join(self.dir.name, "a.pmt")

    def tearDown(self):
        self.dir.cleanup()

    def test_written_set_reads_independently(self):
        zvtool("penpreset", "pmt", self.p)
        count, cur, items = read_pmt(get(self.p))
        self.assertEqual((count, cur, len(items)), (9, 0, 9))
        self.assertEqual(items[0]["flags"] & 3, 3)  # the first has a nib and an icon
        self.assertEqual(items[0]["icon"]["size"], (20, 12))
        self.assertTrue(all(i["flags"] & 1 for i in items))
        st, h, lines = dump(self.p)
        self.assertEqual((st, h["count"]), (0, 9))
        self.assertIn("icon 1 nib 1", lines[0])

    def test_older_generation_reads_as_newest(self):
        # a fourth-generation standard brush with render type bit 0 is the newest pencil;
        # a fifth-generation eraser becomes the newest eraser
        body = pmtd(0, 1, 1, "old") + pmtd(3, 0, 2, "era")
        put(self.p, struct.pack("<4sIHHHh16x", b"PMST", 24, 2, 0, 2, 0) + body)
        st, h, lines = dump(self.p)
        self.assertEqual(st, 0)
        self.assertIn("brush mode 22 ", lines[0])  # pencil, sixth generation
        self.assertIn("name old", lines[0])
        self.assertIn("brush mode 23 ", lines[1])


if __name__ == "__main__":
    unittest.main()

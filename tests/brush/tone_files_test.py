"""Tone set files (.zts) against a reader written here with nothing but struct, tone
tiles against the lattice period, and damaged files read back by the engine."""
import os
import struct
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "common"))
from zvpy import zvtool, serve_commands  # noqa: E402

serve_commands()


def read_zts(data):
    tag, size, resv, version, count, cur = struct.unpack_from("<4sIHHHh", data, 0)
    assert tag == b"PTST" and size == 24 and resv == 0 and data[16:32] == b"\0" * 16
    pos, items = 32, []
    while pos < len(data):
        itag, isize = struct.unpack_from("<4sI", data, pos)
        assert itag == b"ZPAT", itag
        kind, patkind, namelen, rver, flags, zoom, ox, oy, w, h = struct.unpack_from("<4HIiiiii", data, pos + 8)
        assert (kind, rver) == (8, 2) and data[pos + 40:pos + 48] == b"\0" * 8
        assert data[pos + 72:pos + 80] == b"\0" * 8
        pad = ((namelen + 3) & ~3) - namelen
        assert isize == 72 + namelen + pad
        name = data[pos + 80:pos + 80 + namelen].decode("utf-16-le")
        tone = struct.unpack_from("<i4fi", data, pos + 48) if patkind == 1 else None
        if patkind == 0:
            assert data[pos + 48:pos + 80] == b"\0" * 32
        img = pos + 8 + isize
        ctag, csize, k, fmt, g, m, s, e, sw, sh, iw, ih, stored, raw = struct.unpack_from("<4sIHH4B6I", data, img)
        assert ctag == b"ZTNL" and (k, g, m, s, e) == (2, 3, 96, 2, 0)
        assert fmt == (2 if patkind == 1 else 4) and (sw, sh, iw, ih) == (w, h, w, h) and raw == w * h
        items.append(dict(item_size=isize, kind=patkind, flags=flags, zoom=zoom, ofs=(ox, oy), size=(w, h),
                          name=name, tone=tone, at=pos, end=img + 8 + csize))
        pos = img + 8 + csize
    assert pos == len(data)
    return dict(version=version, count=count, current=cur), items


def dump(path):
    st, out, _ = zvtool("toneset", "dump", path, check=False)
    lines = out.decode().splitlines()
    head = lines[0].split()
    return st, dict(zip(head[0::2], map(int, head[1::2]))), lines[1:]


class ToneSetFile(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.TemporaryDirectory()
        self.p = os.path.join(self.dir.name, "a.zts")
        zvtool("toneset", "write", self.p)
        self.data = open(self.p, "rb").read()

    def tearDown(self):
        self.dir.cleanup()

    def test_written_set_reads_independently(self):
        head, items = read_zts(self.data)
        self.assertEqual(head, dict(version=1, count=4, current=0))
        first = items[0]
        # Five UTF-16 characters: 10 name bytes and 2 of padding.
        self.assertEqual((first["name"], first["item_size"]), ("abcde", 84))
        self.assertEqual(first["tone"], (0, 300.0, 50.0, 30.0, 0.0, 2))
        self.assertEqual((first["flags"], first["size"]), (0, (64, 64)))
        self.assertEqual([i["kind"] for i in items], [1, 0, 0, 1])
        self.assertEqual(items[1]["flags"], 0x100)
        last = items[3]
        self.assertEqual((last["flags"], last["zoom"], last["ofs"]), (2, 150, (3, -4)))

    def test_engine_reads_its_own_set(self):
        st, head, lines = dump(self.p)
        self.assertEqual((st, head["count"], head["missing"]), (0, 4, 0))
        self.assertEqual(lines[3], "1 line|150 3 -4 1 64x64|3 300 50 30 45 2 0")

    def test_cut_inside_the_third_item_keeps_two(self):
        _, items = read_zts(self.data)
        cut = self.data[:items[2]["at"] + 40]
        open(self.p, "wb").write(cut)
        st, head, _ = dump(self.p)
        self.assertIn(st, (9, 10))
        self.assertEqual((head["count"], head["missing"]), (2, 2))

    def test_unknown_and_too_new_items_are_skipped(self):
        _, items = read_zts(self.data)
        a, b = items[0], items[1]
        junk = b"JUNK" + struct.pack("<I", 12) + b"x" * 12
        newer = bytearray(self.data[b["at"]:b["end"]])
        struct.pack_into("<H", newer, 8 + 6, 3)  # record version 3
        body = self.data[a["at"]:a["end"]] + junk + bytes(newer) + self.data[items[3]["at"]:items[3]["end"]]
        head = bytearray(self.data[:32])
        struct.pack_into("<Hh", head, 12, 3, 7)  # three promised, current beyond the end
        open(self.p, "wb").write(bytes(head) + body)
        st, h, lines = dump(self.p)
        self.assertEqual((st, h["count"], h["missing"], h["current"]), (0, 2, 1, 1))
        self.assertTrue(lines[1].startswith("1 line|"))

    def test_bad_heads(self):
        for bad, want in [(b"PTSX" + self.data[4:], 16), (self.data[:4] + b"\x18\0\0\x01" + self.data[8:], 17),
                          (self.data[:8] + b"\x01\0" + self.data[10:], 15),
                          (self.data[:10] + b"\x02\0" + self.data[12:], 12),
                          (self.data[:12] + b"\0\0" + self.data[14:], 37), (self.data[:31], 9)]:
            open(self.p, "wb").write(bad)
            st, head, _ = dump(self.p)
            self.assertEqual((st, head["count"]), (want, 0), want)


class ToneTile(unittest.TestCase):
    def test_zero_degrees_and_full_ink(self):
        with tempfile.TemporaryDirectory() as d:
            p = os.path.join(d, "t.bmp")
            _, out, _ = zvtool("tone", p, 24, 24, 0, 8, 0, 100, 0)
            self.assertEqual(out.split(), [b"0", b"8", b"1"])  # A, b, n
            data = open(p, "rb").read()
            off, = struct.unpack_from("<I", data, 10)
            w, h, _, bits = struct.unpack_from("<iiHH", data, 18)
            self.assertEqual(bits, 8)
            row = (w + 3) & ~3
            # The palette is a grey ramp, so index = grey: full ink everywhere.
            self.assertTrue(all(data[off + y * row + x] == 255 for y in range(h) for x in range(w)))
            # A cell of 2.9 pixels is refused.
            st, _, _ = zvtool("tone", p, 8, 8, 0, 2.9, 0, 50, 0, check=False)
            self.assertNotEqual(st, 0)


if __name__ == "__main__":
    unittest.main()

"""Event files read by a reader of our own that shares no code with the engine:
chunks and blocks with struct + zlib, packets stepped by the catalogue's length
rules written out here as text and evaluated on the bytes."""
import os
import re
import struct
import sys
import tempfile
import unittest
import zlib

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "common"))
from zvpy import zvtool, SANITIZED, serve_commands  # noqa: E402

serve_commands()

# group -> {codes: length}; w[n] is the uint16 and d[n] the uint32 at offset n of the fixed record.
RULES = {
    0: {"0,5,46,52,53,66,67": "12", "1,4,57,60,69": "16",
        "2,3,8,58,70,145-158,160-167,169-178": "4", "6,9,16,17,48,50,56,64,65,68": "8",
        "12,13": "2", "18": "22", "32": "68", "33": "2 + w[0]", "34": "100", "35": "14",
        "36,38": "160 + d[156]", "37": "20", "40": "12 + w[6]", "44,74,179": "40 + d[36]",
        "45,75,180": "24", "47,96": "234 + w[227]", "71": "32", "80": "10", "97": "54 + d[12]",
        "128,129": "22 + d[12]", "136": "4 + d[0]", "144": "1"},
    1: {"0-255": "4 + d[0]"},
    2: {"0": "16", "1,24-27": "4", "2,3,9,12,37-39": "10",
        "4,5,7,16-19,32-35,40-49,254,255": "0", "6": "18", "8": "28", "10,13": "12", "11,36": "20"},
    4: {"0,69,176": "14", "1-5,8,9,24,25,32-37,64,65,142,143": "4",
        "6,7,10,38-41,48-51,54,55,66,73,85,86,119": "12", "11,14,177": "42 + w[40]",
        "12,13,67,96": "20", "16-18,20,52,53": "6", "19,26": "4 + w[2]", "21,70": "18",
        "56,57": "34", "68,71": "28", "72": "8 + d[0]", "80": "14 + 8 * w[8]", "81": "4 + w[2]",
        "112-118,120,132-136,138,140,144-150": "12 + 2 * w[2]", "128-130": "22 + 2 * w[12]",
        "131": "14 + 8 * w[8] + 2 * w[10]", "160": "22 + w[18]"},
    5: {"0,1": "24 + d[12]", "8,11-13,16": "12", "9,10": "20"},
    6: {"4": "4 + 8 * w[2]", "7-9": "16", "10,17": "24", "11,18": "6 + 8 * w[2]",
        "0-3,5,6,16,21": "22"},
    7: {"1": "42 + w[40]", "2-5": "12", "16": "42 + w[40] + 2 * w[38]"},
    8: {"1-3": "6", "4-8": "8", "16": "20"},
    10: {"0-6,11,20,21": "4", "7-10,13,14,22-26,34,35": "12", "12,15": "4 + w[2]",
         "16,17,19": "22", "18": "8 + 8 * w[6]", "27": "24", "28": "10 + 8 * w[6]", "32": "34",
         "33": "14 + 8 * w[8]"},
    12: {"0-5": "22 + d[12]"},
    13: {"0,1,4,16,17,32": "54 + d[42]", "2,3,5": "72 + d[60]", "33": "50 + w[28] + d[38]"},
    14: {"0,9": "22 + w[16]", "1,2,4,7,34-36": "10", "3,6,18": "8", "5": "2 + w[0]",
         "8": "8 + w[0] + w[2]", "16,39,40": "16", "17": "38", "19": "36", "33": "6", "37": "2",
         "38": "14"},
    17: {"0-255": "code * 12"},
    18: {"0-255": "code * 12"},
    32: {"0,1,8,9,12,13,20,52,53,56,64,65,81-84,87": "4"},
    33: {"2,4,10,14,18,21-23,26,27,32,34,49,55,58,63,66-69,80,85,86,97,98,112": "12"},
    34: {"3,17,19,24,25,33,36,48,50,57,59,61,62,70,71,73,96,113": "20"},
    35: {"16,35,37,38,60,72,128": "28"},
    38: {"0-255": "50 + w[4]"},
}
for g in (16, 20, 21, 22, 23, 24, 48, 49, 80, 81, 82, 83):
    RULES[g] = {"0": "4"}


def expand(codes):
    out = []
    for part in codes.split(","):
        lo, _, hi = part.partition("-")
        out.extend(range(int(lo), int(hi or lo) + 1))
    return out


TABLE = {(g, c): expr for g, rows in RULES.items() for codes, expr in rows.items() for c in expand(codes)}


def packet_length(data, pos, group, code):
    """Bytes after the head of the packet whose fixed record starts at pos."""
    expr = TABLE[(group, code)]

    def field(kind, off):
        size = 2 if kind == "w" else 4
        if pos + off + size > len(data):
            raise ValueError(f"field {kind}[{off}] of ({group},{code}) beyond the stream")
        return struct.unpack_from("<H" if size == 2 else "<I", data, pos + off)[0]

    expr = re.sub(r"([wd])\[(\d+)\]", lambda m: str(field(m.group(1), int(m.group(2)))), expr)
    return eval(expr, {"code": code})  # the expressions above are ours: numbers and + *


def walk(data):
    pos, out = 0, []
    while pos < len(data):
        group, code = data[pos], data[pos + 1]
        n = packet_length(data, pos + 2, group, code)
        out.append((group, code, n))
        pos += 2 + n
    if pos != len(data):
        raise ValueError(f"the last packet runs {pos - len(data)} bytes past the stream")
    return out


def read_event_file(raw):
    """Returns (header fields, stream bytes, blocks) of an event file."""
    pos = 0
    tag, size = struct.unpack_from("<4sI", raw, pos)
    if tag == b"ZTNL":
        pos += 8 + size
        tag, size = struct.unpack_from("<4sI", raw, pos)
    if tag == b"ZEVS":
        w, h, ver, flags, major, minor, events, length = struct.unpack_from("<iiHHHHII", raw, pos + 8)
        assert size == ((length + 3) & ~3) + 32
        stream = raw[pos + 40:pos + 40 + length]
        assert len(stream) == length
        assert pos + 8 + size == len(raw)
        return dict(kind="single", version=ver, flags=flags, events=events, length=length,
                    app=(major, minor), paper=(w, h)), stream, []
    assert tag == b"ZEVP" and size == 48
    w, h, ver, flags, major, minor, events, length = struct.unpack_from("<iiHHHHII", raw, pos + 8)
    count, unit = struct.unpack_from("<II", raw, pos + 40)
    assert count == (length + unit - 1) // unit
    pos += 56
    stream, blocks = b"", []
    for _ in range(count):
        tag, size, spos, n, c, kind = struct.unpack_from("<4sIIIIB", raw, pos)
        assert tag == b"ZBEV" and kind == 1
        assert size == 20 + ((c + 3) & ~3)
        assert spos == len(stream)
        body = raw[pos + 28:pos + 28 + c]
        assert raw[pos + 28 + c:pos + 8 + size] == b"\0" * (size - 20 - c)  # zero padding
        d = zlib.decompressobj()
        data = d.decompress(body)
        assert d.eof and not d.unused_data, "each block is exactly one zlib stream"
        assert len(data) == n, f"block inflates to {len(data)} bytes, states {n}"
        blocks.append(n)
        stream += data
        pos += 8 + size
    assert pos == len(raw)
    assert len(stream) == length
    return dict(kind="segmented", version=ver, flags=flags, events=events, length=length,
                app=(major, minor), paper=(w, h), unit=unit), stream, blocks


class EventFiles(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.TemporaryDirectory()

    def tearDown(self):
        self.dir.cleanup()

    def record(self, name, strokes, points, *extra):
        path = os.path.join(self.dir.name, name)
        zvtool("events", "record", path, strokes, points, *extra)
        with open(path, "rb") as f:
            return path, f.read()

    def check(self, path, raw, strokes):
        head, stream, blocks = read_event_file(raw)
        packets = walk(stream)
        self.assertEqual(packets[-1][:2], (2, 255))
        self.assertEqual(packets[0][:2], (0, 0))
        self.assertEqual(head["app"], (6, 710))
        self.assertEqual(head["paper"], (640, 480))
        # One event per operation: the begin, the paper, the strokes, the layer commands, the name, the end.
        ops = [p for p in packets if p[0] not in (0, 1, 17) and not (p[0] in (23, 24, 48, 49, 80, 81, 82, 83))]
        self.assertEqual(head["events"], len(ops))
        self.assertEqual(sum(1 for p in packets if p[0] == 18), strokes)
        _, out, _ = zvtool("events", "dump", path)
        lines = [tuple(map(int, l.split())) for l in out.decode().splitlines()]
        self.assertEqual(lines, packets)
        return head, packets, blocks

    def test_segmented_recording_walks_to_its_exact_end(self):
        strokes = 150 if SANITIZED else 300
        path, raw = self.record("long.ze6", strokes, 37)
        head, packets, blocks = self.check(path, raw, strokes)
        self.assertEqual(head["version"], 84)
        self.assertGreater(len(blocks), 1, "the recording spans several segments")
        self.assertTrue(all(n == head["unit"] for n in blocks[:-1]))
        # Points go sixteen to a packet: 37 points are two full packets and five.
        self.assertEqual([p for p in packets if p[0] in (17, 18)][:3], [(17, 16, 192), (17, 16, 192), (18, 5, 60)])

    def test_single_stream_and_older_version(self):
        path, raw = self.record("single.ze6", 12, 16, "single")
        head, packets, _ = self.check(path, raw, 12)
        self.assertEqual(head["kind"], "single")
        path, raw = self.record("old.ze5", 5, 3, "version", "60")
        head, _, _ = self.check(path, raw, 5)
        self.assertEqual(head["version"], 60)

    def test_texts_pasted_layers_and_rulers_walk(self):
        path, raw = self.record("extras.ze6", 3, 5, "extras")
        _, packets, _ = self.check(path, raw, 3)
        kinds = [p[:2] for p in packets]
        # A new text layer: its record, the text attributes, one character per letter, the command.
        i = kinds.index((4, 68))
        self.assertEqual(packets[i - 4:i], [(0, 35, 14), (0, 46, 12), (0, 47, 234 + 32), (0, 47, 266)])
        # The resolution change carries the text layer's text again.
        i = kinds.index((2, 9))
        self.assertEqual(kinds[i - 3:i + 1], [(0, 46), (0, 47), (0, 47), (2, 9)])
        # The pasted text layer: the name is its text "Hi" (6 bytes with the terminator).
        self.assertIn((4, 72, 8 + 6 + 112), packets)
        # Pasted layers: 4 x 6 pixels of the raster layer, name "Pasted" (14 bytes); the
        # text layer has no pixels but its 40-byte text block.
        pasted = [p for p in packets if p[:2] == (0, 97)]
        self.assertEqual(pasted, [(0, 97, 54 + 18 + 14 + 4 * 24), (0, 97, 54 + 18 + 2 + 40)])
        i = kinds.index((4, 119))
        self.assertEqual(kinds[i - 4:i], [(0, 97), (0, 96), (0, 96), (0, 97)])
        # The pasted ruler's title (10 bytes) and 14 bytes of parallel-ruler data.
        self.assertIn((14, 8, 8 + 10 + 14), packets)
        self.assertIn((14, 19, 36), packets)
        self.assertIn((6, 4, 4 + 24), packets)
        self.assertIn((10, 18, 8 + 24), packets)

    def test_stats_lines(self):
        path, _ = self.record("stats.ze6", 9, 4)
        _, out, _ = zvtool("events", "stats", path)
        lines = out.decode().splitlines()
        self.assertIn("layer.draw.stroke\t9", lines)
        self.assertIn("event.begin\t1", lines)
        self.assertIn("event.end\t1", lines)
        self.assertIn("layer.property.name\t1", lines)
        self.assertIn("image.create.new\t1", lines)

    def test_bad_files_give_their_status(self):
        path, raw = self.record("bad.ze6", 3, 3)
        broken = os.path.join(self.dir.name, "broken.ze6")
        with open(broken, "wb") as f:
            f.write(raw[:56 + 64 + 20])  # the only block is cut short
        code, _, _ = zvtool("events", "dump", broken, check=False)
        self.assertEqual(code, 11)
        code, _, _ = zvtool("events", "dump", os.path.join(self.dir.name, "missing.ze6"), check=False)
        self.assertEqual(code, 4)


if __name__ == "__main__":
    unittest.main()

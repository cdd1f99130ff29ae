#!/usr/bin/env python3
"""One language on screen: the program's texts are English in the sources, and the only
place that holds their Chinese forms is the one table of texts. Every English text the
sources look up by literal has an entry there, so none stays English under Chinese. The
brush and gradient sets the program ships have English names, and their Chinese twins
the same items with Chinese names.
"""
import os
import re
import struct
import sys
import unittest

ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "src")
TABLE = os.path.join("engine", "platform", "Texts.cpp")
PRESETS = os.path.join(ROOT, "..", "data", "presets")
# Chinese, Japanese kana and the full-width punctuation they are written with.
CJK = re.compile("[\u3000-\u30ff\u4e00-\u9fff\uff00-\uffef]")
# A lookup now (the engine's shownText, Qt's tr and translate, the desktop's trStd), or a
# text marked for the translator to look up when it is shown.
LOOKUP = re.compile(r'\b(?:shownText(?:16)?\(|trStd\(|tr\(|QT_TR_NOOP\(|ZV_TEXT_NOOP\(|'
                    r'(?:QT_TRANSLATE_NOOP|translate)\(\s*"[^"]*"\s*,)\s*((?:"(?:[^"\\]|\\.)*"\s*)+)[,)]')


def sources():
    for dirpath, _, names in os.walk(ROOT):
        for n in names:
            if n.endswith((".cpp", ".h", ".inc")):
                path = os.path.join(dirpath, n)
                with open(path, encoding="utf-8") as f:
                    yield os.path.relpath(path, ROOT), f.read()


def table_keys():
    with open(os.path.join(ROOT, TABLE), encoding="utf-8") as f:
        text = f.read()
    keys = set()
    for m in re.finditer(r'\{((?:"(?:[^"\\]|\\.)*"\s*)+),\s*\n?\s*((?:"(?:[^"\\]|\\.)*"\s*)+)\}', text):
        keys.add(joined(m.group(1)))
    return keys


def joined(literals):
    return "".join(re.findall(r'"((?:[^"\\]|\\.)*)"', literals))


def brushes(path):
    """(mode, name) of each brush of a brush set file, read with struct alone."""
    with open(path, "rb") as f:
        data = f.read()
    assert data[:4] == b"PMST"
    count = struct.unpack_from("<H", data, 12)[0]
    pos, out = 32, []

    def skip(tag):
        nonlocal pos
        assert data[pos:pos + 4] == tag, (tag, pos)
        size = struct.unpack_from("<I", data, pos + 4)[0]
        kind = struct.unpack_from("<H", data, pos + 8)[0]
        pos += 8 + size
        return kind

    while pos < len(data):
        _, size, _, namelen, _, _, flags = struct.unpack_from("<4sIHHHHI", data, pos)
        out.append((data[pos + 24], data[pos + 80:pos + 80 + namelen].decode("utf-16-le")))
        pos += 8 + size
        if flags & 2:
            skip(b"ZTNL")
        if flags & 1 and skip(b"PSHP") == 1:
            skip(b"ZTNL")
    assert len(out) == count
    return out


def gradients(path):
    """(stops, name) of each gradient of a gradient set file, read with struct alone."""
    with open(path, "rb") as f:
        data = f.read()
    assert data[:4] == b"GRST"
    pos, out = 32, []
    while pos < len(data):
        size = struct.unpack_from("<I", data, pos + 4)[0]
        nstops, _, namelen = struct.unpack_from("<3H", data, pos + 30)
        at = pos + 36 + ((namelen + 3) & ~3)
        stops = [struct.unpack_from("<I", data, at + 24 * i + 8)[0] for i in range(nstops)]
        out.append((stops, data[pos + 36:pos + 36 + namelen].decode("utf-16-le")))
        pos += 8 + size
    return out


class OneLanguage(unittest.TestCase):
    def test_shipped_brushes_are_named_in_each_language(self):
        english = brushes(os.path.join(PRESETS, "default.pmt"))
        chinese = brushes(os.path.join(PRESETS, "default.zh_CN.pmt"))
        self.assertGreater(len(english), 8)
        self.assertEqual([m for m, _ in english], [m for m, _ in chinese])
        self.assertEqual([n for _, n in english if CJK.search(n) or not n], [])
        self.assertEqual([n for _, n in chinese if not CJK.search(n)], [])
        self.assertEqual(english[0][1], "Pencil")

    def test_shipped_gradients_are_named_in_each_language(self):
        english = gradients(os.path.join(PRESETS, "default.zgs"))
        chinese = gradients(os.path.join(PRESETS, "default.zh_CN.zgs"))
        self.assertEqual([g for g, _ in english], [g for g, _ in chinese])
        self.assertEqual([n for _, n in english if CJK.search(n) or not n or n.startswith("untitled")], [])
        self.assertEqual([n for _, n in chinese if not CJK.search(n)], [])
        # The first follows the pen: its stops are tagged foreground (0) and background (1).
        self.assertEqual([c >> 24 for c in english[0][0]], [0, 1])

    def test_no_chinese_outside_the_table(self):
        found = []
        for rel, text in sources():
            if rel == TABLE:
                continue
            for no, line in enumerate(text.splitlines(), 1):
                if CJK.search(line):
                    found.append(f"{rel}:{no}: {line.strip()}")
        self.assertEqual(found, [], "texts to move into the table:\n" + "\n".join(found))

    def test_every_looked_up_text_is_in_the_table(self):
        keys = table_keys()
        self.assertIn("Layer ", keys)
        missing = []
        for rel, text in sources():
            for m in LOOKUP.finditer(text):
                key = joined(m.group(1))
                if key not in keys:
                    missing.append(f"{rel}: {key!r}")
        self.assertEqual(missing, [])


if __name__ == "__main__":
    sys.exit(unittest.main())

#!/usr/bin/env python3
"""One language on screen: the program's texts are English in the sources, and the only
place that holds their other forms is each language's catalogue (data/translations, read
here with Python's own XML parser). Every English text the sources look up by literal has
a finished entry in every catalogue, so none stays English in another language. The brush
and gradient sets the program ships have English names, and their Chinese twins the same
items with Chinese names.
"""
import os
import re
import struct
import sys
import unittest
import xml.etree.ElementTree as ET

ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "src")
CATALOGUES = os.path.join(ROOT, "..", "data", "translations")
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


def catalogues():
    """{language: {English: translation}} of every catalogue, finished entries only."""
    out = {}
    for name in sorted(os.listdir(CATALOGUES)):
        if not (name.startswith("zelvane_") and name.endswith(".ts")):
            continue
        root = ET.parse(os.path.join(CATALOGUES, name)).getroot()
        texts = {}
        for message in root.iter("message"):
            translation = message.find("translation")
            if translation is not None and translation.get("type") not in ("unfinished", "obsolete", "vanished"):
                texts[message.findtext("source")] = translation.text or ""
        out[root.get("language")] = texts
    return out


def unescaped(literal):
    """A C++ literal's text as the program holds it: its escapes made bytes, read as UTF-8."""
    out, i, b = bytearray(), 0, literal.encode("utf-8")
    simple = {ord("r"): b"\r", ord("n"): b"\n", ord("t"): b"\t", ord('"'): b'"', ord("\\"): b"\\", ord("'"): b"'"}
    while i < len(b):
        if b[i] != ord("\\"):
            out.append(b[i])
            i += 1
        elif b[i + 1] == ord("u"):
            out += chr(int(b[i + 2:i + 6], 16)).encode("utf-8")
            i += 6
        elif b[i + 1] == ord("x"):
            m = re.match(rb"[0-9A-Fa-f]{1,2}", b[i + 2:i + 4])
            out.append(int(m.group(0), 16))
            i += 2 + len(m.group(0))
        else:
            out += simple[b[i + 1]]
            i += 2
    return out.decode("utf-8")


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

    def test_no_chinese_outside_the_catalogues(self):
        found = []
        for rel, text in sources():
            for no, line in enumerate(text.splitlines(), 1):
                if CJK.search(line):
                    found.append(f"{rel}:{no}: {line.strip()}")
        self.assertEqual(found, [], "texts to move into the catalogues:\n" + "\n".join(found))

    def test_every_looked_up_text_is_in_every_catalogue(self):
        languages = catalogues()
        self.assertIn("zh_CN", languages)
        self.assertEqual(languages["zh_CN"]["Layer "], "\u56fe\u5c42")
        for language, texts in languages.items():
            missing = []
            for rel, text in sources():
                for m in LOOKUP.finditer(text):
                    key = unescaped(joined(m.group(1)))
                    if not texts.get(key):
                        missing.append(f"{rel}: {key!r}")
            self.assertEqual(missing, [], language)


if __name__ == "__main__":
    sys.exit(unittest.main())

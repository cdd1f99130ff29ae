#!/usr/bin/env python3
"""One language on screen: the program's texts are English in the sources, and the only
place that holds their Chinese forms is the one table of texts. Every English text the
sources look up by literal has an entry there, so none stays English under Chinese.
"""
import os
import re
import sys
import unittest

ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "src")
TABLE = os.path.join("engine", "platform", "Texts.cpp")
# Chinese, Japanese kana and the full-width punctuation they are written with.
CJK = re.compile("[\u3000-\u30ff\u4e00-\u9fff\uff00-\uffef]")
LOOKUP = re.compile(r'\bshownText(?:16)?\(\s*((?:"(?:[^"\\]|\\.)*"\s*)+)\)')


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


class OneLanguage(unittest.TestCase):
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

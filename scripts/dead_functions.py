#!/usr/bin/python3
"""Lists the functions of src/ that nothing calls.

Three lists come out:
  declared, never defined  a prototype with no body anywhere (a call would not link);
  referenced nowhere       a name that no line of src/, tests/, bench/ or fuzz/ uses
                           outside its own declarations and definitions;
  used only by tests       a name that only tests/, bench/ or fuzz/ use.

It reads the sources as text (universal-ctags finds the declarations; comments and
strings are passed over), so it works by name: an overload or a namesake elsewhere keeps
a function off the lists, and an override, a constructor or an operator never lands on
them. Treat every row as a place to look, not a verdict. A name listed in
scripts/dead_functions_kept.txt (name, then why) is reported apart as kept.

  scripts/dead_functions.py [--root DIR] [--section dead|undefined|tests|kept]
"""
import argparse
import collections
import json
import os
import re
import subprocess
import sys

SOURCE_ENDINGS = (".h", ".hpp", ".cpp", ".cc", ".inc")
USER_TREES = ("tests", "bench", "fuzz")
# Names the toolkit or the language calls by themselves.
HOOK = re.compile(r"(Event|^event|^main)$|^(eventFilter|sizeHint|minimumSizeHint|begin|end|"
                  r"construct|destroy|allocate|deallocate|swap|hash)$")
IDENT = re.compile(r"[A-Za-z_]\w*")


def strip_comments_and_strings(text):
    """The text with comments, string and character literals blanked, lines kept."""
    out = []
    i, n = 0, len(text)
    while i < n:
        c = text[i]
        if c == "/" and i + 1 < n and text[i + 1] == "/":
            j = text.find("\n", i)
            i = n if j < 0 else j
        elif c == "/" and i + 1 < n and text[i + 1] == "*":
            j = text.find("*/", i + 2)
            j = n if j < 0 else j + 2
            out.append("\n" * text.count("\n", i, j))
            i = j
        elif c == "R" and text.startswith('R"', i) and (i == 0 or not (text[i - 1].isalnum() or text[i - 1] == "_")):
            k = text.find("(", i)
            delim = text[i + 2 : k]
            j = text.find(")" + delim + '"', k)
            j = n if j < 0 else j + len(delim) + 2
            out.append("\n" * text.count("\n", i, j))
            i = j
        elif c in "\"'":
            if c == "'" and i > 0 and text[i - 1].isalnum():  # a digit separator: 1'000
                i += 1
                continue
            j = i + 1
            while j < n and text[j] != c and text[j] != "\n":
                j += 2 if text[j] == "\\" else 1
            i = j if j < n and text[j] == "\n" else j + 1  # an unclosed quote keeps its line's end
            out.append(" ")
        else:
            j = i
            while j < n and text[j] not in "/\"'R":
                j += 1
            if j == i:
                j = i + 1
            out.append(text[i:j])
            i = j
    return "".join(out)


def source_files(root, tree):
    for base, _dirs, files in os.walk(os.path.join(root, tree)):
        for f in files:
            if f.endswith(SOURCE_ENDINGS):
                yield os.path.join(base, f)


def read_tags(root):
    cmd = ["ctags", "-R", "--languages=C++", "--langmap=C++:+.inc", "--kinds-C++=fp",
           "--fields=+nKSse", "--output-format=json", "-f", "-", "src"]
    out = subprocess.run(cmd, cwd=root, check=True, capture_output=True, text=True).stdout
    tags = []
    for line in out.splitlines():
        t = json.loads(line)
        if t.get("_type") == "tag":
            tags.append(t)
    return tags


def own_class(tag):
    scope = tag.get("scope", "")
    return scope.split("::")[-1] if tag.get("scopeKind") in ("class", "struct") else ""


def skipped(tag):
    name, pattern = tag["name"], tag.get("pattern", "")
    if name.startswith(("operator", "~", "__anon")) or name == own_class(tag) or name == "offsetof":
        return True
    if "std" in tag.get("scope", "").split("::"):  # a call ctags took for a declaration
        return True
    if tag["kind"] == "prototype":
        # ctags reads some calls as declarations (in a statement, in static_assert).
        head = pattern[2:].split(name + "(", 1)[0] if pattern.startswith("/^") else ""
        if "typeref" not in tag or re.search(r"[(=]|\breturn\b", head):
            return True
    if re.search(r"\b(override|final)\b|=\s*(0|delete|default)\s*;", pattern):
        return True
    return bool(HOOK.search(name))


def main():
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("--root", default=os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
    ap.add_argument("--section", choices=("dead", "undefined", "tests", "kept"))
    args = ap.parse_args()
    root = args.root

    tags = [t for t in read_tags(root) if not skipped(t)]
    own_lines = collections.defaultdict(set)  # name -> {(path, line)} of its own tags
    defined = set()  # (scope, name) and bare names with a body
    for t in tags:
        own_lines[t["name"]].add((t["path"], t["line"]))
        if t["kind"] == "function":
            defined.add((t.get("scope", ""), t["name"]))
            defined.add(("", t["name"]))

    # Every use of a name: (tree, path, line) outside its own tags.
    uses = collections.defaultdict(lambda: collections.Counter())
    wanted = set(own_lines)
    for tree in ("src",) + USER_TREES:
        for path in source_files(root, tree):
            rel = os.path.relpath(path, root)
            with open(path, encoding="utf-8", errors="replace") as f:
                text = strip_comments_and_strings(f.read())
            for no, line in enumerate(text.split("\n"), 1):
                found = collections.Counter(n for n in IDENT.findall(line) if n in wanted)
                for name, count in found.items():
                    # One mention on a line of its own is the declaration; a one-line
                    # forwarder's call on that line is a use.
                    count -= (rel, no) in own_lines[name]
                    if count:
                        uses[name][tree] += count

    kept = {}
    kept_path = os.path.join(root, "scripts", "dead_functions_kept.txt")
    if os.path.exists(kept_path):
        with open(kept_path, encoding="utf-8") as f:
            for line in f:
                line = line.strip()
                if line and not line.startswith("#"):
                    name, _, why = line.partition(" ")
                    kept[name] = why.strip()

    undefined, dead, tests_only, kept_rows = [], [], [], []
    seen = set()
    for t in sorted(tags, key=lambda t: (t["path"], t["line"])):
        name, scope = t["name"], t.get("scope", "")
        where = f'{t["path"]}:{t["line"]} {scope + "::" if scope and scope != "zv" else ""}{name}'
        # A body written by a macro has no tag, but a call to it would not link without one.
        key = (scope, name) if own_class(t) else ("", name)
        if t["kind"] == "prototype" and key not in defined and not uses[name]:
            undefined.append(where)
        if name in seen:
            continue
        seen.add(name)
        u = uses[name]
        if u["src"]:
            continue
        users = sum(u[k] for k in USER_TREES)
        if name in kept:
            kept_rows.append(f"{where}  -- {kept[name]}")
        elif users == 0:
            dead.append(where)
        else:
            trees = ",".join(k for k in USER_TREES if u[k])
            tests_only.append(f"{where}  ({trees})")

    sections = [("undefined", "declared, never defined", undefined),
                ("dead", "referenced nowhere", dead),
                ("tests", "used only by tests, benchmarks or fuzz targets", tests_only),
                ("kept", "used only by tests, kept (see dead_functions_kept.txt)", kept_rows)]
    for key, title, rows in sections:
        if args.section and key != args.section:
            continue
        print(f"## {title}: {len(rows)}")
        for r in rows:
            print(r)
        print()
    return 0


if __name__ == "__main__":
    sys.exit(main())

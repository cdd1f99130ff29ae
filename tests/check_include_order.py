#!/usr/bin/env python3
"""Includes run downward only. Usage: check_include_order.py SRC_DIR

The sources are two trees: engine/ (zv_engine) and desktop/ (zv_gui), with the programs'
mains in programs/. Each tree is a stack of levels, lowest first, written once below. A
file may include files of its own folder and of any folder on a lower level of its tree;
a desktop file may include any engine file; an engine file never includes a desktop one.
Two folders on one level never include each other. Code that only replays recordings of
earlier releases sits in legacy/ folders, and no file outside a legacy/ folder includes
one. A folder that is in no level fails the check until it is given its place."""
import os
import re
import sys

ENGINE = [
    ["platform"],
    ["pixels"],
    ["brush", "transform", "text"],
    # The file kinds read brush and pattern records; a selection holds a free transform;
    # the rulers snap only the painting tools, whose vocabulary is the brush's.
    ["files", "filters", "selection", "rulers"],
    ["events"],
    ["document"],
    # The player drives the document; the document file reads and writes it.
    ["playback", "docfile"],
    ["docview"],
    # The settings and the recordings' names, read by both programs (the command-line one
    # without Qt), above the render run they start.
    ["profile"],
]
DESKTOP = [
    ["ui", "scan"],
    # The text tool's font window belongs to the document window, which makes and drives it.
    ["dialogs/text"],
    ["docwindow"],
    ["panels"],
    ["dialogs/filters", "dialogs/rulers", "dialogs/files"],
    # The colour-range dialog shows its preview in the filters' preview frame.
    ["dialogs/selection"],
    ["toolwindow"],
    ["app"],
]
TREES = {"engine": ENGINE, "desktop": DESKTOP}
# Both forms: the angle form finds our headers through the same include path.
INCLUDE = re.compile(r'^[ \t]*#[ \t]*include[ \t]*(?:"([^"]+)"|<([^>]+)>)', re.M)
SOURCE = (".h", ".hpp", ".cpp", ".inc")


def unit_of(tree, rel):
    """The folder that takes a place in the order, for a path inside a tree: its first
    folder, or in desktop/dialogs the subsystem's folder."""
    parts = rel.split("/")
    if len(parts) < 2:
        return None
    if tree == "desktop" and parts[0] == "dialogs" and len(parts) > 2:
        return "dialogs/" + parts[1]
    return parts[0]


def levels():
    found = {}
    for tree, order in TREES.items():
        for i, names in enumerate(order):
            for n in names:
                found[(tree, n)] = i
    return found


def place(src, path):
    """(tree, path inside the tree) of a source path under src."""
    rel = os.path.relpath(path, src).replace(os.sep, "/")
    tree, _, inner = rel.partition("/")
    return tree, inner


def resolve(src, path, inc, quoted=True):
    """The file an include names: beside the including file (the quoted form only), else
    in a tree's root as the build's include path has them (engine first, then desktop)."""
    bases = [os.path.dirname(path)] if quoted else []
    for base in bases + [os.path.join(src, "engine"), os.path.join(src, "desktop")]:
        cand = os.path.normpath(os.path.join(base, inc))
        if os.path.isfile(cand) and os.path.commonpath([cand, src]) == src:
            return cand
    return None


def problems(src):
    src = os.path.abspath(src)
    level = levels()
    found = []
    seen = 0
    for tree in ["engine", "desktop", "programs"]:
        for root, _, names in os.walk(os.path.join(src, tree)):
            for name in sorted(names):
                if not name.endswith(SOURCE):
                    continue
                path = os.path.join(root, name)
                seen += 1
                _, rel = place(src, path)
                me = unit_of(tree, rel) if tree != "programs" else None
                if tree != "programs" and (tree, me) not in level:
                    found.append(f"{tree}/{rel}: its folder {me} has no place in the include order")
                    continue
                mine_legacy = "/legacy/" in "/" + rel
                with open(path, errors="replace") as f:
                    text = f.read()
                for quoted, angled in INCLUDE.findall(text):
                    target = resolve(src, path, quoted or angled, quoted=bool(quoted))
                    if not target:
                        continue  # a generated file or a system header
                    ttree, trel = place(src, target)
                    where = f"{tree}/{rel} includes {ttree}/{trel}"
                    if "/legacy/" in "/" + trel and not mine_legacy:
                        found.append(f"{where}: only legacy code includes legacy code")
                    if ttree == "programs":
                        found.append(f"{where}: a program's main is included by nothing")
                        continue
                    if tree == "programs":
                        continue
                    if tree == "engine" and ttree == "desktop":
                        found.append(f"{where}: the engine never includes the desktop")
                        continue
                    if tree != ttree:
                        continue  # the desktop stands on the whole engine
                    other = unit_of(ttree, trel)
                    if other == me:
                        continue
                    if (ttree, other) not in level:
                        found.append(f"{where}: its folder {other} has no place in the include order")
                    elif level[(ttree, other)] >= level[(tree, me)]:
                        how = "on its own level" if level[(ttree, other)] == level[(tree, me)] else "above it"
                        found.append(f"{where}: {other} is {how} ({me} may include only lower folders)")
    if not seen:
        found.append(f"no sources under {src}")
    return found


def main():
    if len(sys.argv) != 2:
        print(__doc__)
        return 2
    found = problems(sys.argv[1])
    for p in found:
        print(p)
    return 1 if found else 0


if __name__ == "__main__":
    sys.exit(main())

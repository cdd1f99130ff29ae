#!/usr/bin/env python3
"""The include order check on small trees: what it lets through and what it reports."""
import importlib.util
import os
import sys
import tempfile

here = os.path.dirname(os.path.abspath(__file__))
spec = importlib.util.spec_from_file_location("include_order", os.path.join(here, "check_include_order.py"))
check = importlib.util.module_from_spec(spec)
spec.loader.exec_module(check)


def tree(files):
    """A source tree of files {path: included paths}; returns its root."""
    root = tempfile.mkdtemp()
    for path, includes in files.items():
        full = os.path.join(root, path)
        os.makedirs(os.path.dirname(full), exist_ok=True)
        with open(full, "w") as f:
            # An include written <...> is kept in that form.
            f.write("".join(f'#include {i}\n' if i.startswith("<") else f'#include "{i}"\n' for i in includes)
                    + "#include <vector>\n")
    return root


base = {
    "engine/platform/Status.h": [],
    "engine/pixels/TTC.h": ["platform/Status.h"],
    "engine/brush/Pen.h": [],
    "engine/transform/Frame.h": [],
    "engine/document/layers/Layer.h": ["pixels/TTC.h"],
    "engine/document/Paper.cpp": ["layers/Layer.h", "document/layers/Layer.h", "transform/Frame.h", "Generated.inc"],
    "engine/filters/legacy/OldBlur.cpp": ["filters/legacy/OldBlur.h", "pixels/TTC.h"],
    "engine/filters/legacy/OldBlur.h": [],
    "desktop/ui/Trackbar.h": ["document/Paper.cpp"],
    "desktop/docwindow/DrawWindow.h": ["ui/Trackbar.h"],
    "desktop/dialogs/filters/FilterDialog.h": ["docwindow/DrawWindow.h", "dialogs/filters/FilterDialog.h"],
    "desktop/dialogs/selection/Mask.h": ["dialogs/filters/FilterDialog.h"],
    "programs/main.cpp": ["desktop/ui/Trackbar.h", "docwindow/DrawWindow.h", "profile/Nothing.h"],
}
failures = []
got = check.problems(tree(base))
if got:
    failures.append(f"a tree that runs downward reported: {got}")

# (added files, what the report must say)
cases = [
    ({"engine/transform/Apply.cpp": ["document/layers/Layer.h"]}, "document is above it"),
    ({"engine/brush/Tip.cpp": ["transform/Frame.h"]}, "transform is on its own level"),
    ({"engine/brush/Tip.cpp": ["<document/layers/Layer.h>"]}, "document is above it"),
    ({"engine/pixels/Show.cpp": ["<ui/Trackbar.h>"]}, "the engine never includes the desktop"),
    ({"engine/pixels/Show.cpp": ["ui/Trackbar.h"]}, "the engine never includes the desktop"),
    ({"desktop/ui/Dock.cpp": ["docwindow/DrawWindow.h"]}, "docwindow is above it"),
    ({"desktop/dialogs/filters/Mask.cpp": ["dialogs/selection/Mask.h"]}, "dialogs/selection is above it"),
    ({"engine/document/Replay.cpp": ["filters/legacy/OldBlur.h"]}, "only legacy code includes legacy code"),
    ({"engine/newfolder/X.h": []}, "newfolder has no place"),
    ({"desktop/app/Main.cpp": ["../../programs/main.cpp"]}, "a program's main is included by nothing"),
]
for added, want in cases:
    got = check.problems(tree({**base, **added}))
    if len(got) != 1 or want not in got[0]:
        failures.append(f"{sorted(added)}: expected one report with {want!r}, got {got}")

if check.problems(tempfile.mkdtemp()) == []:
    failures.append("an empty tree passed")

for f in failures:
    print(f)
sys.exit(1 if failures else 0)

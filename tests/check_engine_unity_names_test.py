#!/usr/bin/env python3
"""The unity name check's reading of a unit's function names: which meet a file-local
helper (namespace scope) and which cannot (members, members of function-local classes)."""
import importlib.util
import os
import sys
import tempfile

here = os.path.dirname(os.path.abspath(__file__))
spec = importlib.util.spec_from_file_location("unity_names", os.path.join(here, "check_engine_unity_names.py"))
check = importlib.util.module_from_spec(spec)
spec.loader.exec_module(check)

known = check.namespaces(os.path.join(os.path.dirname(here), "src"))
failures = []
if not {"zv", "posmap"} <= known or "sBGRA" in known:
    failures.append(f"namespaces found in the sources: {sorted(known)}")

# (linkage name, expected (name, scope) or None when it is no helper at all)
cases = [
    ("_ZN2zv12_GLOBAL__N_13u32Ei", ("u32", "namespace")),  # a file-local helper
    ("_ZN2zv6posmap8destRectEi", ("destRect", "namespace")),  # a function of a nested namespace
    ("_ZNK2zv5sBGRA3u32Ev", ("u32", "member")),  # a lower-case struct's member, not a namespace's
    ("_ZN2zv11TPaperMixer3mixEi", ("mix", "member")),
    ("_ZZN2zv12_GLOBAL__N_14walkEiEN3Ops3addEi", None),  # a member of a class local to walk()
]
for linkage, want in cases:
    got = check.qualified([("x", linkage, "/a.cpp", False)], known)
    got = (got[0][0], got[0][1]) if got else None
    if got != want:
        failures.append(f"{linkage}: {got}, expected {want}")

# A call counts only when its line names the function unqualified: a member's call, a
# qualified call and a call the compiler merged into a same-bodied helper do not.
with tempfile.NamedTemporaryFile("w", suffix=".cpp", delete=False) as src:
    src.write("  x = clampByte(v);\n  y = s.clampByte(v);\n  z = ops::clampByte(v);\n  unionArea(a, b, r);\n"
              "  w = clampByte<int>(v);\n")
try:
    for line, want in [(1, True), (2, False), (3, False), (4, False), (5, True), (9, False)]:
        name = "addArea" if line == 4 else "clampByte"
        if check.calls_by_name(src.name, line, name) != want:
            failures.append(f"line {line} of the call sample: expected {want}")
finally:
    os.unlink(src.name)

for f in failures:
    print(f)
sys.exit(1 if failures else 0)

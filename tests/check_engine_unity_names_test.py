#!/usr/bin/env python3
"""The unity name check's reading of a unit's function names: which meet a file-local
helper (namespace scope) and which cannot (members, members of function-local classes),
and the engine-wide rule that holds wherever the files sit."""
import importlib.util
import os
import subprocess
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

# Engine-wide: two files that may share a unit must not both define a file-local function
# of one name, wherever they sit today, and no file may define one named like a header's.
# (name, scope, source, external)
entries = [
    ("clampByte", "namespace", "pixels/a.cpp", False),
    ("clampByte", "namespace", "filters/b.cpp", False),  # meets a.cpp's in some unit
    ("mixRow", "namespace", "pixels/a.cpp", False),
    ("mixRow", "namespace", "pixels/apart.cpp", False),  # kept apart: never in a unit
    ("write", "namespace", "pixels/a.cpp", False),
    ("write", "member", "filters/b.cpp", False),  # a member: its class finds it first
    ("drawLine", "namespace", "pixels/apart.cpp", False),
    ("drawLine", "namespace", "pixels/gutil.h", True),  # declared at namespace scope
    ("bounds", "namespace", "filters/b.cpp", False),
    ("bounds", "member", "pixels/image.h", True),  # a member declared in a header
    ("twice", None, "pixels/a.cpp", False),  # the unit did not say; counted as a helper
    ("twice", "namespace", "filters/b.cpp", False),
    ("pairSum", "namespace", "filters/Pairs.inc", False),  # part of the member that includes it
    ("pairSum", "namespace", "pixels/a.cpp", False),
]
got = check.engine_wide_problems(entries, {"pixels/a.cpp", "filters/b.cpp", "filters/Pairs.inc"})
want = ["clampByte is defined in filters/b.cpp, pixels/a.cpp: files of one unit cannot both have it",
        "drawLine of pixels/apart.cpp is named like the function of pixels/gutil.h",
        "pairSum is defined in filters/Pairs.inc, pixels/a.cpp: files of one unit cannot both have it",
        "twice is defined in filters/b.cpp, pixels/a.cpp: files of one unit cannot both have it"]
if got != want:
    failures.append(f"engine-wide problems: {got}")

# Where a name comes from: any checkout's source tree, a string at offset 0 of the table.
for path, want in [("/work/elsewhere/src/engine/pixels/gutil.h", "engine/pixels/gutil.h"), ("../src/engine/pixels/gutil.h", "engine/pixels/gutil.h"),
                   ("/usr/include/stdlib.h", None), ("/work/elsewhere/src/engine/pixels/nosuch.h", None)]:
    if check.source_relative(path, os.path.join(os.path.dirname(here), "src")) != want:
        failures.append(f"{path}: expected {want}")
if check.attribute_text("    <464>   DW_AT_linkage_name: (indirect string, offset: 0): _ZN2zv1fEv") != "_ZN2zv1fEv":
    failures.append("a string at offset 0 is not read")

# Only the objects today's build makes are read: a build folder keeps those of earlier
# configurations, whose names are of code no longer built.
with tempfile.TemporaryDirectory() as objs:
    src_dir = os.path.join(os.path.dirname(here), "src") + "/"
    os.makedirs(os.path.join(objs, "Unity"))
    os.makedirs(os.path.join(objs, "engine", "pixels"))
    with open(os.path.join(objs, "Unity", "unity_0_cxx.cxx"), "w") as f:
        f.write('#include "/elsewhere/src/engine/pixels/TTC.cpp"\n')
    made = ["Unity/unity_0_cxx.cxx.o", "engine/pixels/vtc.cpp.o"]
    left = ["Unity/unity_1_cxx.cxx.o", "engine/pixels/TTC.cpp.o", "engine/pixels/nosuch.cpp.o"]
    for name in made + left:
        open(os.path.join(objs, name), "wb").close()
    units, singles = check.current_objects(objs, src_dir)
    got = sorted(os.path.relpath(p, objs) for p in units + singles)
    if got != sorted(made):
        failures.append(f"objects read: {got}, expected {sorted(made)}")

# A member that was only inlined carries no class and no linkage name at -g1: the line
# that declares it tells it from a file-local function.
with tempfile.TemporaryDirectory() as tmp:
    os.makedirs(os.path.join(tmp, "src", "pixels"))
    source = os.path.join(tmp, "src", "pixels", "sink.cpp")
    with open(source, "w") as f:
        f.write("namespace zv {\nnamespace {\nstruct Sink {\n  int n = 0;\n  void write(int v) { n += v; }\n"
                "  int finish();\n};\nint Sink::finish() { return n * 3; }\n"
                "int twice(int v) { return v * 2; }\n}  // namespace\n"
                "int run(int v) {\n  Sink s;\n  s.write(twice(v));\n  return s.finish();\n}\n}  // namespace zv\n")
    obj = os.path.join(tmp, "sink.o")
    subprocess.run(["c++", "-O2", "-g1", "-c", source, "-o", obj], check=True)
    functions, _ = check.debug_entries(obj)
    scopes = {(name, scope) for name, scope, path, external in
              check.qualified(functions, known, os.path.join(tmp, "src") + "/") if path.endswith("sink.cpp")}
    for name, want in [("write", "member"), ("finish", "member"), ("twice", "namespace"), ("run", "namespace")]:
        if (name, want) not in scopes:
            failures.append(f"{name} of the compiled sample: expected {want} in {sorted(scopes)}")
    members = [("x", "  void write(int v) { n += v; }", "write", True), ("x", "int Sink::finish() {", "finish", True),
               ("x", "int twice(int v) { return v * 2; }", "twice", False),
               ("x", "TEventCode layer(uint8_t c) {", "layer", False), ("x", "Sink::~Sink() {", "Sink", True)]
    with open(os.path.join(tmp, "lines.cpp"), "w") as f:
        f.write("\n".join(text for _, text, _, _ in members) + "\n")
    for i, (_, text, name, want) in enumerate(members, 1):
        if check.member_declaration(os.path.join(tmp, "lines.cpp"), i, name) != want:
            failures.append(f"{text!r}: member {want} expected")

for f in failures:
    print(f)
sys.exit(1 if failures else 0)

#!/usr/bin/env python3
"""Engine files compiled together in one unity unit must not share names of file-local
functions: two helpers of one name in two files of a unit either fail to compile or,
when their parameters differ, become one overload set and a call in one file can quietly
take the other file's helper. The same holds for a file-local helper named like a
function another file of the unit defines or declares, and a file-local function that
another file of the unit calls is the fault itself.

Reads the units' debug information (line tables and function names are enough), so it
needs a build with -g or -g1; without it the check is skipped.
Usage: check_engine_unity_names.py <engine object directory>"""
import collections
import os
import re
import subprocess
import sys

SKIP = 77


def readelf(args, obj):
    return subprocess.run(["readelf", *args, obj], capture_output=True, text=True, check=True).stdout


def file_table(obj):
    dirs, files, table = {}, {}, None
    for line in readelf(["--debug-dump=rawline"], obj).splitlines():
        if "The Directory Table" in line:
            table = dirs
        elif "The File Name Table" in line:
            table = files
        elif not line.strip():
            table = None
        elif table is not None:
            m = re.match(r"\s+(\d+)\s+(?:(\d+)\s+)?\(indirect line string, offset: 0x[0-9a-f]+\):\s*(.*)$", line)
            if not m:
                m = re.match(r"\s+(\d+)\s+(?:(\d+)\s+)?(\S.*)$", line)
            if m:
                entry = m.group(3)
                if table is files:
                    entry = os.path.join(dirs.get(int(m.group(2) or 0), ""), entry)
                table[int(m.group(1))] = entry
    return files


def attribute_text(line):
    """A string attribute's value: names hold colons of their own."""
    m = re.search(r"\(indirect (?:line )?string, offset: 0x[0-9a-f]+\): (.*)$", line)
    return (m.group(1) if m else line.split(":", 1)[1]).strip()


def debug_entries(obj):
    """The unit's function entries: (name, linkage name or None, declaring file, external)
    of every function, and (name, declaring file, calling file, line) of every call of a
    file-local function that the compiler inlined, with the calling line."""
    files = file_table(obj)
    dies, die = {}, None
    for line in readelf(["--debug-dump=info"], obj).splitlines():
        m = re.match(r"\s*<\d+><([0-9a-f]+)>: Abbrev Number: \d+ \((\w+)\)", line)
        if m:
            die = dies[int(m.group(1), 16)] = {"tag": m.group(2)}
        elif die is not None:
            if "DW_AT_external" in line:
                die["external"] = True
            elif "DW_AT_name" in line:
                die["name"] = attribute_text(line)
            elif "DW_AT_decl_file" in line:
                die["file"] = int(line.split(":")[-1].strip())
            elif "DW_AT_linkage_name" in line:
                die["linkage"] = attribute_text(line)
            elif "DW_AT_call_file" in line:
                die["call_file"] = int(line.split(":")[-1].strip())
            elif "DW_AT_call_line" in line:
                die["call_line"] = int(line.split(":")[-1].strip())
            elif "DW_AT_abstract_origin" in line or "DW_AT_specification" in line:
                m = re.search(r"<0x([0-9a-f]+)>", line)
                if m:
                    die["origin"] = int(m.group(1), 16)

    def resolved(d):
        """The entry with its name, declaring file and linkage gathered along its origins."""
        out, seen = dict(d), set()
        while "origin" in d and d["origin"] in dies and d["origin"] not in seen:
            seen.add(d["origin"])
            d = dies[d["origin"]]
            for key in ("name", "file", "linkage", "external"):
                out.setdefault(key, d.get(key))
        return out

    functions, calls = [], []
    for d in dies.values():
        if d["tag"] == "DW_TAG_subprogram" and "name" in d and "file" in d:
            functions.append((d["name"], d.get("linkage"), files.get(d["file"], "?"), d.get("external", False)))
        elif d["tag"] == "DW_TAG_inlined_subroutine" and "call_file" in d:
            f = resolved(d)
            if f.get("name") and f.get("file") is not None and not f.get("external"):
                calls.append((f["name"], files.get(f["file"], "?"), files.get(d["call_file"], "?"), d.get("call_line", 0)))
    return functions, calls


def calls_by_name(path, line, name):
    """Whether the source line calls name unqualified (not as a member, not through a
    namespace or class)."""
    try:
        with open(path, errors="replace") as src:
            lines = src.read().splitlines()
    except OSError:
        return False
    text = lines[line - 1] if 0 < line <= len(lines) else ""
    return re.search(r"(?<![\w.>:])" + re.escape(name) + r"\s*[(<]", text) is not None


def namespaces(source_dir):
    """The namespaces our sources open: a qualifier that is not one of them is a class
    (several of ours, sBGRA or sBox, are lower-case)."""
    names = set()
    for root, _, files in os.walk(source_dir):
        for f in files:
            if f.endswith((".cpp", ".h")):
                with open(os.path.join(root, f), errors="replace") as src:
                    for m in re.finditer(r"^\s*namespace\s+([A-Za-z_][\w:]*)\s*\{", src.read(), re.M):
                        names.update(n for n in m.group(1).split("::") if n)
    return names


def qualified(entries, known_namespaces):
    """(name, scope, file, external): the name as unqualified lookup meets it, without
    parameters, template arguments or qualifiers; scope is "namespace" when every
    qualifier is one of our namespaces, "member" when one is a class, None when the unit
    does not say (an inlined function carries its bare name). Lambdas, operators and the
    members of classes local to a function are not helpers."""
    mangled = [e[1] for e in entries if e[1]]
    demangled = dict(zip(mangled, subprocess.run(["c++filt"], input="\n".join(mangled), capture_output=True,
                                                 text=True, check=True).stdout.splitlines()))
    out = []
    for name, linkage, path, external in entries:
        full = (demangled[linkage] if linkage else name).replace("(anonymous namespace)::", "")
        q = base_name(full)
        if "{lambda" in q or "operator" in q or name.startswith("<") or name.startswith("_") or ")::" in full:
            continue
        parts = q.split("::")
        scope = None
        if linkage:
            scope = "namespace" if all(p in known_namespaces for p in parts[:-1]) else "member"
        out.append((parts[-1], scope, path, external))
    return out


def base_name(q):
    """A demangled name without its parameters and without the template arguments of its
    last part: every instance of a template is the one name lookup meets."""
    depth = 0
    for i, c in enumerate(q):
        if c == "<":
            depth += 1
        elif c == ">":
            depth -= 1
        elif c == "(" and depth == 0:
            q = q[:i]
            break
    if q.endswith(">"):
        depth = 0
        for i in range(len(q) - 1, -1, -1):
            depth += {">": 1, "<": -1}.get(q[i], 0)
            if depth == 0:
                q = q[:i]
                break
    return q


def main():
    if len(sys.argv) != 2:
        print(__doc__)
        return 2
    units = []
    for root, _, names in os.walk(sys.argv[1]):
        units += [os.path.join(root, n) for n in names if re.match(r"unity_\d+_cxx\.cxx\.o$", n)]
    if not units:
        print("no unity units: the engine is not built in units")
        return SKIP
    problems, seen_names = [], 0
    source_dir = os.path.dirname(os.path.dirname(os.path.abspath(__file__))) + "/src/"
    known_namespaces = namespaces(source_dir)
    for unit in sorted(units):
        found_functions, inlined_calls = debug_entries(unit)
        entries = qualified(found_functions, known_namespaces)
        seen_names += len(entries)
        # A file-local function meets a function of the same name that another .cpp file
        # of the unit defines, or that one of our headers declares at namespace scope.
        # Members meet nothing: lookup inside their class finds them first.
        named = collections.defaultdict(list)
        for name, scope, path, external in entries:
            named[name].append((scope, path, external))
        for name, found in sorted(named.items()):
            homes = sorted({path for scope, path, external in found
                            if not external and scope != "member" and path.endswith(".cpp")})
            for home in homes:
                others = sorted({path for scope, path, _ in found if path != home and scope != "member" and (
                    path.endswith(".cpp") or (scope == "namespace" and path.startswith(source_dir)))})
                if others:
                    problems.append(f"{os.path.basename(unit)}: {name} in {os.path.relpath(home, source_dir)} "
                                    f"meets {', '.join(os.path.relpath(o, source_dir) for o in others)}")
        # A file-local function called by name from another file of the unit: the other
        # file's call took it over an overload of its own (which then leaves no trace when
        # every call went astray). A call the compiler did not inline leaves no trace
        # either; one whose line does not name the function is the compiler's merging of
        # two helpers with the same code, or a member's.
        for name, home, caller, line in sorted(set(inlined_calls)):
            if home.endswith(".cpp") and caller.endswith(".cpp") and caller != home and \
                    calls_by_name(caller, line, name):
                problems.append(f"{os.path.basename(unit)}: {name} of {os.path.relpath(home, source_dir)} "
                                f"is called from {os.path.relpath(caller, source_dir)}:{line}")
    if not seen_names:
        print("the units carry no function names: build with -g or -g1 to check them")
        return SKIP
    for p in problems:
        print(p)
    if problems:
        print(f"{len(problems)} names meet in one unit: rename the file-local helpers, or share one definition")
        return 1
    print(f"{len(units)} units, no file-local name met twice")
    return 0


if __name__ == "__main__":
    sys.exit(main())

#!/usr/bin/env python3
"""Engine files compiled together in one unity unit must not share names of file-local
functions: two helpers of one name in two files of a unit either fail to compile or,
when their parameters differ, become one overload set and a call in one file can quietly
take the other file's helper. The same holds for a file-local helper named like a
function another file of the unit defines or declares, and a file-local function that
another file of the unit calls is the fault itself.

Which files share a unit follows from their places in the list, and a file added
anywhere moves every later one. So beside today's units the check holds the whole
engine to the rule: no two files that may join a unit (those configure does not keep
apart) define a file-local function of one name, and no engine file defines a
file-local function named like a namespace-scope function of one of our headers.

Reads the objects' debug information (line tables and function names are enough), so it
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
            m = re.match(r"\s+(\d+)\s+(?:(\d+)\s+)?\(indirect line string, offset: (?:0x[0-9a-f]+|\d+)\):\s*(.*)$", line)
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
    m = re.search(r"\(indirect (?:line )?string, offset: (?:0x[0-9a-f]+|\d+)\): (.*)$", line)
    return (m.group(1) if m else line.split(":", 1)[1]).strip()


def debug_entries(obj):
    """The unit's function entries: (name, linkage name or None, declaring file, external,
    declaring line) of every function, and (name, declaring file, calling file, line) of every call of a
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
            elif "DW_AT_decl_line" in line:
                die["line"] = int(line.split(":")[-1].strip())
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
            for key in ("name", "file", "line", "linkage", "external"):
                out.setdefault(key, d.get(key))
        return out

    functions, calls = [], []
    for d in dies.values():
        if d["tag"] == "DW_TAG_subprogram" and "name" in d and "file" in d:
            functions.append((d["name"], d.get("linkage"), files.get(d["file"], "?"), d.get("external", False),
                              d.get("line", 0)))
        elif d["tag"] == "DW_TAG_inlined_subroutine" and "call_file" in d:
            f = resolved(d)
            if f.get("name") and f.get("file") is not None and not f.get("external"):
                calls.append((f["name"], files.get(f["file"], "?"), files.get(d["call_file"], "?"), d.get("call_line", 0)))
    return functions, calls


def source_relative(path, source_dir):
    """The path of one of our sources inside source_dir (as "pixels/x.cpp"), or None: ccache
    hands out objects compiled in another checkout, whose debug information names that
    checkout's files."""
    parts = path.split("/")
    for i in range(len(parts) - 1, -1, -1):
        if parts[i] == "src":
            rel = "/".join(parts[i + 1:])
            if rel and os.path.isfile(os.path.join(source_dir, rel)):
                return rel
    return None


def member_declaration(path, line, name):
    """Whether the source line that declares the function name belongs to a class: with the
    sources' formatting, a function at namespace scope starts its line and names itself
    unqualified, a member is indented inside its class or defined as Class::name.
    Debug information without types (-g1) keeps no class around a member that was only
    inlined, nor a linkage name to tell it by."""
    try:
        with open(path, errors="replace") as src:
            lines = src.read().splitlines()
    except OSError:
        return False
    if not 0 < line <= len(lines):
        return False
    text = lines[line - 1]
    return text[:1] in (" ", "\t") or re.search(r"::\s*~?" + re.escape(name) + r"\s*[(<]", text) is not None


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


def qualified(entries, known_namespaces, source_dir=None):
    """(name, scope, file, external): the name as unqualified lookup meets it, without
    parameters, template arguments or qualifiers; scope is "namespace" when every
    qualifier is one of our namespaces, "member" when one is a class, None when the unit
    does not say (an inlined function carries its bare name). With source_dir, a bare name
    declared on an indented line of one of our sources is a member, one at the start of
    its line a namespace's. Lambdas, operators and the members of classes local to a
    function are not helpers."""
    mangled = [e[1] for e in entries if e[1]]
    demangled = dict(zip(mangled, subprocess.run(["c++filt"], input="\n".join(mangled), capture_output=True,
                                                 text=True, check=True).stdout.splitlines()))
    out = []
    for name, linkage, path, external, *line in entries:
        full = (demangled[linkage] if linkage else name).replace("(anonymous namespace)::", "")
        q = base_name(full)
        if "{lambda" in q or "operator" in q or name.startswith("<") or name.startswith("_") or ")::" in full:
            continue
        parts = q.split("::")
        scope = None
        if linkage:
            scope = "namespace" if all(p in known_namespaces for p in parts[:-1]) else "member"
        elif source_dir and line and line[0]:
            rel = source_relative(path, source_dir)
            if rel:
                member = member_declaration(os.path.join(source_dir, rel), line[0], parts[-1])
                scope = "member" if member else "namespace"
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


def unit_members(object_dir, source_dir):
    """The sources that configure lets into unity units (all but those it keeps apart), as
    the generated units include them."""
    members = set()
    for root, _, names in os.walk(object_dir):
        for n in names:
            if re.match(r"unity_\d+_cxx\.cxx$", n):
                with open(os.path.join(root, n), errors="replace") as unit:
                    for m in re.finditer(r'^#include "([^"]+)"', unit.read(), re.M):
                        rel = source_relative(m.group(1), source_dir)
                        if rel:
                            members.add(rel)
    return members


# What configure keeps out of the units (src/CMakeLists.txt): a file that switches to a
# vector target or takes a namespace in whole would pass that on to the files after it.
KEEP_APART = re.compile(r'^[ \t]*#[ \t]*(pragma[ \t]+(GCC[ \t]+(target|optimize|push_options)|clang[ \t]+attribute)'
                        r'|include[ \t]+"platform/Avx2Begin\.inc")|^using namespace ', re.M)


def members_to_keep_apart(members, source_dir):
    """Members whose text now asks to stay apart. Configure reads the sources only when it
    runs, so a file that gained such a line since joins a unit until the next configure
    (and a clean one, as CI's, keeps it apart: the two builds differ)."""
    found = []
    for rel in sorted(members):
        try:
            with open(os.path.join(source_dir, rel), errors="replace") as f:
                if KEEP_APART.search(f.read()):
                    found.append(rel)
        except OSError:
            pass
    return found


def current_objects(object_dir, source_dir):
    """(units, files apart): the objects today's build makes. A build folder keeps the
    objects of earlier configurations (a unit that is no longer generated, a file that
    was compiled alone and now joins a unit, a file since removed), and their names are
    of code that is no longer built: a unit counts only beside its generated source, a
    file's own object only while the file exists and joins no unit."""
    members = unit_members(object_dir, source_dir)
    units, singles = [], []
    for root, _, names in os.walk(object_dir):
        for n in names:
            path = os.path.join(root, n)
            if re.match(r"unity_\d+_cxx\.cxx\.o$", n):
                if os.path.isfile(path[:-2]):
                    units.append(path)
            elif n.endswith(".cpp.o"):
                rel = os.path.relpath(path, object_dir)[:-2]
                if rel not in members and os.path.isfile(os.path.join(source_dir, rel)):
                    singles.append(path)
    return units, singles


def engine_wide_problems(entries, members):
    """The names that would meet in some unit, wherever the files sit today. entries:
    (name, scope, source path relative to src/, external) of every function in the
    engine's objects; members: the sources that may join a unit (a .inc file with the
    .cpp that includes it). A file-local function meets one of the same name that another
    member defines file-locally, and any engine file's file-local function meets a
    namespace-scope function one of our headers declares (that one is a call away in
    every file including the header)."""
    local = collections.defaultdict(set)
    declared = collections.defaultdict(set)
    for name, scope, path, external in entries:
        if not path or scope == "member":
            continue
        if path.endswith((".cpp", ".inc")) and not external:
            local[name].add(path)
        elif path.endswith(".h") and scope == "namespace":
            declared[name].add(path)
    problems = []
    for name, homes in sorted(local.items()):
        joined = sorted(h for h in homes if h in members)
        if len(joined) > 1:
            problems.append(f"{name} is defined in {', '.join(joined)}: files of one unit cannot both have it")
        if name in declared:
            problems.append(f"{name} of {', '.join(sorted(homes))} is named like the function of "
                            f"{', '.join(sorted(declared[name]))}")
    return problems


def main():
    if len(sys.argv) != 2:
        print(__doc__)
        return 2
    source_dir = os.path.dirname(os.path.dirname(os.path.abspath(__file__))) + "/src/"
    units, singles = current_objects(sys.argv[1], source_dir)
    if not units:
        print("no unity units: the engine is not built in units")
        return SKIP
    problems, seen_names = [], 0
    for rel_path in members_to_keep_apart(unit_members(sys.argv[1], source_dir), source_dir):
        problems.append(f"{rel_path} joins a unit but switches its target or takes a namespace: "
                        "configure again (it keeps such files apart)")
    known_namespaces = namespaces(source_dir)

    def rel(path):
        return source_relative(path, source_dir)

    every, in_units = [], set()
    for unit in sorted(units) + sorted(singles):
        found_functions, inlined_calls = debug_entries(unit)
        entries = qualified(found_functions, known_namespaces, source_dir)
        every += [(name, scope, rel(path), external) for name, scope, path, external in entries]
        if unit not in units:
            continue
        in_units.update(rel(path) for _, _, path, _ in entries)
        seen_names += len(entries)
        # A file-local function meets a function of the same name that another .cpp file
        # of the unit defines, or that one of our headers declares at namespace scope.
        # Members meet nothing: lookup inside their class finds them first.
        named = collections.defaultdict(list)
        for name, scope, path, external in entries:
            named[name].append((scope, rel(path) or path, external))
        for name, found in sorted(named.items()):
            homes = sorted({path for scope, path, external in found
                            if not external and scope != "member" and path.endswith(".cpp")})
            for home in homes:
                others = sorted({path for scope, path, _ in found if path != home and scope != "member" and (
                    path.endswith(".cpp") or (scope == "namespace" and rel(path) is not None))})
                if others:
                    problems.append(f"{os.path.basename(unit)}: {name} in {home} meets {', '.join(others)}")
        # A file-local function called by name from another file of the unit: the other
        # file's call took it over an overload of its own (which then leaves no trace when
        # every call went astray). A call the compiler did not inline leaves no trace
        # either; one whose line does not name the function is the compiler's merging of
        # two helpers with the same code, or a member's.
        for name, home, caller, line in sorted(set(inlined_calls)):
            home_rel, caller_rel = rel(home) or home, rel(caller) or caller
            if home.endswith(".cpp") and caller.endswith(".cpp") and home_rel != caller_rel and \
                    calls_by_name(os.path.join(source_dir, caller_rel), line, name):
                problems.append(f"{os.path.basename(unit)}: {name} of {home_rel} is called from {caller_rel}:{line}")
    if not seen_names:
        print("the units carry no function names: build with -g or -g1 to check them")
        return SKIP
    members = unit_members(sys.argv[1], source_dir) | {p for p in in_units if p and p.endswith(".inc")}
    problems += engine_wide_problems(every, members)
    for p in problems:
        print(p)
    if problems:
        print(f"{len(problems)} faults in the units: rename the file-local helpers, share one definition, or "
              "configure again")
        return 1
    print(f"{len(units)} units and {len(singles)} files apart, no file-local name met twice")
    return 0


if __name__ == "__main__":
    sys.exit(main())

#!/usr/bin/env python3
"""Counts every pair `duplicates` lists over the tree, by the groups of docs/duplicates_kept.md.

The scan prints at most 200 rows, so the whole list is gathered share by share: in a scratch
clone, one commit empties a share of the files and the next puts them back; `duplicates
--change --base <the emptying commit>` then lists exactly the pairs with a side in that
share. A share whose list is cut is split again. Pairs seen from two shares count once.

Usage: scripts/duplicate_groups.py [REPO]   (default: the checkout this script is in)
Prints the table of docs/duplicates_kept.md and any pair no group takes.
"""
import os
import re
import subprocess
import sys
import tempfile

VECTOR_NAMES = ("Avx2", "Avx512", "Sse", "Vnni", "Simd", "Vbmi", "Lanes")

# (title, rule over the two paths and the row's flags), in the order the document takes them.
GROUPS = [
    ("Translation catalogues",
     lambda a, b, f: any(p.startswith("data/translations/") for p in (a, b))),
    ("Vector-level twins kept for speed",
     lambda a, b, f: any(any(v in os.path.basename(p) for v in VECTOR_NAMES) for p in (a, b))),
    ("Older-format twins",
     lambda a, b, f: any("/legacy/" in "/" + p or re.match(r"Old|Older", os.path.basename(p))
                         or "Before55" in os.path.basename(p) for p in (a, b))),
    ("Declaration-shaped command units",
     lambda a, b, f: any(p.startswith("src/engine/document/units/") for p in (a, b))),
    ("Benchmarks and their peers", lambda a, b, f: any(p.startswith("bench/") for p in (a, b))),
    ("Fuzz targets and build scripts",
     lambda a, b, f: any(p.startswith(("fuzz/", "scripts/", "data/")) for p in (a, b))),
    ("Out-of-memory test programs",
     lambda a, b, f: a.startswith("tests/") and b.startswith("tests/")
     and any("Oom" in os.path.basename(p) for p in (a, b))),
    ("Test tables and fixtures", lambda a, b, f: a.startswith("tests/") and b.startswith("tests/")),
    ("Tests beside the code they check",
     lambda a, b, f: {a.split("/")[0], b.split("/")[0]} == {"tests", "src"}),
    ("Declaration and switch rows",
     lambda a, b, f: a.startswith("src/") and b.startswith("src/") and "boilerplate" in f),
    ("Desktop widgets and dialogs built in code",
     lambda a, b, f: a.startswith("src/desktop/") and b.startswith("src/desktop/")),
    ("Opposite-direction and per-case twins in one file",
     lambda a, b, f: a == b and a.startswith("src/engine/")),
    ("Per-kind entry points across files",
     lambda a, b, f: a.startswith("src/") and b.startswith("src/")),
]

ROW = re.compile(r"^D\d+ (\S+):(\d+)-(\d+) ~ (\S+):(\d+)-(\d+)(.*)$")


def git(repo, *args, **kw):
    return subprocess.run(["git", "-C", repo, *args], check=True, capture_output=True,
                          text=True, **kw).stdout


def scan(repo, base):
    out = subprocess.run(["duplicates", "--change", "--base", base, "--most", "200",
                          "--seconds", "600"], cwd=repo, capture_output=True, text=True).stdout
    rows = [m for m in (ROW.match(line) for line in out.splitlines()) if m]
    cut = re.search(r"\(\+\d+ more pairs\)", out) is not None
    if "incomplete:" in out:
        sys.exit("duplicates did not finish:\n" + out)
    return rows, cut


def pairs_of(repo, files):
    """The pairs with a side among files; splits the share while the scan cuts its list."""
    for f in files:
        open(os.path.join(repo, f), "w").close()
    git(repo, "commit", "-qam", "empty a share", "--allow-empty")
    base = git(repo, "rev-parse", "HEAD").strip()
    git(repo, "checkout", "-q", "HEAD~1", "--", *files)
    rows, cut = scan(repo, base)
    git(repo, "reset", "-q", "--hard", "HEAD~1")
    if cut and len(files) > 1:
        half = len(files) // 2
        return pairs_of(repo, files[:half]) | pairs_of(repo, files[half:])
    if cut:
        sys.exit(f"{files[0]} alone has more than 200 pairs; the count would be short")
    found = set()
    for m in rows:
        a, b = (m.group(1), m.group(2), m.group(3)), (m.group(4), m.group(5), m.group(6))
        flags = m.group(7)
        found.add((min(a, b), max(a, b), "boilerplate" in flags, "shape" in flags))
    return found


def main():
    src = sys.argv[1] if len(sys.argv) > 1 else os.path.dirname(os.path.dirname(
        os.path.abspath(__file__)))
    whole = subprocess.run(["duplicates", "--most", "1", "--seconds", "600"], cwd=src,
                           capture_output=True, text=True).stdout.splitlines()[0]
    with tempfile.TemporaryDirectory() as tmp:
        repo = os.path.join(tmp, "tree")
        subprocess.run(["git", "clone", "-q", src, repo], check=True)
        git(repo, "config", "user.email", "scan@localhost")
        git(repo, "config", "user.name", "scan")
        files = [f for f in git(repo, "ls-files").splitlines()
                 if os.path.isfile(os.path.join(repo, f)) and os.path.getsize(os.path.join(repo, f))]
        pairs = set()
        share = 150
        for i in range(0, len(files), share):
            pairs |= pairs_of(repo, files[i:i + share])
    counts = [[0, 0, 0, 0] for _ in GROUPS]
    loose = []
    for a, b, boiler, shape in sorted(pairs):
        flags = ("boilerplate" if boiler else "") + (" shape" if shape else "")
        for i, (_, rule) in enumerate(GROUPS):
            if rule(a[0], b[0], flags):
                c = counts[i]
                c[0] += 1
                c[1 if not shape else 3 if boiler else 2] += 1
                break
        else:
            loose.append((a, b, flags))
    print(f"whole tree: {whole}")
    print("| # | group | pairs | identical | shape | boilerplate |")
    print("|---|---|---:|---:|---:|---:|")
    for i, ((title, _), c) in enumerate(zip(GROUPS, counts), 1):
        print(f"| {i} | {title} | {c[0]} | {c[1]} | {c[2]} | {c[3]} |")
    total = [sum(c[k] for c in counts) for k in range(4)]
    print(f"| | all | {total[0]} | {total[1]} | {total[2]} | {total[3]} |")
    for a, b, flags in loose:
        print(f"no group: {a[0]}:{a[1]}-{a[2]} ~ {b[0]}:{b[1]}-{b[2]} {flags}")


if __name__ == "__main__":
    main()

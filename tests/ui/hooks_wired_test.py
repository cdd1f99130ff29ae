#!/usr/bin/env python3
"""Every hook a desktop unit declares (a std::function member another unit fills in) is
assigned somewhere in the program, or is listed below with why it may stay empty.

A hook nothing assigns is a control that silently does nothing: a double click that
opens no dialog, a button whose command never runs. The listed ones have a working
default when empty (the caller's own behaviour, an identity filter) or are seams the
tests fill in.
"""
import os
import re
import sys

ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "src")

# name -> why it may stay empty in the program
OPTIONAL = {
    # observers and seams the tests fill in; the program's behaviour is the default
    "askSaveChanges": "the window asks with its own message box when unset",
    "askApplyTransform": "the window asks with its own question box when unset",
    "onBeep": "a test's ear for the refusal beep",
    "onBoundsChanged": "a test's ear for the window's size",
    "onStrokeSample": "a test's ear for the stroke's samples",
    "chooseSource": "the scanner asks with its own list when unset",
    "onWarning": "the colour-range dialog warns with its own box when unset",
    "askSelectWidth": "the one-value dialog asks for the grow and shrink width when unset",
    # defaults that are the intended behaviour
    "FBtnZoomClick": "a zoom step about the window's centre when unset",
    "brushAlias": "the tool window's own working copy serves when unset",
    "onUpdateEventView": "set by a playback frame that keeps its own display",
    "onUpdatePresetView": "the brush and nib lists enable themselves when unset",
    "AttachMenuAction": "the tool menus run their own details when unset",
    "OptionUpdating": "the navigator never waits for the option view when unset",
    "OnNibDisplayScale": "the navigator sizes the brush ghost itself",
    "OnPaint": "a dock view paints its own face when unset",
    "OnStartDrag": "a tab drag needs no report",
    "OnDragDrop": "list views that take drops override the drop itself",
    "OnDragOver": "list views that take drops override the drop itself",
    "OnChangePaintMode": "the tool follows the list through its change report",
    "accept": "a button drop's pair is filled by aggregate initialisation",
    "confirmOverDamaged": "the window asks with its own question box when unset (tests answer through it)",
}

DECL = re.compile(r"std::function<[^;{}]*?>\s+(\w+(?:\s*,\s*\w+)*)\s*(?:=\s*nullptr\s*|\{\s*\})?;")
ASSIGN = re.compile(r"(\w+)\s*(?:\[[^\]]*\])?\s*=(?!=)\s*(?!nullptr\b)")
INIT = re.compile(r"[:,]\s*(\w+)\(std::move\(")


def main():
    decls, assigned = [], set()
    for d, _, files in os.walk(ROOT):
        for f in files:
            if not f.endswith((".h", ".cpp")):
                continue
            path = os.path.join(d, f)
            text = open(path, encoding="utf-8", errors="replace").read()
            for m in DECL.finditer(text):
                decls += [(os.path.relpath(path, ROOT), n.strip()) for n in m.group(1).split(",")]
            assigned.update(m.group(1) for m in ASSIGN.finditer(text))
            assigned.update(m.group(1) for m in INIT.finditer(text))
    missing = sorted((p, n) for p, n in decls if n not in assigned and n not in OPTIONAL)
    for p, n in missing:
        print(f"never assigned: {n} ({p})")
    stale = sorted(n for n in OPTIONAL if n in assigned)
    for n in stale:
        print(f"listed as optional but assigned: {n}")
    ok = not missing and not stale
    print(f"{len(decls) - len(missing)} passed, {len(missing) + len(stale)} failed")
    return 0 if ok else 1


if __name__ == "__main__":
    sys.exit(main())

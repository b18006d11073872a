#!/usr/bin/env python3
"""The units of the core (vcl/) stand in one order, and each includes only units below its own.

A unit is a header and its source file, named by the header's path under vcl/. The core includes
nothing outside vcl/: no backend, no button, no launcher. The build keeps the layers apart by
their include paths (layer_build_test.sh); this keeps the order inside the core.

Usage: unit_order_test.py SOURCE_DIR            checks the tree
       unit_order_test.py --self-test SOURCE_DIR  checks that planted faults are found
"""
import re
import shutil
import sys
import tempfile
from pathlib import Path

# From the bottom up: a unit may include those before it.
UNIT_ORDER = [
    "Types",               # rectangles, colours, the exceptions
    "Framebuffer",         # the pixels in the screen's format
    "Scale",               # units to device pixels
    "Input",               # mouse buttons, shift state, key codes
    "Messages",            # the message records
    "Classes",             # objects, components, the tables of published properties
    "Properties",          # what a property writer reads a value through
    "Resources",           # the embedded files
    "PackedResources",     # the packed ones
    "LayoutPack",          # an author's layout and pictures in one file beside the launchers
    "Png",                 # the PNG reader (an icon's large images)
    "Bmp",                 # the BMP and icon readers
    "Graphics",            # bitmaps and the canvas
    "Text",                # the texts' font, the built-in one
    "Launch",              # the start rule
    "WindowSettings",      # the window's settings and place
    "backend/Backend",     # the seam to the window system
    "Hints",               # the hint popup
    "Controls",            # controls and the windowless control
    "ExtCtrls",            # the picture control
    "Forms",               # the form and its framebuffer
    "Accessibility",       # the form's accessible tree
    "Dialogs",             # the message box
    "Streaming",           # the layout reader
    "Application",         # the message loop, enter and leave, hints, the news to screen readers
]

INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"', re.M)


def faults(root):
    core = Path(root) / "vcl"
    rank = {unit: i for i, unit in enumerate(UNIT_ORDER)}
    found = []
    for path in sorted(core.rglob("*")):
        if path.suffix not in (".h", ".cpp"):
            continue
        name = path.relative_to(core).with_suffix("").as_posix()
        where = f"vcl/{path.relative_to(core).as_posix()}"
        if name not in rank:
            found.append(f"{where}: not in the unit order of {Path(__file__).name}")
            continue
        for header in INCLUDE.findall(path.read_text(errors="replace")):
            if not header.startswith("vcl/"):
                found.append(f"{where} includes {header}, which is outside the core")
                continue
            included = str(Path(header[len("vcl/"):]).with_suffix("").as_posix())
            if included not in rank:
                found.append(f"{where} includes {header}, which is not a unit of the core")
            elif rank[included] > rank[name]:
                found.append(f"{where} includes {header}, a unit above its own")
    return found


# A planted include of each kind: the file, the header, and the fault's words.
PLANTED = [
    ("vcl/Forms.cpp", "vcl/Application.h", "a unit above its own"),
    ("vcl/Controls.h", "vcl/Streaming.h", "a unit above its own"),
    ("vcl/Accessibility.cpp", "vcl/Application.h", "a unit above its own"),
    ("vcl/Forms.cpp", "backends/x11/X11Backend.h", "outside the core"),
    ("vcl/Controls.cpp", "controls/BmpBtn.h", "outside the core"),
]


def self_test(root):
    ok = True
    with tempfile.TemporaryDirectory() as work:
        copy = Path(work) / "tree"
        shutil.copytree(Path(root) / "vcl", copy / "vcl")
        if faults(copy):
            print("the tree itself has faults; fix them first")
            return False
        for file, header, words in PLANTED:
            target = copy / file
            saved = target.read_text()
            target.write_text(f'#include "{header}"\n' + saved)
            found = faults(copy)
            target.write_text(saved)
            if len(found) == 1 and words in found[0]:
                print(f"found: {found[0]}")
            else:
                print(f"{file} including {header}: expected one fault ({words}), got {found}")
                ok = False
    return ok


def main(argv):
    if len(argv) == 3 and argv[1] == "--self-test":
        return 0 if self_test(argv[2]) else 1
    if len(argv) != 2:
        print(__doc__)
        return 2
    found = faults(argv[1])
    for fault in found:
        print(fault)
    if not found:
        print(f"{len(UNIT_ORDER)} units of the core, each including only those below it")
    return 1 if found else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))

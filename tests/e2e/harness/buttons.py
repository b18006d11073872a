"""The launcher's window as its layout builds it: its size, its pictures and its buttons, read
from the layout by layout-check --list, so that moving or adding a button changes the layout and
its pictures only.

The launcher's own layout (resources/Main.dfm) is the module's WIDTH, HEIGHT, BUTTONS and
ON_SCREEN; load(path) reads another. layout-check is taken from VELTRIX_LAYOUT_CHECK, or from this
tree's build."""

import glob
import json
import os
import subprocess
from dataclasses import dataclass, field

from .display import run

ROOT = os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), *[os.pardir] * 3))
DEFAULT_LAYOUT = os.path.join(ROOT, "resources", "Main.dfm")


def layout_check():
    """The layout checker: as CTest names it, or the one this tree built last (an older build's
    may not know what the layout holds now)."""
    tool = os.environ.get("VELTRIX_LAYOUT_CHECK")
    if tool:
        return tool
    built = glob.glob(os.path.join(ROOT, "build", "*", "layout-check")) + \
        glob.glob(os.path.join(ROOT, "build", "*", "host-tools", "layout-check"))
    if not built:
        raise RuntimeError("no layout-check: build the tree, or set VELTRIX_LAYOUT_CHECK")
    return max(built, key=os.path.getmtime)


def to_device(units, dpi):
    """A layout coordinate in pixels of a screen of dpi, as the launcher rounds it: halves up."""
    return (2 * units * dpi + 96) // 192


def device_rect(rect, dpi):
    """A rectangle (x, y, w, h) of layout units in pixels: its edges mapped, not its size."""
    x, y, w, h = rect
    left, top = to_device(x, dpi), to_device(y, dpi)
    return left, top, to_device(x + w, dpi) - left, to_device(y + h, dpi) - top


@dataclass(frozen=True)
class Button:
    name: str
    x: int  # place in the client area
    y: int
    width: int
    height: int
    hint: str
    program: str | None  # what its release starts, from the disc's root, if it starts a program
    caption: str  # its lettering, which screen readers read as its name (its hint where empty)
    funcid: str = "ssNotThing"
    document: str | None = None  # the document it opens, from the disc's root
    confirm: str = ""  # the question asked first, if any, and the box's caption
    confirm_caption: str = ""
    tab: int = 0  # its place in the keyboard's order
    index: int = 0  # its place in creation (painting) order
    pictures: dict = field(default_factory=dict, compare=False, hash=False)  # state: file
    folder: str = ""  # the layout's, which the pictures are named from

    @property
    def rect(self):
        return (self.x, self.y, self.width, self.height)

    @property
    def spoken(self):
        """What screen readers call it."""
        return self.caption or self.hint

    def point(self, dx=None, dy=None):
        """A point on the button, in the client area; the middle unless told."""
        return (self.x + (self.width // 2 if dx is None else dx),
                self.y + (self.height // 2 if dy is None else dy))

    def picture(self, pictures, state):
        """The button's picture file in a state: normal, moveon (pointer over) or press; in
        pictures/2x for the double size when pictures names that folder."""
        name = self.pictures[state]
        if os.path.basename(os.path.normpath(pictures)) == "2x":
            head, tail = os.path.split(name)
            name = os.path.join(head, "2x", tail)
        return os.path.join(self.folder, name)


@dataclass(frozen=True)
class Image:
    name: str
    rect: tuple
    picture: str
    index: int


class Layout:
    """A layout as layout-check lists it."""

    def __init__(self, path):
        self.path = os.path.abspath(path)
        self.folder = os.path.dirname(self.path)
        out = subprocess.run([layout_check(), "--list", self.path], capture_output=True,
                             check=True).stdout.decode("utf-8", "replace")
        listed = json.loads(out)
        self.caption = listed["caption"]
        self.width, self.height = listed["width"], listed["height"]
        self.images = [Image(i["name"], (i["x"], i["y"], i["width"], i["height"]), i["picture"],
                             i["index"]) for i in listed["images"]]
        self.buttons = {}
        for b in listed["buttons"]:
            exe = b["funcid"] == "ssExeFile"
            self.buttons[b["name"]] = Button(
                b["name"], b["x"], b["y"], b["width"], b["height"], b["hint"],
                b["disc_file"] if exe else None, b["caption"], b["funcid"],
                b["disc_file"] if b["funcid"] == "ssOpenFile" else None, b["confirm"],
                b["confirm_caption"], b["tab"], b["index"], b["pictures"], self.folder)
        # Top to bottom, then left to right, as a user sees them and screen readers walk them.
        self.on_screen = sorted(self.buttons, key=lambda n: (self.buttons[n].y, self.buttons[n].x))
        self.tab_order = sorted(self.buttons, key=lambda n: self.buttons[n].tab)

    def keypad_steps(self):
        """The keypad's keys with Num Lock off, each with the button it brings the focus to from
        the one before, starting on the first: the last, back two, to the first, on two."""
        order = self.tab_order
        return [("KP_End", order[-1]), ("KP_Up", order[-2]), ("KP_Left", order[-3]),
                ("KP_Home", order[0]), ("KP_Down", order[1]), ("KP_Right", order[2])]

    def expected_client(self, out, face, states=None, dpi=96):
        """Writes the client area as the pictures compose it on the button face colour, in
        painting order, each button in its state from states (normal unless named), and returns
        the file. At another dpi each picture is its double-size one where there is one (else
        itself) at its device place, resized to its device size with ImageMagick's box filter
        where that is not the size it has."""
        states = states or {}
        placed = [(i.index, i.picture, i.rect) for i in self.images]
        placed += [(b.index, b.pictures[states.get(b.name, "normal")], b.rect)
                   for b in self.buttons.values()]
        _, _, width, height = device_rect((0, 0, self.width, self.height), dpi)
        cmd = ["convert", "-size", f"{width}x{height}", "xc:rgb({},{},{})".format(*face)]
        for _, name, rect in sorted(placed):
            x, y, w, h = device_rect(rect, dpi)
            path = os.path.join(self.folder, name)
            size = rect[2:]
            if dpi != 96:
                head, tail = os.path.split(name)
                double = os.path.join(self.folder, head, "2x", tail)
                if os.path.exists(double):
                    path, size = double, (2 * rect[2], 2 * rect[3])
            cmd += ["(", path]
            if (w, h) != tuple(size):
                cmd += ["-filter", "Box", "-resize", f"{w}x{h}!"]
            cmd += [")", "-geometry", f"+{x}+{y}", "-composite"]
        run(*cmd, "-type", "TrueColor", out)
        return out


def load(path):
    return Layout(path)


DEFAULT = Layout(DEFAULT_LAYOUT)
WIDTH, HEIGHT = DEFAULT.width, DEFAULT.height  # the client area
# In creation (painting) order.
BUTTONS = DEFAULT.buttons
ON_SCREEN = DEFAULT.on_screen


def expected_client(out, pictures, face, states=None, dpi=96):
    """The launcher's own window as its pictures compose it (see Layout.expected_client); the
    pictures are the layout's own, wherever pictures points."""
    return DEFAULT.expected_client(out, face, states, dpi)


# The keypad's keys with Num Lock off, each with the button it brings the focus to from the one
# before, starting on the top button.
KEYPAD_STEPS = DEFAULT.keypad_steps()

# One press made with the left mouse button and a key together, in xdotool's words: each starts
# its button once.
PRESSES_BY_MOUSE_AND_KEY = [["mousedown 1", "keydown space", "mouseup 1", "keyup space"],
                            ["mousedown 1", "key Return", "mouseup 1"],
                            ["keydown space", "mousedown 1", "keyup space", "mouseup 1"]]

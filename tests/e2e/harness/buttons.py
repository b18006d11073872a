"""The launcher's window as the layout builds it: its size, its pictures and its five buttons."""

import os
from dataclasses import dataclass

from .display import run

WIDTH, HEIGHT = 641, 481  # the client area
SIZE = (237, 60)  # every button's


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
    hint: str
    program: str | None  # what its release starts, from the disc's root, if it starts a program
    caption: str  # its lettering, which screen readers read as its name

    @property
    def rect(self):
        return (self.x, self.y, *SIZE)

    def point(self, dx=118, dy=30):
        """A point on the button, in the client area; the middle unless told."""
        return self.x + dx, self.y + dy

    def picture(self, pictures, state):
        """The button's picture file in a state: normal, moveon (pointer over) or press."""
        return os.path.join(pictures, f"{self.name}-{state}.bmp")


# In creation (painting) order.
BUTTONS = {b.name: b for b in [
    Button("BmpBtn1", 1, 179, "Install Tovarin Navigator", "Tovarin Navigator/Tovarin-Nav.exe",
           "Install Tovarin Navigator"),
    Button("BmpBtn2", 1, 299, "Install driver", "USB Driver/installDriver.exe",
           "Install GPS USB Driver"),
    Button("BmpBtn3", 1, 360, "Browse the CD", None, "Browse the CD"),
    Button("BmpBtn4", 0, 421, "Quit this application", None, "Exit"),
    Button("BmpBtn5", 1, 239, "Install Tovarin Navigator CE", "Tovarin Navigator CE/INSTALL.exe",
           "Install Tovarin Navigator CE"),
]}

# Top to bottom, as a user sees them, and as screen readers walk them.
ON_SCREEN = sorted(BUTTONS, key=lambda name: BUTTONS[name].y)


def expected_client(out, pictures, face, states=None, dpi=96):
    """Writes the client area as the pictures compose it on the button face colour, each button
    in its state from states (normal unless named), and returns the file. At another dpi the
    pictures are the double-size ones at their device places, resized to their device sizes
    with ImageMagick's box filter where that is not twice the size."""
    states = states or {}
    if dpi != 96:
        return _expected_scaled(out, pictures, face, states, dpi)
    cmd = ["convert", "-size", f"{WIDTH}x{HEIGHT}", "xc:rgb({},{},{})".format(*face),
           os.path.join(pictures, "backdrop.bmp"), "-geometry", "+1+0", "-composite",
           os.path.join(pictures, "heading.bmp"), "-geometry", "+1+1", "-composite"]
    for button in BUTTONS.values():
        cmd += [button.picture(pictures, states.get(button.name, "normal")),
                "-geometry", f"+{button.x}+{button.y}", "-composite"]
    run(*cmd, "-type", "TrueColor", out)
    return out


def _expected_scaled(out, pictures, face, states, dpi):
    double = os.path.join(pictures, "2x")
    _, _, width, height = device_rect((0, 0, WIDTH, HEIGHT), dpi)
    placed = [("backdrop.bmp", (1, 0, 640, 480)), ("heading.bmp", (1, 1, 237, 178))]
    placed += [(f"{b.name}-{states.get(b.name, 'normal')}.bmp", b.rect) for b in BUTTONS.values()]
    cmd = ["convert", "-size", f"{width}x{height}", "xc:rgb({},{},{})".format(*face)]
    for name, rect in placed:
        x, y, w, h = device_rect(rect, dpi)
        cmd += ["(", os.path.join(double, name)]
        if (w, h) != (2 * rect[2], 2 * rect[3]):
            cmd += ["-filter", "Box", "-resize", f"{w}x{h}!"]
        cmd += [")", "-geometry", f"+{x}+{y}", "-composite"]
    run(*cmd, "-type", "TrueColor", out)
    return out


# The keypad's keys with Num Lock off, each with the button it brings the focus to from the one
# before, starting on the top button.
KEYPAD_STEPS = [("KP_End", "BmpBtn4"), ("KP_Up", "BmpBtn3"), ("KP_Left", "BmpBtn2"),
                ("KP_Home", "BmpBtn1"), ("KP_Down", "BmpBtn5"), ("KP_Right", "BmpBtn2")]

# One press made with the left mouse button and a key together, in xdotool's words: each starts
# its button once.
PRESSES_BY_MOUSE_AND_KEY = [["mousedown 1", "keydown space", "mouseup 1", "keyup space"],
                            ["mousedown 1", "key Return", "mouseup 1"],
                            ["keydown space", "mousedown 1", "keyup space", "mouseup 1"]]

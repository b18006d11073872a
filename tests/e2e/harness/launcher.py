"""What the drivers share: the launcher in a disc folder on a display of its own, its window,
the pointer on its buttons and whether the screen shows its pictures."""

import os
import re
import shutil
import subprocess
import time

from .buttons import DEFAULT, device_rect, layout_check, to_device
from .display import (Display, Failure, check, differing_pixels, masked, mean_error, stop,
                      wait_for)

# Between the design scale and twice it, pictures are the double-size ones filtered down: they
# match ImageMagick's box filter to within this mean distance in colour, not pixel for pixel.
FILTERED_TOLERANCE = 0.01


class Launcher(Display):
    """A display, and a disc folder on it holding the launcher and a stand-in for each program
    that a button starts. A driver says how the stand-ins are made, how the launcher is started
    and how to read what it started.

    The case's options give the pictures (--pictures); the driver sets the button face colour.
    disc names the disc's folder, a path inside the session's own folder. layout is the window's
    (harness.buttons.Layout): one other than the launcher's own goes beside it in the pack the
    disc tool writes, and the documents its buttons open get files of their own."""

    face = None  # (r, g, b)
    title = "^Veltrix$"
    launcher = None  # the process, once started
    window = None
    patience = 5  # seconds to wait for a picture
    dpi = 96  # the screen's, which the launcher scales its layout to

    def __init__(self, case, disc="VeltrixDisc", layout=DEFAULT, **display_options):
        super().__init__(case, **display_options)
        self.layout = layout
        self.title = f"^{re.escape(layout.caption)}$"
        self.pictures = case.options.pictures
        self.disc = os.path.join(self.tmp, disc)
        # Started from elsewhere: the disc's programs must still be found beside the launcher.
        self.elsewhere = os.path.join(self.tmp, "elsewhere")
        os.makedirs(self.elsewhere)
        self.trace = os.path.join(self.tmp, "launcher.log")

    def lay_out_disc(self, launcher, name, put_stub):
        """Copies the launcher to the disc's root as name, and calls put_stub(path) for each
        program a button starts."""
        os.makedirs(self.disc)
        shutil.copy2(launcher, os.path.join(self.disc, name))
        for button in self.layout.buttons.values():
            if button.program:
                path = os.path.join(self.disc, button.program)
                os.makedirs(os.path.dirname(path), exist_ok=True)
                put_stub(path)
            if button.document:
                path = os.path.join(self.disc, button.document)
                os.makedirs(os.path.dirname(path), exist_ok=True)
                with open(path, "w") as f:
                    f.write(f"{button.hint}\n")
        if self.layout is not DEFAULT:
            subprocess.run([layout_check(), "--pack", os.path.join(self.disc, "Veltrix.dat"),
                            self.layout.path], check=True, capture_output=True, timeout=120)

    # The launcher's process and window ----------------------------------------------------

    def spawn(self, command, timeout, env=None):
        """Starts the launcher from elsewhere, in env or the display's, and waits for its window;
        returns the window."""
        with open(self.trace, "w") as err:
            self.launcher = subprocess.Popen(command, cwd=self.elsewhere, env=env or self.env,
                                             stdout=subprocess.DEVNULL, stderr=err)
        self.window = wait_for(self._launcher_window, "the launcher window", timeout)
        return self.window

    def _launcher_window(self):
        self.alive()
        return self.find_window(self.title)

    def alive(self):
        """True while the launcher runs; fails with what it said once it has ended."""
        if self.launcher.poll() is not None:
            with open(self.trace) as f:
                raise Failure(f"the launcher ended with {self.launcher.returncode}: "
                              + f.read()[-2000:])
        return True

    @property
    def origin(self):
        """Where the client area is on the screen now: a window manager may move the window."""
        return self.geometry(self.window)[:2]

    def wait_exit(self, timeout=10):
        """Waits for the launcher to end; returns its exit status."""
        try:
            return self.launcher.wait(timeout)
        except subprocess.TimeoutExpired:
            raise Failure("the launcher did not end")

    def close(self):
        stop(self.launcher)
        super().close()

    def zombie_children(self):
        """The launcher's children that ended and were never reaped: their process ids."""
        return [pid for pid in os.listdir("/proc")
                if pid.isdigit() and _is_zombie_child(pid, self.launcher.pid)]

    def text_libraries(self):
        """The text libraries (Xft, fontconfig, freetype) the launcher has loaded: their files."""
        with open(f"/proc/{self.launcher.pid}/maps") as f:
            return sorted({line.split()[-1] for line in f
                           if re.search(r"/lib(Xft|fontconfig|freetype)\.so", line)})

    def rss_kib(self):
        """The launcher's resident memory now, in KiB."""
        with open(f"/proc/{self.launcher.pid}/status") as f:
            return int(re.search(r"^VmRSS:\s+(\d+) kB", f.read(), re.MULTILINE).group(1))

    # The pointer on the buttons ------------------------------------------------------------

    def at(self, button, dx=None, dy=None):
        """A point on a button, on the screen; its middle unless told."""
        (x, y), (ox, oy) = self.layout.buttons[button].point(dx, dy), self.origin
        return ox + to_device(x, self.dpi), oy + to_device(y, self.dpi)

    def move_to(self, button, dy=None):
        self.move(*self.at(button, dy=dy))

    def click_on(self, button, dy=None, mouse=1):
        self.click(*self.at(button, dy=dy), mouse)

    # Pictures ------------------------------------------------------------------------------

    def client_shows(self, name, states=None, hidden=None):
        """Whether the client area shows the pictures now, buttons in the given states.

        hidden() gives the screen rectangles of other windows to leave out; it is asked before
        and after the grab, so that a window that opens or closes meanwhile is left out too."""
        count, shot = self._differing(name, None, states, hidden)
        self.keep(shot, name if count == 0 else name + "-FAILED")
        return count == 0

    @property
    def pixel_exact(self):
        """Whether the screen shows the picture files' pixels as they are: at the design scale
        and at twice it."""
        return self.dpi in (96, 192)

    def expect_client(self, name, states=None, hidden=None):
        """Waits until the client area shows the pictures, buttons in the given states."""
        self._wait_until_same(name, None, states, hidden)

    def expect_button(self, button, state):
        """Waits until a button shows its picture in a state."""
        self._wait_until_same(f"{button}-{state}", button, {button: state}, None)

    def cue_ring(self, button):
        """The screen rectangles of a button's focus cue: a ring 2 pixels wide, 6 in from its
        edge."""
        ox, oy = self.origin
        x, y, w, h = self.layout.buttons[button].rect
        x, y, w, h = ox + x + 6, oy + y + 6, w - 12, h - 12
        return [(x, y, w, 2), (x, y + h - 2, w, 2), (x, y, 2, h), (x + w - 2, y, 2, h)]

    def expect_cue(self, button, states=None):
        """Waits until the window shows the pictures with the focus cue on the button, and
        nowhere else: the rest of the client area exact, the ring all black or white; keeps a
        grab of the button."""
        self.expect_client(f"focus-{button}", states, hidden=lambda: self.cue_ring(button))
        x, y, w, h = self.cue_ring(button)[0]
        check(set(self.pixels((x, y, w, h)).values()) <= {(0, 0, 0), (255, 255, 255)},
              f"{button}: the cue is not black or white")
        self.keep(self.grab(f"cue-{button}", (x - 6, y - 6, w + 12, 60)), f"cue-{button}")

    def _wait_until_same(self, name, button, states, hidden):
        deadline = time.monotonic() + self.patience
        while True:
            count, shot = self._differing(name, button, states, hidden)
            if count == 0 or time.monotonic() > deadline:
                break
            time.sleep(0.1)
        kept = self.keep(shot, name if count == 0 else name + "-FAILED")
        what = f"{button} does not show its {states[button]} picture" if button else \
            f"the window does not show the pictures {states or 'normal'}"
        differ = f"{count} pixels differ" if self.pixel_exact else "too far from the pictures"
        check(count == 0, f"{what}: {differ} (see {kept})")

    def _differing(self, name, button, states, hidden):
        """How many pixels of the client area, or of one button, differ from the pictures; and
        the grab."""
        ox, oy = self.origin
        whole = (0, 0, self.layout.width, self.layout.height)
        x, y, w, h = device_rect(self.layout.buttons[button].rect if button else whole, self.dpi)
        covered = list(hidden()) if hidden else []
        shot = self.grab(name, (ox + x, oy + y, w, h))
        covered += hidden() if hidden else []
        if button and self.dpi == 96:
            expected = self.layout.buttons[button].picture(self.pictures, states[button])
        else:
            expected = self.expected_client(states)
            if button:
                expected = self._cut(expected, (x, y, w, h), name)
        inside = [(cx - ox - x, cy - oy - y, cw, ch) for cx, cy, cw, ch in covered]
        shot_masked = masked(shot, inside, shot[:-4] + "-masked.png")
        expected_masked = masked(expected, inside, shot[:-4] + "-expected.png")
        if self.pixel_exact:
            return differing_pixels(shot_masked, expected_masked), shot
        error = mean_error(shot_masked, expected_masked)
        print(f"{name}: mean distance from the box-filtered pictures {error:.4f}")
        return (0 if error < FILTERED_TOLERANCE else 1), shot

    def _cut(self, path, rect, name):
        out = os.path.join(self.tmp, f"expected-{name}-cut.png")
        subprocess.run(["convert", path, "-crop", "{2}x{3}+{0}+{1}".format(*rect), "+repage", out],
                       check=True, timeout=30)
        return out

    def expected_client(self, states=None):
        """The client area as the pictures compose it, made once per set of states."""
        states = states or {}
        key = "-".join(f"{n}{s}" for n, s in sorted(states.items())) or "normal"
        path = os.path.join(self.tmp, f"expected-{key}.png")
        return path if os.path.exists(path) else self.layout.expected_client(path, self.face,
                                                                             states, self.dpi)


def _is_zombie_child(pid, parent):
    try:
        with open(f"/proc/{pid}/stat") as f:
            fields = f.read().rsplit(")", 1)[1].split()
    except OSError:
        return False
    return fields[0] == "Z" and int(fields[1]) == parent

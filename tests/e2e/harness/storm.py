"""A bounded random storm of pointer input over the launcher's window, and the model of what it
must start.

The model's rule: a release of the left button starts a button's program when the pointer is on
that button and the press (or the second press of a double click) began on that same button.
Right and middle clicks start nothing, nor does a release outside the window. The storm never
presses or releases on Exit or on the CE button, whose Warning box would stop it."""

import os
import random
import time
from collections import Counter

from .buttons import BUTTONS, HEIGHT, WIDTH
from .display import Failure, check, wait_for

SEED_VARIABLE = "VELTRIX_STORM_SEED"
DEFAULT_SEED = 20261218
KEEP_CLEAR = ("BmpBtn4", "BmpBtn5")  # Exit, and the Warning box


def seed():
    """The storm's seed: VELTRIX_STORM_SEED if set, else a fixed one; printed, to replay it."""
    value = int(os.environ.get(SEED_VARIABLE, DEFAULT_SEED))
    print(f"storm seed {value} (set {SEED_VARIABLE} to replay another)")
    return value


def button_at(x, y):
    """The button under a point of the client area, or None."""
    for button in BUTTONS.values():
        bx, by, w, h = button.rect
        if bx <= x < bx + w and by <= y < by + h:
            return button.name
    return None


class Storm:
    """Drives a launcher session s with random input, keeping the model: starts per button, and
    where the pointer is. buttons are those whose programs may start."""

    def __init__(self, s, seed_value, buttons):
        self.s = s
        self.origin = s.origin  # the window stays where it opened: no window manager moves it
        self.rng = random.Random(seed_value)
        self.buttons = buttons
        self.expected = Counter()
        # What a rule that started a button on any release over it would start instead: for
        # telling that rule's starts from others when the counts differ.
        self.released_over = Counter()
        self.events = Counter()
        self.point = None  # in the client area; outside it when the pointer left
        self.pressed_on = None  # the left button is held, pressed on this (None: not on one)
        self.held = False

    # Where the pointer goes ------------------------------------------------------------------

    def _somewhere(self):
        """A point: on a button (often), on the window elsewhere, or off the window."""
        roll = self.rng.random()
        if roll < 0.55:
            name = self.rng.choice(self.buttons + list(KEEP_CLEAR))
            x, y, w, h = BUTTONS[name].rect
            # Inside, a few pixels from the edges: a slip of the hand stays on the button.
            return x + self.rng.randrange(4, w - 4), y + self.rng.randrange(4, h - 4)
        if roll < 0.85:
            return self.rng.randrange(245, WIDTH), self.rng.randrange(0, HEIGHT)
        return self.rng.choice([(-40, 200), (WIDTH + 40, 100), (300, HEIGHT + 30), (300, -60)])

    def _inside(self, point):
        return point is not None and 0 <= point[0] < WIDTH and 0 <= point[1] < HEIGHT

    def _on(self, point):
        return button_at(*point) if self._inside(point) else None

    def _clear(self, point):
        """Whether a press or release may happen there."""
        return self._on(point) not in KEEP_CLEAR

    def _move(self, point):
        ox, oy = self.origin
        self.s.x("xdotool", "mousemove", str(ox + point[0]), str(oy + point[1]))
        self.point = point
        self.events["leave" if not self._inside(point) else "move"] += 1

    # What the hand does ----------------------------------------------------------------------

    def _press(self):
        self.s.x("xdotool", "mousedown", "1")
        self.held, self.pressed_on = True, self._on(self.point)
        self.events["press"] += 1

    def _release(self):
        self.s.x("xdotool", "mouseup", "1")
        on = self._on(self.point)
        if on is not None and on == self.pressed_on:
            self.expected[on] += 1
        if on is not None:
            self.released_over[on] += 1
        self.held, self.pressed_on = False, None
        self.events["release"] += 1

    def step(self):
        """One random event, kept within the rules above."""
        roll = self.rng.random()
        if self.point is None or roll < 0.4:
            point = self._somewhere()
            while self.held and not self._clear(point):
                point = self._somewhere()
            return self._move(point)
        if self.held:
            return self._release() if self._clear(self.point) else None
        if not self._inside(self.point) or not self._clear(self.point):
            return self._move(self._somewhere())
        if roll < 0.65:
            return self._press()
        if roll < 0.8:
            # A double click: its second press is a double-click message.
            self.s.x("xdotool", "click", "--repeat", "2", "--delay", "80", "1")
            if self._on(self.point):
                self.expected[self._on(self.point)] += 2
                self.released_over[self._on(self.point)] += 2
            self.events["double click"] += 1
            return None
        mouse = self.rng.choice(["2", "3"])
        self.s.x("xdotool", "click", mouse)
        self.events["middle click" if mouse == "2" else "right click"] += 1
        return None

    def run(self, count):
        """count events, then the left button let go."""
        for _ in range(count):
            self.step()
        if self.held:
            if not self._clear(self.point):
                self._move((400, 100))
            self._release()

    def at_rest(self):
        """The pictures the buttons must show now, with no button held: pointer-over for the one
        under the pointer, normal for the others."""
        on = self._on(self.point)
        return {on: "moveon"} if on else {}


def weather(s, storm, warm_up, bursts, burst_length, hidden):
    """Runs storm on the launcher s: a warm-up, then bursts with the pictures at rest checked
    after each. The launcher must live on, without zombie children and with flat memory."""
    storm.run(warm_up)  # the first starts and boxes allocate what later ones reuse
    rss_before = s.rss_kib()
    for burst in range(1, bursts + 1):
        storm.run(burst_length)
        s.expect_client(f"rest-{burst}", storm.at_rest(), hidden=hidden)
    check(s.launcher.poll() is None, f"the launcher ended with {s.launcher.returncode}")
    check(not s.zombie_children(), f"zombie children left: {s.zombie_children()}")
    rss_after = s.rss_kib()
    print(f"events {dict(storm.events)}; starts {dict(storm.expected)}; "
          f"RSS {rss_before} KiB after the warm-up, {rss_after} KiB after the storm")
    check(rss_after - rss_before < 4096, f"memory grew by {rss_after - rss_before} KiB")


def check_starts(storm, started, timeout, settle):
    """The starts the stand-ins counted (started() gives a Counter by button) are the storm's:
    waits up to timeout for them, then settle seconds more for any late one."""
    try:  # lets the stand-ins catch up; the check below says what differs
        wait_for(lambda: started() == storm.expected, "the starts the storm makes", timeout)
    except Failure:
        pass
    time.sleep(settle)
    check(started() == storm.expected,
          f"the stand-ins counted {dict(started())}, the storm makes {dict(storm.expected)} "
          f"(a start on any release over a button would make {dict(storm.released_over)})")

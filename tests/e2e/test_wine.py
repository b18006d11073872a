#!/usr/bin/env python3
"""End-to-end cases of Veltrix.exe under Wine on a virtual X server, driven by xdotool.

    test_wine.py CASE --veltrix EXE --stub EXE --probe EXE --pictures DIR --prefix DIR
                      --objdump OBJDUMP [--artifacts DIR]

prefix initialises the Wine prefix that the other cases copy (once per run); pe looks at the
executable only; every other case runs the launcher in a copy of that prefix.
"""

from collections import Counter
import os
import re
import subprocess
import time
from xml.etree import ElementTree

from harness.buttons import (BUTTONS, HEIGHT, KEYPAD_STEPS, ON_SCREEN, ROOT, load,
                             PRESSES_BY_MOUSE_AND_KEY, WIDTH)
from harness.display import check, run, stop, wait_for
from harness.runner import main
from harness.storm import Storm, check_starts, seed, weather
from harness.wine import WineLauncher, init_prefix

# Near a button's lower edge: its hint, which opens below the pointer, then leaves it uncovered.
LOW = 52


def case_prefix(case):
    init_prefix(case.options.prefix)


def case_window(case):
    """The window: its frame and size, centred on the work area, and its first picture."""
    with WineLauncher(case) as s:
        s.start()
        size = s.geometry(s.window)[2:]
        check(size == (WIDTH, HEIGHT), f"the client area is {size}, not 641 x 481")
        probe = s.probe("window")
        print(probe)
        lines = probe.splitlines()
        check("client 641 481" in lines, "the client area is not 641 x 481")
        check("caption 1 sysmenu 1 thickframe 1 minimizebox 1 maximizebox 0" in lines,
              "the window should have caption, system menu, sizeable frame, minimise box and no "
              "maximise box")
        check("dblclks 1" in lines, "the window class does not ask for double clicks")
        check("Icon (32 x 32)" in s.x("xprop", "-id", s.window, "_NET_WM_ICON"),
              "the window has no 32 x 32 icon")
        rects = {line.split()[0]: tuple(map(int, line.split()[1:])) for line in lines
                 if line.split()[0] in ("outer", "work")}
        (left, top, right, bottom), (wl, wt, wr, wb) = rects["outer"], rects["work"]
        check(abs((left - wl) - (wr - right)) <= 1 and abs((top - wt) - (wb - bottom)) <= 1,
              f"the window {rects['outer']} is not centred on the work area {rects['work']}")
        s.expect_client("first")
        print(f"first picture: the pictures at their places on {s.face}")


def case_scaled(case):
    """With the prefix's LogPixels at 192 the client area is 1282 x 962, the same pixels as the
    X11 program shows: the double-size pictures at their doubled places; a button's pointer-over
    picture shows at its doubled place, and its hint opens 40 pixels below the pointer."""
    with WineLauncher(case, dpi=192, screen="2560x1600x24") as s:
        s.start()
        size = s.geometry(s.window)[2:]
        check(size == (1282, 962), f"the client area is {size}, not 1282 x 962")
        s.expect_client("first-192dpi")
        for button in ON_SCREEN:
            s.move_to(button, dy=LOW)
            s.expect_button(button, "moveon")
        text = BUTTONS["BmpBtn2"].hint
        x, y = s.at("BmpBtn2", dy=LOW)
        s.move(x, y)
        hint = wait_for(lambda: s.find_window(f"^{text}$"), f'the hint "{text}"')
        hx, hy, w, h = s.geometry(hint)
        check(x - 2 <= hx <= x + 2 and y + 38 <= hy <= y + 42,
              f'the hint is at {hx},{hy}, not 40 pixels below {x},{y}')
        s.keep(s.grab("hint-192dpi"), "hint-192dpi")
        print(f"hint at 192 dpi: {w}x{h}")


def case_pictures(case):
    """Hover shows each button's pointer-over picture; press and release show pressed and
    pointer-over; leaving shows normal again; a press taken out of the window fires nothing;
    the second press of a double click shows no pressed picture."""
    with WineLauncher(case) as s:
        s.start()
        for button in ON_SCREEN:
            s.move_to(button, dy=LOW)
            s.expect_button(button, "moveon")
        s.move(5, 5)
        s.expect_button("BmpBtn4", "normal")

        s.move_to("BmpBtn1", dy=LOW)
        s.x("xdotool", "mousedown", "1")
        s.expect_button("BmpBtn1", "press")
        s.x("xdotool", "mouseup", "1")
        s.expect_button("BmpBtn1", "moveon")
        s.move(5, 5)
        s.expect_button("BmpBtn1", "normal")

        # Right and middle buttons change nothing.
        s.move_to("BmpBtn2", dy=LOW)
        s.expect_button("BmpBtn2", "moveon")
        s.x("xdotool", "mousedown", "3", "mousedown", "2")
        time.sleep(0.5)
        s.expect_button("BmpBtn2", "moveon")
        s.x("xdotool", "mouseup", "2", "mouseup", "3")

        # Pressed on BmpBtn2, released outside the window: no start. BmpBtn1's start afterwards
        # shows that the launcher has handled the release by then.
        s.x("xdotool", "mousedown", "1")
        s.expect_button("BmpBtn2", "press")
        s.move(5, 5)
        s.expect_button("BmpBtn2", "normal")
        s.x("xdotool", "mouseup", "1")
        click_and_expect_start(s, "BmpBtn1", 2)
        time.sleep(2)
        check(not s.started("BmpBtn2"), "a release outside the window started BmpBtn2's program")

        # In a double click the second press arrives as a double-click message: no pressed picture.
        s.move_to("BmpBtn2", dy=LOW)
        s.x("xdotool", "click", "1", "mousedown", "1")
        time.sleep(0.5)
        s.expect_button("BmpBtn2", "moveon")
        s.x("xdotool", "mouseup", "1")
        wait_for(lambda: len(s.started("BmpBtn2")) >= 2,
                 "a double click on BmpBtn2 to start it twice")


def case_tooltip(case):
    """Resting on a button opens its hint: a pale window of its own below the pointer, named by
    its text, over the launcher."""
    with WineLauncher(case) as s:
        s.start()
        for button in ["BmpBtn1", "BmpBtn5"]:
            text = BUTTONS[button].hint
            x, y = s.at(button, dy=LOW)
            s.move(x, y)
            hint = wait_for(lambda: s.find_window(f"^{text}$"), f'the hint "{text}"')
            hx, hy, w, h = s.geometry(hint)
            check(x - 2 <= hx <= x + 2 and y + 18 <= hy <= y + 22,
                  f'the hint "{text}" is at {hx},{hy}, not 20 pixels below {x},{y}')
            s.keep(s.grab("hint-" + button), "hint-" + button)
            pixels = s.pixels((hx, hy, w, h))
            check(pixels[0, 0] == (0, 0, 0), f"the hint's border is {pixels[0, 0]}, not black")
            check(pixels[2, 2] == s.info_background,
                  f"the hint's background is {pixels[2, 2]}, "
                  f"not the info colour {s.info_background}")
            print(f'hint "{text}": {w}x{h} at {hx},{hy}')


def case_start(case):
    """BmpBtn1 and BmpBtn2 start their installers in the disc's root, without arguments, once per
    release (a double click releases twice); BmpBtn5 starts its installer after OK only."""
    with WineLauncher(case) as s:
        s.disc_in_drive()
        s.start()
        click_and_expect_start(s, "BmpBtn1", 1)
        expect_starts(s, "BmpBtn1", 1)

        click_and_expect_start(s, "BmpBtn2", 1)
        s.move_to("BmpBtn2", dy=LOW)
        s.x("xdotool", "click", "--repeat", "2", "--delay", "80", "1")
        wait_for(lambda: len(s.started("BmpBtn2")) >= 3,
                 "a double click on BmpBtn2 to start it twice more")
        expect_starts(s, "BmpBtn2", 3)

        answer_warning(s, "Escape")
        answer_warning(s, "Return")
        wait_for(lambda: s.started("BmpBtn5"), "OK in the Warning box to start INSTALL.exe")
        time.sleep(2)
        expect_starts(s, "BmpBtn5", 1)


def case_browse(case):
    """BmpBtn3 opens Wine's file browser on the disc folder."""
    with WineLauncher(case) as s:
        s.start()
        s.click_on("BmpBtn3", dy=LOW)
        browser = wait_for(lambda: s.find_window("^VeltrixDisc$"),
                           "a file browser on the disc folder")
        time.sleep(1)  # lets it finish painting, for the grab
        s.keep(s.grab("browser", s.geometry(browser)), "browser")


# Outside the ANSI code page (日本), and with letters that are in it but differ in the OEM one.
DISC_NAME = "Disk é ü 日本"


def case_disc_names(case):
    """From a disc folder whose name the ANSI code page cannot hold, the installers start in that
    folder and Browse the CD opens it. From a folder deeper than 260 characters the launcher
    opens, and a start that this Wine cannot make gets the system's own error box, not silence."""
    with WineLauncher(case, disc=DISC_NAME) as s:
        s.start()
        click_and_expect_start(s, "BmpBtn2", 1)
        expect_starts(s, "BmpBtn2", 1)
        s.click_on("BmpBtn3", dy=LOW)
        browser = wait_for(lambda: s.find_window(f"^{DISC_NAME}$"),
                           "a file browser on the disc folder")
        time.sleep(1)  # lets it finish painting, for the grab
        s.keep(s.grab("browser", s.geometry(browser)), "browser")

    with WineLauncher(case, disc=os.path.join("l" * 120, "o" * 120, DISC_NAME)) as s:
        print(f"disc folder: {s.disc_win} ({len(s.disc_win)} characters)")
        check(len(s.disc_win) > 260, "the disc folder is not deeper than 260 characters")
        s.start()
        s.expect_client("long-path-first")
        # Wine's CreateProcess searches the launcher's own folder first, and refuses a search
        # path that long (ERROR_INVALID_NAME).
        s.click_on("BmpBtn2", dy=LOW)
        close_error_box(s, "long-path-error")


def case_start_fails(case):
    """A missing installer gets the system's own error box, over the launcher; once it is closed
    the launcher starts the others again."""
    with WineLauncher(case) as s:
        os.remove(os.path.join(s.disc, BUTTONS["BmpBtn2"].program))
        s.start()
        s.click_on("BmpBtn2", dy=LOW)
        close_error_box(s, "error")
        click_and_expect_start(s, "BmpBtn1", 1)


def case_storm(case):
    """A shorter storm of random pointer input than on X11, over BmpBtn1 and BmpBtn2 (Browse the
    CD would open file browsers over the launcher): every start matches one press and release
    of the left button on the same button, the pictures at rest follow the pointer, and the
    launcher lives on, without zombie children and with flat memory."""
    with WineLauncher(case) as s:
        s.start()
        storm = Storm(s, seed(), ["BmpBtn1", "BmpBtn2"])
        weather(s, storm, warm_up=10, bursts=4, burst_length=25, hidden=lambda: hints(s))
        started = lambda: Counter({b: len(s.started(b)) for b in ("BmpBtn1", "BmpBtn2")
                                   if s.started(b)})
        check_starts(storm, started, timeout=20, settle=2)


def hints(s):
    """The hint windows on the screen: (x, y, w, h) each."""
    found = (s.find_window(f"^{button.hint}$") for button in BUTTONS.values())
    return [s.geometry(window) for window in found if window]


def case_exit(case):
    """Exit, and the close command of the window (Alt+F4), end the launcher with status 0."""
    with WineLauncher(case) as s:
        s.start()
        s.click_on("BmpBtn4", dy=LOW)
        check(s.wait_exit() == 0, f"Exit: the launcher ended with status {s.launcher.returncode}")
        s.start()
        # Keys go to the window under the pointer.
        s.move(s.origin[0] + 400, s.origin[1] + 300)
        s.x("xdotool", "key", "alt+F4")
        check(s.wait_exit() == 0, f"Alt+F4: the launcher ended with status {s.launcher.returncode}")


def case_one_per_disc(case):
    """Veltrix.exe started again from its folder opens no window and ends with 0: the first one's
    window comes back from minimised and takes the foreground. One from another folder opens a
    window of its own."""
    with WineLauncher(case) as s:
        s.start()
        wait_for(lambda: "foreground 1" in s.probe("launchers"), "the window in the foreground")
        minimised = s.probe("minimize")
        wait_for(lambda: "iconic 1" in s.probe("launchers"), f"the window minimised: {minimised}")
        again = subprocess.run(["wine", s.exe], env=s.env, cwd=s.elsewhere, capture_output=True,
                               timeout=60)
        check(again.returncode == 0, f"the second launcher ended with {again.returncode}")
        state = wait_for(lambda: (lambda p: "iconic 0" in p and "foreground 1" in p and p)(
            s.probe("launchers")), "the first window back in the foreground")
        check("launchers 1" in state, f"started again: {state}")
        s.alive()
        s.expect_client("front-again")

        other_disc = os.path.join(s.tmp, "OtherDisc")
        os.makedirs(other_disc)
        subprocess.run(["cp", case.options.veltrix, other_disc], check=True)
        s.procs.append(subprocess.Popen(["wine", os.path.join(other_disc, "Veltrix.exe")],
                                        env=s.env, cwd=s.elsewhere, stdout=subprocess.DEVNULL,
                                        stderr=subprocess.DEVNULL))
        wait_for(lambda: "launchers 2" in s.probe("launchers"), "the other disc's window", 60)
        s.keep(s.grab("two-discs"), "two-discs")


def key(s, name):
    """Sends a key to the launcher: keys go to the window under the pointer, here the backdrop
    by the window's top right corner, where no button is."""
    s.move(s.origin[0] + s.layout.width - 3, s.origin[1] + 3)
    s.x("xdotool", "key", name)


def answer_warning_by_keys(s, keys):
    """Opens the Warning box with Enter on the focused BmpBtn5 and answers it with keys."""
    key(s, "Return")
    box = wait_for(lambda: s.find_window("^Warning$"), "BmpBtn5's Warning box")
    x, y, w, h = s.geometry(box)
    s.move(x + w // 2, y + 10)
    for name in keys:
        s.x("xdotool", "key", name)
    wait_for(lambda: not s.find_window("^Warning$"), f"the Warning box to close on {keys}")


def case_keyboard(case):
    """By keyboard alone: the first key shows the focus cue on the top button, Tab moves it down
    the column, Enter starts each button's program, the Warning box is answered by keys both
    ways, Home, End and Up move the focus, Enter on Exit ends the launcher with status 0."""
    with WineLauncher(case) as s:
        s.start()
        s.expect_client("first")
        key(s, "Escape")
        s.expect_cue("BmpBtn1")
        key(s, "Return")
        wait_for(lambda: s.started("BmpBtn1"), "BmpBtn1 to start its program")
        key(s, "Tab")
        s.expect_cue("BmpBtn5")
        answer_warning_by_keys(s, ["Escape"])
        answer_warning_by_keys(s, ["Tab", "space"])
        time.sleep(1)
        check(not s.started("BmpBtn5"), "Escape or Cancel in the Warning box started INSTALL.exe")
        answer_warning_by_keys(s, ["Return"])
        wait_for(lambda: s.started("BmpBtn5"), "OK in the Warning box to start INSTALL.exe")
        key(s, "Tab")
        s.expect_cue("BmpBtn2")
        key(s, "Return")
        wait_for(lambda: s.started("BmpBtn2"), "BmpBtn2 to start its program")
        for button in BUTTONS.values():
            if button.program:
                expect_starts(s, button.name, 1)
        key(s, "End")
        s.expect_cue("BmpBtn4")
        key(s, "Up")
        s.expect_cue("BmpBtn3")
        key(s, "Home")
        s.expect_cue("BmpBtn1")
        key(s, "End")
        key(s, "Return")
        check(s.wait_exit() == 0, f"Enter on Exit: the launcher ended with {s.launcher.returncode}")


def case_keypad(case):
    """With Num Lock off the keypad's arrows, Home and End move the focus as the main ones do."""
    with WineLauncher(case) as s:
        s.start()
        for name, then in KEYPAD_STEPS:
            key(s, name)
            s.expect_cue(then)


def case_browse_by_key(case):
    """Tab to Browse the CD and Enter opens the file browser on the disc folder."""
    with WineLauncher(case) as s:
        s.start()
        for _ in range(3):
            key(s, "Tab")
        s.expect_cue("BmpBtn3")
        key(s, "Return")
        wait_for(lambda: s.find_window("^VeltrixDisc$"), "a file browser on the disc folder")


def case_release_elsewhere(case):
    """A release starts only the button the press began on: pressed on Exit or on the backdrop
    and released on the driver's button, nothing starts and the launcher stays."""
    with WineLauncher(case) as s:
        s.start()
        ox, oy = s.origin
        for start in [s.at("BmpBtn4"), (ox + 400, oy + 100)]:
            s.move(*start)
            s.x("xdotool", "mousedown", "1")
            s.move_to("BmpBtn2", dy=LOW)
            s.expect_button("BmpBtn2", "moveon")
            s.x("xdotool", "mouseup", "1")
        click_and_expect_start(s, "BmpBtn1", 1)  # the releases have been handled by now
        time.sleep(1)
        check(s.launcher.poll() is None, "the launcher ended")
        check(not s.started("BmpBtn2"), "a release that began elsewhere started BmpBtn2's program")


def case_press_elsewhere(case):
    """A press whose release the window does not see starts nothing later, as with native
    buttons, which take the mouse on the press: pressed on the driver's button and released
    outside the window, then pressed on the bare root (which the launcher does not see), slid
    onto that button and released there, nothing starts."""
    with WineLauncher(case) as s:
        s.start()
        s.move_to("BmpBtn2", dy=LOW)
        s.x("xdotool", "mousedown", "1")
        s.expect_button("BmpBtn2", "press")
        s.move(5, 5)
        s.expect_button("BmpBtn2", "normal")
        s.x("xdotool", "mouseup", "1")
        s.x("xdotool", "mousedown", "1")
        s.move_to("BmpBtn2", dy=LOW)
        s.expect_button("BmpBtn2", "moveon")
        s.x("xdotool", "mouseup", "1")
        s.expect_button("BmpBtn2", "moveon")
        click_and_expect_start(s, "BmpBtn1", 1)  # the releases have been handled by now
        time.sleep(1)
        check(not s.started("BmpBtn2"), "a press the launcher did not see started BmpBtn2")
        click_and_expect_start(s, "BmpBtn2", 1)  # and a click on it still starts it


def press_off_window(s, button, cue=False):
    """Presses on a button, leaves the window with the button held and releases it outside;
    cue: the focus cue shows on it."""
    def expect(state):
        if cue:
            s.expect_cue(button, {button: state})
        else:
            s.expect_button(button, state)

    time.sleep(0.6)  # past the double click's time, so that this is a press of its own
    s.move_to(button, dy=LOW)
    s.x("xdotool", "mousedown", "1")
    expect("press")
    s.move(5, 5)
    s.x("xdotool", "mouseup", "1")
    expect("normal")


def case_release_off_window(case):
    """A press released outside the window lets its button go: Enter, and then MSAA's "Press"
    on it, start the driver's installer at once, once each."""
    with WineLauncher(case) as s:
        s.start()
        press_off_window(s, "BmpBtn2")
        key(s, "Return")
        wait_for(lambda: s.started("BmpBtn2"), "Enter to start the driver installer")
        time.sleep(1)
        expect_starts(s, "BmpBtn2", 1)
        press_off_window(s, "BmpBtn2", cue=True)
        print(s.probe("press", "Install GPS USB Driver").strip())
        wait_for(lambda: len(s.started("BmpBtn2")) == 2, "Press to start the driver installer")
        time.sleep(1)
        expect_starts(s, "BmpBtn2", 2)


def case_pointer_after_box(case):
    """The pointer moved onto the backdrop while the Warning box was open: once Escape closes
    the box, the CE button shows its normal picture, with no move of the pointer after it."""
    with WineLauncher(case) as s:
        s.start()
        s.click_on("BmpBtn5", dy=LOW)
        box = wait_for(lambda: s.find_window("^Warning$"), "BmpBtn5's Warning box")
        wait_for(lambda: s.viewable(box), "the box to show")
        s.move(s.origin[0] + 400, s.origin[1] + 100)  # the backdrop, beside the box
        time.sleep(0.5)
        s.x("xdotool", "key", "Escape")
        wait_for(lambda: not s.find_window("^Warning$"), "the Warning box to close on Escape")
        s.expect_client("after-box")
        check(not s.started("BmpBtn5"), "Escape started INSTALL.exe")


def case_press_once(case):
    """One press made with the mouse and a key together starts once, whichever lets go first. A
    key's press that loses its release (Alt came down before it, or the focus went to another
    window meanwhile) starts nothing and shows the button as the pointer says, and Space then
    presses it again."""
    with WineLauncher(case) as s:
        s.start()
        s.move_to("BmpBtn1", dy=LOW)  # keys go to the window under the pointer
        count = 0
        for steps in PRESSES_BY_MOUSE_AND_KEY:
            for step in steps:
                s.x("xdotool", *step.split())
            count += 1
            wait_for(lambda: len(s.started("BmpBtn1")) >= count, f"{steps} to start BmpBtn1")
            time.sleep(1)
            check(len(s.started("BmpBtn1")) == count,
                  f"{steps}: BmpBtn1 started {len(s.started('BmpBtn1'))} times, not {count}")

        elsewhere = s.other_window()
        for lost, steps in [("Alt", ["keydown Return", "keydown alt", "keyup Return",
                                     "keyup alt"]),
                            # The focus given to the launcher, not the pointer's (PointerRoot),
                            # whose loss Wine does not hear of.
                            ("focus", [f"windowfocus --sync {s.window}", "keydown Return",
                                       f"windowfocus --sync {elsewhere}",
                                       "keyup Return", f"windowfocus --sync {s.window}"])]:
            for step in steps:
                s.x("xdotool", *step.split())
            if lost == "focus":  # Wine takes the launcher back as the foreground on a click
                s.click(s.origin[0] + 400, s.origin[1] + 100)
                s.move_to("BmpBtn1", dy=LOW)
            s.expect_cue("BmpBtn1", {"BmpBtn1": "moveon"})
            time.sleep(1)
            check(len(s.started("BmpBtn1")) == count, f"{lost}: a lost release started BmpBtn1")
            s.x("xdotool", "key", "space")
            count += 1
            wait_for(lambda: len(s.started("BmpBtn1")) == count, f"{lost}: Space to start BmpBtn1")


def case_msaa(case):
    """An MSAA client finds the client area named by the caption, with the layout's buttons as
    simple push-button children in screen order: name, description, place on the screen,
    states and the action "Press"; hot-tracked and pressed follow the pointer and are announced
    as state events; "Press" on "Install GPS USB Driver" starts the driver installer; while the
    Warning box is open the buttons are unavailable and "Press" is refused."""
    with WineLauncher(case) as s:
        s.start()
        s.expect_client("first")
        check_msaa_tree(s)
        ox, oy = s.origin

        log = os.path.join(s.tmp, "events.log")
        with open(log, "w") as out:
            events = subprocess.Popen(["wine", s.probe_exe, "events", "30"], env=s.env,
                                      stdout=out, stderr=subprocess.DEVNULL)
        try:
            wait_for(lambda: "ready" in read(log), "the probe's event hook", 30)
            # On the first button, whose release starts its own installer, not the driver's.
            first = 1
            for step, states in [("move", "focusable,focused,hottracked"),
                                 ("mousedown", "focusable,focused,hottracked,pressed"),
                                 ("mouseup", "focusable,focused,hottracked"),
                                 ("away", "focusable,focused")]:
                if step == "move":
                    s.move_to("BmpBtn1", dy=LOW)
                elif step == "away":
                    s.move(5, 5)
                else:
                    s.x("xdotool", step, "1")
                event = f"event statechange child {first} states {states}"
                wait_for(lambda: event in read(log).splitlines(), f"{step}: {event}")
                check(f"states {states} " in s.probe("msaa").splitlines()[first],
                      f"{step}: the walk does not show {states}")
            # Tab moves the focus to the second child: its focus event, and both children's
            # state events.
            s.move(ox + 400, oy + 300)
            s.x("xdotool", "key", "Tab")
            for event in ["event focus child 2 states focusable,focused",
                          "event statechange child 1 states focusable",
                          "event statechange child 2 states focusable,focused"]:
                wait_for(lambda: event in read(log).splitlines(), event)
            focused = [line.split()[1] for line in s.probe("msaa").splitlines()
                       if "focused" in line]
            check(focused == ["2"], f"focused after Tab: children {focused}")
        finally:
            stop(events)
        print(read(log).strip())

        check(not s.started("BmpBtn2"), "the driver installer started before the press")
        print(s.probe("press", "Install GPS USB Driver").strip())
        wait_for(lambda: s.started("BmpBtn2"), "Press to start the driver installer")
        expect_starts(s, "BmpBtn2", 1)

        # While the Warning box is open the buttons are unavailable, and a press asked for then
        # is refused, not kept to run once the box is closed.
        before = len(s.started("BmpBtn1"))  # its release above started it
        s.click_on("BmpBtn5", dy=LOW)
        box = wait_for(lambda: s.find_window("^Warning$"), "BmpBtn5's Warning box")
        available = [line.split()[1] for line in s.probe("msaa").splitlines()[1:]
                     if "unavailable" not in line]
        check(not available, f"available while the box is open: children {available}")
        first = BUTTONS["BmpBtn1"].caption
        refused = s.x("wine", s.probe_exe, "press", first, check_rc=False).strip()
        print(refused)
        check(refused == "press child 1: hr 0x80004005", f"a press while the box is open: {refused}")
        x, y, w, h = s.geometry(box)
        s.move(x + w // 2, y + 10)
        s.x("xdotool", "key", "Escape")
        wait_for(lambda: not s.find_window("^Warning$"), "the Warning box to close")
        time.sleep(0.5)
        expect_starts(s, "BmpBtn1", before)
        check("unavailable" not in s.probe("msaa"), "unavailable after the box")


def check_msaa_tree(s):
    """The client area as an MSAA client walks it, before any input: named by the caption, with
    the layout's buttons as its children in screen order, each named by its caption, or its hint
    where it has none."""
    walk = s.probe("msaa")
    print(walk)
    client, *children = walk.splitlines()
    layout = s.layout
    check(client == f'client name "{layout.caption}" role 10 children {len(layout.buttons)}',
          f"the client area: {client}")
    ox, oy = s.origin
    # The first child has the keyboard's focus from the start, as a native button does.
    for number, (line, name) in enumerate(zip(children, layout.on_screen), 1):
        b = layout.buttons[name]
        states = "focusable,focused" if number == 1 else "focusable"
        expected = (f'child {number} simple 1 name "{b.spoken}" description "{b.hint}" '
                    f'role 43 states {states} location {ox + b.x} {oy + b.y} {b.rect[2]} '
                    f'{b.rect[3]} action "Press" hit {number}')
        check(line == expected, f"child {number}:\n  {line}\nnot\n  {expected}")
    check(len(children) == len(layout.buttons), f"{len(children)} children")


# The versions Wine can pose as that the launcher meets, with the kernel's version of each (its
# build number differs between Wine's releases).
WINDOWS_VERSIONS = {"winxp": "5.1", "win7": "6.1", "win10": "10.0"}


def on_windows_version(case, version, more=lambda s: None):
    """With the prefix posing as that Windows: the first frame, a start, the Warning box
    (cancelled: nothing starts) and Exit with status 0; more(s) after the first frame."""
    with WineLauncher(case, version=version) as s:
        reported = s.probe("version").strip()
        print(f"{version}: {reported}")
        check(reported.startswith(f"version {WINDOWS_VERSIONS[version]}."),
              f"{version}: the prefix poses as {reported}")
        s.start()
        s.expect_client("first")
        more(s)
        click_and_expect_start(s, "BmpBtn1", 1)
        expect_starts(s, "BmpBtn1", 1)
        answer_warning(s, "Escape")
        time.sleep(1)
        check(not s.started("BmpBtn5"), "Escape in the Warning box started INSTALL.exe")
        s.click_on("BmpBtn4", dy=LOW)
        check(s.wait_exit() == 0, f"Exit: the launcher ended with status {s.launcher.returncode}")


def case_winxp(case):
    """Under Windows XP (SP3, as Wine poses), with the MSAA tree as a screen reader sees it."""
    on_windows_version(case, "winxp", more=check_msaa_tree)


def case_win7(case):
    """Under Windows 7."""
    on_windows_version(case, "win7")


def case_win10(case):
    """Under Windows 10."""
    on_windows_version(case, "win10")


def read(path):
    with open(path) as f:
        return f.read().replace("\r", "")


def case_pe(case):
    """One static 32-bit GUI program that needs only the system's own DLLs, with its icon,
    version and manifest built in."""
    exe = case.options.veltrix
    description = run("file", "-b", exe)
    print(description.strip())
    check(description.startswith("PE32 executable (GUI) Intel 80386"), "not a 32-bit GUI program")
    headers = run(case.options.objdump, "-p", exe)
    dlls = re.findall(r"DLL Name: *(\S+)", headers)
    print(" ".join(dlls))
    system = re.compile(r"(kernel32|user32|gdi32|shell32|ole32|oleaut32|oleacc|advapi32|comctl32"
                        r"|msvcrt|api-ms-win-[a-z0-9-]+)\.dll", re.IGNORECASE)
    unexpected = [dll for dll in dlls if not system.fullmatch(dll)]
    check(not unexpected, f"imports DLLs that are not the system's: {unexpected}")
    # The resource directory's first two levels, types then names, by indentation.
    resources, kind = set(), None
    entries = re.findall(r"^[0-9a-f]+( +)Entry: ID: (0x[0-9a-f]+)", headers, re.MULTILINE)
    for indent, number in entries:
        if len(indent) == 3:
            kind = int(number, 16)
        elif len(indent) == 5:
            resources.add((kind, int(number, 16)))
    print("resources (type, name):", sorted(resources))
    # Icon (3), icon group (14) 1, version (16) 1, manifest (24) 1.
    for expected in [(3, 1), (14, 1), (16, 1), (24, 1)]:
        check(expected in resources, f"no resource of type and name {expected}")
    print(f"size: {os.path.getsize(exe)} bytes")
    check_icon(exe, case.tmp)
    check_manifest(run("wrestool", "-x", "--raw", "-t", "24", "-n", "1", exe))


def check_icon(exe, tmp):
    """The main icon holds each size the shell shows in 32 bits with alpha (16 to 48 at every
    scale, 64, 256), and 16 and 32 in 16 colours for XP's 16-colour views."""
    icon = os.path.join(tmp, "main.ico")
    run("wrestool", "-x", "-t", "14", "-n", "1", "-o", icon, exe)
    listing = run("icotool", "-l", icon)
    print(listing.strip())
    found = sorted((int(w), int(bits)) for w, bits in
                   re.findall(r"--width=(\d+) --height=\d+ --bit-depth=(\d+)", listing))
    expected = sorted([(n, 32) for n in (16, 20, 24, 32, 40, 48, 64, 256)] + [(16, 4), (32, 4)])
    check(found == expected, f"the icon holds {found}, not {expected}")


# The Windows versions the manifest declares, in its compatibility section.
SUPPORTED_OS = {
    "{e2011457-1546-43c5-a5fe-008deee3d3f0}": "Vista",
    "{35138b9a-5d96-4fbd-8e2d-a2440225f93a}": "7",
    "{4a2f28e3-53b9-4441-ba9c-d69d4a4a6e38}": "8",
    "{1f676c76-80e1-4239-95bb-83d0f6d0da78}": "8.1",
    "{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}": "10 and 11",
}


def check_manifest(text):
    """The manifest declares every Windows from Vista to 11, and asks to run as the user, for
    common controls 6 and for per-monitor DPI v2 with its fallbacks."""
    root = ElementTree.fromstring(text)
    local = lambda element: element.tag.split("}")[-1]
    found = {local(e): e for e in root.iter()}
    ids = [e.get("Id") for e in root.iter() if local(e) == "supportedOS"]
    print("supportedOS:", ", ".join(SUPPORTED_OS.get(i, i) for i in ids))
    check(sorted(ids) == sorted(SUPPORTED_OS), f"supportedOS {ids}, not {list(SUPPORTED_OS)}")
    check(found["requestedExecutionLevel"].get("level") == "asInvoker", "not asInvoker")
    controls = [e for e in root.iter() if local(e) == "assemblyIdentity"
                and e.get("name") == "Microsoft.Windows.Common-Controls"]
    check(controls and controls[0].get("version") == "6.0.0.0", "no common controls 6")
    check(found["dpiAware"].text == "true/pm", f"dpiAware {found['dpiAware'].text}")
    check(found["dpiAwareness"].text == "PerMonitorV2, PerMonitor",
          f"dpiAwareness {found['dpiAwareness'].text}")


XP_IMPORTS = os.path.join(os.path.dirname(os.path.abspath(__file__)), "wine", "xp-sp3-imports.txt")


def case_xp_imports(case):
    """Windows XP SP3 loads the program: it imports no function that XP SP3's DLLs lack (the
    committed list of those it may import says which they have), and its PE header asks for
    no later subsystem than XP's, 5.01."""
    headers = run(case.options.objdump, "-p", case.options.veltrix)
    allowed, dll = {}, None
    with open(XP_IMPORTS) as f:
        for line in f:
            line = line.split("#")[0].strip()
            if line.startswith("["):
                dll = line.strip("[]").lower()
            elif line:
                allowed.setdefault(dll, set()).update(line.split())
    imports = imported_functions(headers)
    for dll, functions in imports.items():
        print(f"{dll}: {len(functions)} functions")
    lacking = [f"{dll}!{function}" for dll, functions in imports.items() for function in functions
               if function not in allowed.get(dll.lower(), ())]
    check(not lacking, f"imports functions that are not on {os.path.basename(XP_IMPORTS)}, the "
                       f"list of those XP SP3 has: {' '.join(lacking)}")
    version = tuple(int(re.search(rf"^{field}\s+(\d+)", headers, re.MULTILINE).group(1))
                    for field in ("MajorSubsystemVersion", "MinorSubsystemVersion"))
    print(f"subsystem version {version[0]}.{version[1]:02d}")
    check(version in [(4, 0), (5, 1)], f"the subsystem version {version} is not 4.0 or 5.01")


def imported_functions(headers):
    """The import table that objdump -p shows: {DLL: [function, ...]}; a function imported by
    ordinal only is named #ORDINAL."""
    imports, dll = {}, None
    for line in headers.splitlines():
        if line.startswith("\tDLL Name: "):
            dll = line.split(":", 1)[1].strip()
            imports[dll] = []
        elif dll and re.match(r"\t[0-9a-f]+\t", line):
            fields = line.split()
            imports[dll].append(fields[2] if len(fields) > 2 else f"#{fields[1]}")
        elif not line.strip() or line.startswith("\tvma:"):
            continue
        else:
            dll = None
    return imports


# Cases' shared steps ---------------------------------------------------------------------

def click_and_expect_start(s, button, count):
    """Clicks a button and waits for its program to have been started count times in all."""
    s.click_on(button, dy=LOW)
    wait_for(lambda: len(s.started(button)) >= count, f"{button} to start its program")


def expect_starts(s, button, count):
    """The button's program started count times, each in the disc's root without arguments."""
    check(s.started(button) == [s.disc_win] * count,
          f"{button}'s program started {s.started(button)}, not {count} times in {s.disc_win}")


def close_error_box(s, name):
    """Waits for the system's error box over the launcher, keeps a grab and closes it with
    Enter."""
    box = wait_for(lambda: s.find_window("^Error$"), "the system's error box")
    wait_for(lambda: s.viewable(box), "the error box to show")
    x, y, w, h = s.geometry(box)
    s.keep(s.grab(name), name)
    lx, ly = s.origin
    check(lx <= x and x + w <= lx + WIDTH and ly <= y and y + h <= ly + HEIGHT,
          f"the error box at {(x, y, w, h)} is not over the launcher")
    s.move(x + w // 2, y + 10)  # keys go to the window under the pointer
    s.x("xdotool", "key", "Return")
    wait_for(lambda: not s.find_window("^Error$"), "the error box to close")


def answer_warning(s, key):
    """Opens the Warning box by releasing BmpBtn5 and answers it with a key."""
    s.click_on("BmpBtn5", dy=LOW)
    box = wait_for(lambda: s.find_window("^Warning$"), "BmpBtn5's Warning box")
    x, y, w, h = s.geometry(box)
    s.keep(s.grab("warning", (x, y, w, h)), "warning")
    # Keys go to the window under the pointer.
    s.move(x + w // 2, y + 10)
    s.x("xdotool", "key", key)
    wait_for(lambda: not s.find_window("^Warning$"), f"the Warning box to close on {key}")


ATLAS = os.path.join(ROOT, "tests", "layouts", "atlas", "Main.dfm")


def case_author(case):
    """An author's layout from the pack beside Veltrix.exe: its window as its pictures compose
    it, its buttons to an MSAA client in screen order (the caption-less one by its hint), the
    keyboard from the top left along the rows, its program started by Enter, and the maps'
    confirmation refused by Escape and accepted by a click on OK."""
    layout = load(ATLAS)
    with WineLauncher(case, layout=layout) as s:
        s.start()
        s.expect_client("first")
        check_msaa_tree(s)
        key(s, "Escape")
        for place, button in enumerate(layout.tab_order):
            if place:
                key(s, "Tab")
            s.expect_cue(button)
        key(s, "Home")
        s.expect_cue("Setup")
        key(s, "Return")
        wait_for(lambda: s.started("Setup"), "Setup to start its program")
        for answer in ["Escape", "click OK"]:
            s.click_on("Maps")
            box = wait_for(lambda: s.find_window("^Maps$"), "the maps' confirmation", 20)
            wait_for(lambda: s.viewable(box), "the box to show")
            x, y, w, h = s.geometry(box)
            if answer == "Escape":
                s.move(x + w // 2, y + 10)
                s.x("xdotool", "key", "Escape")
            else:
                # The system's box: OK left of Cancel, centred in its bottom row.
                s.click(x + w // 2 - 45, y + h - 22)
            wait_for(lambda: not s.find_window("^Maps$"), f"the box to close on {answer}")
            if answer == "Escape":
                time.sleep(1)
                check(not s.started("Maps"), "Escape in the confirmation started maps.exe")
        wait_for(lambda: s.started("Maps"), "OK in the confirmation to start maps.exe")
        s.click_on("Leave")
        status = s.wait_exit(20)
        check(status == 0, f"exit status {status}")


if __name__ == "__main__":
    main(__doc__, globals(), [("--veltrix", "Veltrix.exe"), ("--stub", "the stand-in installer"),
                              ("--probe", "the probe"), ("--pictures", "the pictures' folder"),
                              ("--prefix", "the Wine prefix the cases copy"),
                              ("--objdump", "objdump for PE files")])

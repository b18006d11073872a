#!/usr/bin/env python3
"""End-to-end cases of the Linux program in a real X11 window.

    test_x11.py CASE --veltrix PROGRAM --pictures DIR [--artifacts DIR]

Each case starts its own Xvfb, openbox where it needs a window manager, and a copy of the
program in a temporary disc folder with stand-ins for the programs it starts, drives it with
xdotool and compares screen grabs with the pictures.
"""

import json
import os
import re
import subprocess
import time

from harness.buttons import BUTTONS, HEIGHT, ON_SCREEN, SIZE, WIDTH
from harness.display import check, stop, wait_for
from harness.runner import main
from harness.x11 import X11Launcher, read

SIGCHLD_BIT = 1 << 16


def case_pictures(case):
    """The first frame equals the pictures at their places, over either way of copying pixels;
    the window is centred, titled, fixed in size and carries the icon; arguments are ignored."""
    for label, server_args in [("MIT-SHM", ()), ("XPutImage", ("-extension", "MIT-SHM"))]:
        with X11Launcher(case, server_args=server_args) as s:
            s.start("--unknown", "C:\\x")
            s.expect_client("first-" + label, hidden=s.tooltips)
            check(s.geometry(s.window)[:2] == ((1024 - WIDTH) // 2, (768 - HEIGHT) // 2),
                  f"{label}: client area not centred: {s.geometry(s.window)}")
            props = s.x("xprop", "-id", s.window)
            for expected in ['WM_NAME(STRING) = "Veltrix"', '_NET_WM_NAME(UTF8_STRING) = "Veltrix"',
                             'WM_CLASS(STRING) = "veltrix", "Veltrix"', "Icon (32 x 32)",
                             "minimum size: 641 by 481", "maximum size: 641 by 481",
                             "WM_DELETE_WINDOW"]:
                check(expected in props, f"{label}: window property missing: {expected}")
            check(s.presents()[0] == (0, 0, WIDTH, HEIGHT), "the first present is not the frame")


def case_pointer(case):
    """Hover, press and release show the right pictures, each by copying just that button;
    right and middle buttons change nothing; a release outside the window starts nothing."""
    with X11Launcher(case) as s:
        s.start()
        first = len(s.presents())
        for button in ["BmpBtn1", "BmpBtn5", "BmpBtn4"]:
            # The pointer low on the button, so its hint opens below it.
            s.move_to(button, dy=55)
            s.expect_client(button + "-hover", {button: "moveon"}, s.tooltips)
        button = "BmpBtn2"
        s.move_to(button, dy=55)
        s.x("xdotool", "mousedown", "1")
        s.expect_client("press", {button: "press"}, s.tooltips)
        s.x("xdotool", "mouseup", "1")
        s.expect_client("release", {button: "moveon"}, s.tooltips)
        wait_for(lambda: len(s.started()) == 1, "the driver installer")

        s.click_on("BmpBtn3", dy=55, mouse=3)
        s.click_on("BmpBtn3", dy=55, mouse=2)
        s.expect_client("right-middle", {"BmpBtn3": "moveon"}, s.tooltips)

        # A second press soon after the first is a double click: no pressed picture, and each
        # of the two releases starts the program.
        s.x("xdotool", "click", "1", "mousedown", "1")
        time.sleep(0.3)
        check(s.client_shows("double-click", {"BmpBtn3": "moveon"}, s.tooltips),
              "double click shows press")
        s.x("xdotool", "mouseup", "1")
        wait_for(lambda: len(s.started()) == 3, "the file browser twice")

        # Press on a button, leave the window with the button held, release outside.
        s.move_to("BmpBtn1", dy=55)
        s.x("xdotool", "mousedown", "1")
        s.move(5, 5)
        s.x("xdotool", "mouseup", "1")
        s.move(s.origin[0] + 600, s.origin[1] + 100)
        s.expect_client("away", {}, s.tooltips)
        time.sleep(0.3)
        check(len(s.started()) == 3, f"right, middle or outside release started: {s.started()}")

        later = s.presents()[first:]
        rects = {b.rect for b in BUTTONS.values()}
        check(all(p != (0, 0, WIDTH, HEIGHT) for p in later), f"a full-frame copy: {later}")
        check({p for p in later if p[2:] == SIZE} <= rects, f"odd presents: {later}")
        check(len([p for p in later if p in rects]) >= 7, f"too few button presents: {later}")


def case_hint(case):
    """A tooltip opens on a resting pointer, 20 px below it, pale yellow, and stays on the
    screen; it goes when the pointer moves to another control."""
    for screen, button, other in [("1024x768x24", "BmpBtn1", "BmpBtn5"),
                                  ("700x520x24", "BmpBtn4", "BmpBtn3")]:
        with X11Launcher(case, screen=screen) as s:
            s.start()
            px, py = s.at(button, dy=50)
            s.move(px, py)
            hint = wait_for(s.tooltips, "a tooltip", 5)[0]
            x, y, w, h = hint
            sw, sh = s.screen_size
            check(x == px and 0 <= y and y + h <= sh and x + w <= sw,
                  f"{screen}: tooltip at {hint}, pointer at {(px, py)}")
            if y + h < sh:
                check(y == py + 20, f"{screen}: tooltip not 20 px below the pointer: {hint}")
            else:
                check(y < py + 20, f"{screen}: tooltip not moved onto the screen: {hint}")
            s.keep(s.grab("hint-" + screen), "hint-" + screen)
            pixels = s.pixels(hint)
            edge = [c for (i, j), c in pixels.items() if i in (0, w - 1) or j in (0, h - 1)]
            inside = [c for (i, j), c in pixels.items() if 0 < i < w - 1 and 0 < j < h - 1]
            check(set(edge) == {(0, 0, 0)}, f"{screen}: tooltip border not black")
            check(inside.count(s.info_background) > len(inside) // 2,
                  f"{screen}: tooltip not pale yellow")
            check(any(max(c) < 100 for c in inside), f"{screen}: tooltip has no dark text")
            s.move_to(other, dy=50)
            wait_for(lambda: not s.tooltips() or s.tooltips()[0] != hint, "the tooltip to go", 5)


def case_start(case):
    """BmpBtn1, BmpBtn2 and BmpBtn3 start their programs from the disc folder, again on every
    release, with default signals, and leave no zombie behind."""
    with X11Launcher(case) as s:
        s.start()
        expected = []
        for _ in range(3):
            for button, line in [("BmpBtn1", "Tovarin-Nav.exe cwd="),
                                 ("BmpBtn2", "installDriver.exe cwd="),
                                 ("BmpBtn3", "xdg-open [./] cwd=")]:
                s.click_on(button)
                expected.append(line + s.disc)
                wait_for(lambda: len(s.started()) == len(expected), button + " to start")
        s.click_on("BmpBtn1")
        s.x("xdotool", "click", "--repeat", "2", "--delay", "80", "1")
        expected += ["Tovarin-Nav.exe cwd=" + s.disc] * 3
        wait_for(lambda: len(s.started()) == len(expected), "the double click's two starts")
        lines = s.started()
        for line, prefix in zip(lines, expected):
            check(line.startswith(prefix + " "), f"started {line!r}, expected {prefix!r}")
            signals = re.search(r"ign=(\w+) blk=(\w+)", line).groups()
            ignored, blocked = (int(v, 16) for v in signals)
            check(not ignored & SIGCHLD_BIT and blocked == 0, f"signals not reset: {line}")
        time.sleep(0.5)
        zombies = [p for p in os.listdir("/proc")
                   if p.isdigit() and is_zombie_child(p, s.launcher.pid)]
        check(not zombies, f"zombie children left: {zombies}")


def is_zombie_child(pid, parent):
    try:
        with open(f"/proc/{pid}/stat") as f:
            fields = f.read().rsplit(")", 1)[1].split()
    except OSError:
        return False
    return fields[0] == "Z" and int(fields[1]) == parent


def case_warning(case):
    """BmpBtn5 asks first in a modal dialog: Cancel, Escape and closing it start nothing, OK and
    Enter start the CE installer; the launcher's buttons do not act while it is open."""
    with X11Launcher(case, wm=True) as s:
        s.start()
        installer = "INSTALL.exe cwd=" + s.disc
        for answer, starts in [("Escape", False), ("click Cancel", False), ("close", False),
                               ("Return", True), ("click OK", True)]:
            before = len(s.started())
            s.click_on("BmpBtn5")
            dialog = wait_for(lambda: s.find_window("^Warning$"), "the Warning box")
            if answer == "Escape":
                props = s.x("xprop", "-id", dialog)
                for expected in ["_NET_WM_WINDOW_TYPE_DIALOG", "_NET_WM_STATE_MODAL",
                                 f"WM_TRANSIENT_FOR(WINDOW): window id # {int(s.window):#x}"]:
                    check(expected in props, f"dialog property missing: {expected}")
                s.keep(s.grab("warning"), "warning")
                s.click_on("BmpBtn1")  # the launcher must not act
                time.sleep(0.5)
                check(len(s.started()) == before, "a launcher button acted under the box")
                check(s.find_window("^Warning$"), "the box went away on a launcher click")
            wait_for(lambda: s.viewable(dialog), "the box to show")
            if answer in ("Escape", "Return"):
                # The box takes the focus by itself; the key goes to the focus.
                wait_for(lambda: s.x("xdotool", "getwindowfocus").strip() == dialog, "focus", 5)
                s.x("xdotool", "key", answer)
            elif answer == "close":
                s.x("wmctrl", "-i", "-c", dialog)
            else:
                x, y, w, h = s.geometry(dialog)
                # OK and Cancel, 75 x 23 each, 8 apart, at the right of the bottom bar.
                s.click(x + w - 12 - 75 // 2 - (83 if answer == "click OK" else 0),
                        y + h - 12 - 23 // 2)
            wait_for(lambda: not s.find_window("^Warning$"), f"the box to close on {answer}")
            if starts:
                wait_for(lambda: len(s.started()) == before + 1, f"the installer on {answer}")
                check(s.started()[-1].startswith(installer + " "), f"started {s.started()[-1]}")
            else:
                time.sleep(0.5)
                check(len(s.started()) == before, f"{answer} started {s.started()[before:]}")


def case_close(case):
    """Exit and the window manager's close end the program with status 0; the window manager
    offers minimise and close, but neither maximise nor resize."""
    for how in ["Exit button", "window manager"]:
        with X11Launcher(case, wm=True) as s:
            s.start()
            actions = wait_for(lambda: s.x("xprop", "-id", s.window, "_NET_WM_ALLOWED_ACTIONS")
                               .partition("=")[2], "allowed actions", 5)
            check("_NET_WM_ACTION_CLOSE" in actions and "_NET_WM_ACTION_MINIMIZE" in actions,
                  f"close or minimise not offered: {actions}")
            check("MAXIMIZE" not in actions and "_NET_WM_ACTION_RESIZE" not in actions,
                  f"maximise or resize offered: {actions}")
            if how == "Exit button":
                s.click_on("BmpBtn4")
            else:
                s.x("wmctrl", "-i", "-c", s.window)
            status = s.wait_exit()
            check(status == 0, f"{how}: exit status {status}")
            check(not s.started(), f"{how}: started {s.started()}")


def case_atspi(case):
    """A screen reader finds the launcher on the accessibility bus: a frame named by the caption
    at the window's place, holding the five buttons in screen order as push buttons with their
    lettering, hint, place and the action "click"; a press is announced as state events; "click"
    on "Browse the CD" asks the file browser for the disc folder; the bus is served while the
    Warning box is open; "click" on "Exit" ends the launcher with status 0."""
    with X11Launcher(case, wm=True) as s:
        s.start_accessibility_bus()
        s.start()
        tree = s.accessible_tree()
        for entry in tree:
            print(json.dumps(entry))
        app, frame, *buttons = tree
        check((app["name"], app["role"], app["children"]) == ("veltrix", "application", 1),
              f"the application: {app}")
        check((frame["name"], frame["role"], frame["children"]) == ("Veltrix", "frame", 5),
              f"the frame: {frame}")
        check(tuple(frame["extents"]) == s.geometry(s.window),
              f"the frame at {frame['extents']}, the window at {s.geometry(s.window)}")
        ox, oy = s.origin
        check(len(buttons) == 5, f"{len(buttons)} buttons")
        for entry, name in zip(buttons, ON_SCREEN):
            b = BUTTONS[name]
            expected = {"depth": 2, "name": b.caption, "description": b.hint,
                        "role": "push button", "children": 0,
                        "states": ["enabled", "focusable", "sensitive", "showing", "visible"],
                        "extents": [ox + b.x, oy + b.y, *SIZE], "actions": ["click"]}
            check(entry == expected, f"{name}:\n  {entry}\nnot\n  {expected}")

        log = os.path.join(s.tmp, "events.log")
        events = s.atspi_events(log, 60)
        # Pressed, then left with the button held and released outside: announced, nothing runs.
        s.move_to("BmpBtn1")
        s.x("xdotool", "mousedown", "1")
        announced = "object:state-changed:pressed 'Install Tovarin Navigator' {}"
        wait_for(lambda: announced.format(1) in read(log).splitlines(), "the press announced")
        s.move(5, 5)
        s.x("xdotool", "mouseup", "1")
        wait_for(lambda: announced.format(0) in read(log).splitlines(), "the release announced")

        # Once the keyboard moves the focus, Tab announces it; until then no button takes it.
        s.x("xdotool", "windowactivate", "--sync", s.window, "key", "Tab")
        check("active" in s.accessible_tree()[1]["states"], "the focused frame is not active")
        time.sleep(0.5)
        focused = [e["name"] for e in s.accessible_tree()[2:] if "focused" in e["states"]]
        if focused:
            wait_for(lambda: f"object:state-changed:focused {focused[0]!r} 1" in
                     read(log).splitlines(), f"the focus on {focused[0]} announced")
        else:
            print("no button takes the focus yet: the focus event is not checked")

        check(not s.started(), f"started before the click: {s.started()}")
        print(s.atspi("click", "Browse the CD").strip())
        wait_for(lambda: s.started(), "the file browser")
        check(s.started()[0].startswith(f"xdg-open [./] cwd={s.disc} "),
              f"the file browser was asked: {s.started()}")
        pressed = "object:state-changed:pressed 'Browse the CD' {}"
        wait_for(lambda: pressed.format(0) in read(log).splitlines(), "the click's release")
        time.sleep(0.3)
        check(len(s.started()) == 1, f"more than the file browser started: {s.started()}")

        # The bus is still served while the Warning box is open; when it closes, the launcher's
        # window is active again, and says so.
        s.click_on("BmpBtn5")
        dialog = wait_for(lambda: s.find_window("^Warning$"), "the Warning box")
        check(len(s.accessible_tree()) == 7, "the tree cannot be read while the box is open")
        wait_for(lambda: s.x("xdotool", "getwindowfocus").strip() == dialog, "focus", 5)
        s.x("xdotool", "key", "Escape")
        wait_for(lambda: not s.find_window("^Warning$"), "the box to close")
        wait_for(lambda: any(line.startswith("window:activate 'Veltrix'")
                             for line in read(log).splitlines()), "the window's activation")
        stop(events)
        print(read(log).strip())

        print(s.atspi("click", "Exit").strip())
        status = s.wait_exit()
        check(status == 0, f"Exit through the bus: exit status {status}")


def case_no_display(case):
    """Without a display the program says which one it tried and exits with status 1."""
    env = {k: v for k, v in os.environ.items() if k != "DISPLAY"}
    for display, message in [(None, "veltrix: cannot open display (no DISPLAY set)"),
                             (":4093", "veltrix: cannot open display ':4093'")]:
        if display:
            env["DISPLAY"] = display
        result = subprocess.run([case.options.veltrix], env=env, capture_output=True, text=True,
                                timeout=30)
        check(result.returncode == 1, f"DISPLAY={display}: exit status {result.returncode}")
        check(message in result.stderr, f"DISPLAY={display}: said {result.stderr!r}")


if __name__ == "__main__":
    main(__doc__, globals(), [("--veltrix", "the program"), ("--pictures", "the pictures' folder")])

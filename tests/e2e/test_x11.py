#!/usr/bin/env python3
"""End-to-end cases of the Linux program in a real X11 window.

    test_x11.py CASE --veltrix PROGRAM --pictures DIR --desktop-probe PROBE [--artifacts DIR]

Each case starts its own Xvfb, openbox where it needs a window manager, and a copy of the
program in a temporary disc folder with stand-ins for the programs it starts, drives it with
xdotool and compares screen grabs with the pictures.
"""

from collections import Counter
import json
import os
import re
import shutil
import socket
import subprocess
import time

from harness.buttons import (BUTTONS, HEIGHT, KEYPAD_STEPS, ON_SCREEN, ROOT, load,
                             PRESSES_BY_MOUSE_AND_KEY, WIDTH, device_rect)
from harness.display import (POINTER_BOX, POINTER_REACH, Failure, check, differing_pixels, run,
                             stop, wait_for)
from harness.runner import main
from harness.storm import Storm, check_starts, seed, weather
from harness.x11 import X11Launcher, read

SIGCHLD_BIT = 1 << 16


ICON_SIZES = (16, 20, 24, 32, 40, 48, 64, 256)


def wait_for_icon(s, label):
    """Waits for _NET_WM_ICON to hold the whole icon (each size's width, height and pixels): it
    comes after the first frame, in pieces."""
    whole = sum(2 + n * n for n in ICON_SIZES)

    def values():
        out = s.x("xprop", "-len", "1000000", "-id", s.window, "-f", "_NET_WM_ICON", "32c",
                  "_NET_WM_ICON")
        _, equals, rest = out.partition("=")
        return len(rest.split(",")) if equals else 0

    wait_for(lambda: values() == whole, f"{label}: the whole icon", 5)


def case_pictures(case):
    """The first frame equals the pictures at their places, over either way of copying pixels;
    the window is centred, titled, fixed in size and carries the icon; arguments are ignored."""
    for label, server_args in [("MIT-SHM", ()), ("XPutImage", ("-extension", "MIT-SHM"))]:
        with X11Launcher(case, server_args=server_args) as s:
            s.start("--unknown", "C:\\x")
            s.expect_client("first-" + label, hidden=s.tooltips)
            check(s.geometry(s.window)[:2] == ((1024 - WIDTH) // 2, (768 - HEIGHT) // 2),
                  f"{label}: client area not centred: {s.geometry(s.window)}")
            # -len: the icon's 256-pixel image is beyond what xprop reads by default.
            wait_for_icon(s, label)
            props = s.x("xprop", "-len", "1000000", "-id", s.window)
            for expected in ['WM_NAME(STRING) = "Veltrix"', '_NET_WM_NAME(UTF8_STRING) = "Veltrix"',
                             'WM_CLASS(STRING) = "veltrix", "Veltrix"',
                             "minimum size: 641 by 481", "maximum size: 641 by 481",
                             "WM_DELETE_WINDOW",
                             # the icon at each size the file has, as Windows shows it
                             *(f"Icon ({n} x {n})" for n in ICON_SIZES)]:
                check(expected in props, f"{label}: window property missing: {expected}")
            check(s.presents()[0] == (0, 0, WIDTH, HEIGHT), "the first present is not the frame")


def _server_time(s):
    return int(s.x(s.case.options.desktop_probe, "time"))


def _listen_for_startup(s):
    """Starts a listener for the startup notification's messages; returns a function that gives
    those heard so far."""
    heard = os.path.join(s.tmp, "startup-messages")
    with open(heard, "w") as out:
        s.procs.append(subprocess.Popen([s.case.options.desktop_probe, "listen"], env=s.env,
                                        stdout=out, stderr=subprocess.DEVNULL))
    wait_for(lambda: read(heard).startswith("ready\n"), "the startup listener")
    return lambda: read(heard).splitlines()[1:]


def _startup_ids_removed(messages):
    """The ids of the "remove" messages, their values read as the protocol quotes them."""
    ids = []
    for message in messages:
        m = re.fullmatch(r'remove: ID="((?:[^"\\]|\\.)*)"', message)
        if m:
            ids.append(re.sub(r"\\(.)", r"\1", m.group(1)))
    return ids


# Records what the started program inherited of the launcher's start.
STARTUP_ID_STUB = """#!/bin/sh
echo "started with DESKTOP_STARTUP_ID=${DESKTOP_STARTUP_ID-(unset)}" >>"$VELTRIX_E2E_LOG"
"""


def case_desktop_start(case):
    """Started by a desktop with a startup id, the window names its process and machine, carries
    the id and the time of the user's action the id holds, and the desktop hears that the start
    is complete once the window shows; a program it starts inherits no id. A ping is answered,
    with a box open too, and the box names the process and answers its own; each press is the
    window's latest user time."""
    with X11Launcher(case, wm=True) as s:
        installer = os.path.join(s.disc, "Tovarin Navigator", "Tovarin-Nav.exe")
        with open(installer, "w") as f:
            f.write(STARTUP_ID_STUB)
        heard = _listen_for_startup(s)
        launched = _server_time(s)
        # Spaces, quotes and a backslash, which the message must quote.
        startup_id = f'e2e "disc" 7\\x_TIME{launched}'
        s.env["DESKTOP_STARTUP_ID"] = startup_id
        s.start()
        props = s.x("xprop", "-id", s.window)
        for expected in [f"_NET_WM_PID(CARDINAL) = {s.launcher.pid}",
                         f'WM_CLIENT_MACHINE(STRING) = "{socket.gethostname()}"',
                         "_NET_STARTUP_ID(UTF8_STRING) = " + json.dumps(startup_id),
                         f"_NET_WM_USER_TIME(CARDINAL) = {launched}",
                         "WM_PROTOCOLS(ATOM): protocols  WM_DELETE_WINDOW, _NET_WM_PING"]:
            check(expected in props, f"window property missing: {expected}\n{props}")
        wait_for(lambda: _startup_ids_removed(heard()) == [startup_id],
                 "the start's end, told to the desktop", 5)
        check(heard() and len(heard()) == 1, f"startup messages: {heard()}")

        check(s.x(case.options.desktop_probe, "ping", s.window).strip() == "pong", "no pong")
        before = _server_time(s)
        s.click_on("BmpBtn1")
        wait_for(lambda: s.started(), "the installer")
        check(s.started() == ["started with DESKTOP_STARTUP_ID=(unset)"],
              f"the started program inherited the start: {s.started()}")
        user_time = int(re.search(r"_NET_WM_USER_TIME\(CARDINAL\) = (\d+)",
                                  s.x("xprop", "-id", s.window, "_NET_WM_USER_TIME")).group(1))
        check(before <= user_time <= _server_time(s),
              f"user time {user_time} is not the click's (after {before})")

        s.click_on("BmpBtn5")
        dialog = wait_for(lambda: s.find_window("^Warning$"), "the Warning box")
        check(s.x(case.options.desktop_probe, "ping", s.window).strip() == "pong",
              "no pong while the box is open")
        # The box names the launcher's process and machine, and answers a ping of its own.
        box_props = s.x("xprop", "-id", dialog)
        for expected in [f"_NET_WM_PID(CARDINAL) = {s.launcher.pid}",
                         f'WM_CLIENT_MACHINE(STRING) = "{socket.gethostname()}"',
                         "WM_PROTOCOLS(ATOM): protocols  WM_DELETE_WINDOW, _NET_WM_PING"]:
            check(expected in box_props, f"box property missing: {expected}\n{box_props}")
        check(s.x(case.options.desktop_probe, "ping", dialog).strip() == "pong",
              "the box gave no pong")
        s.x("xdotool", "windowactivate", "--sync", dialog, "key", "Escape")
        wait_for(lambda: not s.find_window("^Warning$"), "the box to close")


def _hint_height(s, button):
    """The outer height of the tooltip that opens with the pointer resting low on a button; and
    whether it stands 20 units below the pointer."""
    px, py = s.at(button, dy=50)
    s.move(px, py)
    place = (px, py + 20 * s.dpi // 96)
    x, y, w, h = wait_for(s.tooltips, "a tooltip", 5)[0]
    try:  # on a loaded machine the first look may catch the tooltip as it is being placed
        placed = lambda: [t for t in s.tooltips() if t[:2] == place]
        x, y, w, h = wait_for(placed, "the tooltip at its place", 2)[0]
    except Failure:
        pass
    return h, (x, y) == place


def case_scaled(case):
    """With Xft.dpi 192 in the screen's resources the window is 1282 x 962, centred; every
    button's three pictures are the double-size ones pixel for pixel at their doubled places;
    the hint is 40 px below the pointer in a font twice the height; hit testing follows the
    doubled edges. With 144 the window is 962 x 722 and shows the double-size pictures averaged
    down. A value that is no number of dots per inch is taken as 96, with one line said."""
    with X11Launcher(case, screen="1024x768x24") as s:
        s.start()
        plain_hint, _ = _hint_height(s, "BmpBtn2")

    with X11Launcher(case, dpi=192, screen="2560x1600x24") as s:
        s.start()
        check(s.geometry(s.window) == ((2560 - 1282) // 2, (1600 - 962) // 2, 1282, 962),
              f"192 dpi: client area {s.geometry(s.window)}, not 1282 x 962 centred")
        s.expect_client("first-192dpi", hidden=s.tooltips)
        wait_for_icon(s, "192 dpi")
        props = s.x("xprop", "-id", s.window, "_NET_WM_ICON")
        check("Icon (32 x 32)" in props and "Icon (64 x 64)" in props,
              "192 dpi: the window does not offer its icon at 32 and 64 pixels")
        ox, oy = s.origin
        for name in ON_SCREEN:
            s.move_to(name)
            s.expect_button(name, "moveon")
            s.x("xdotool", "mousedown", "1")
            s.expect_button(name, "press")
            s.move(5, 5)  # released outside the window: nothing starts
            s.x("xdotool", "mouseup", "1")
            s.expect_button(name, "normal")
        height, below = _hint_height(s, "BmpBtn2")
        check(below, "192 dpi: the tooltip is not 40 px below the pointer")
        check(height >= 1.7 * plain_hint,
              f"192 dpi: tooltip {height} px high, at 96 dpi {plain_hint}: its font is not scaled")
        s.keep(s.grab("hint-192dpi"), "hint-192dpi")
        # BmpBtn1 and BmpBtn5 touch at unit 239, pixel 478; the buttons start at unit 1, pixel 2.
        x, y, w, h = device_rect(BUTTONS["BmpBtn1"].rect, 192)
        check((y + h, x) == (478, 2), f"192 dpi: BmpBtn1 at {(x, y, w, h)}")
        for point, inside, outside in [((ox + 100, oy + 477), "BmpBtn1", "BmpBtn5"),
                                       ((ox + 100, oy + 478), "BmpBtn5", "BmpBtn1"),
                                       ((ox + 2, oy + 430), "BmpBtn1", None)]:
            s.move(*point)
            s.expect_button(inside, "moveon")
            if outside:
                s.expect_button(outside, "normal")
        s.move(ox + 1, oy + 430)
        s.expect_button("BmpBtn1", "normal")
        check(not s.started(), f"192 dpi: something started: {s.started()}")

    with X11Launcher(case, dpi=144, screen="1280x1024x24") as s:
        s.start()
        check(s.geometry(s.window)[2:] == (962, 722),
              f"144 dpi: client area {s.geometry(s.window)}, not 962 x 722")
        s.expect_client("first-144dpi", hidden=s.tooltips)
        s.move_to("BmpBtn3")
        s.expect_button("BmpBtn3", "moveon")
        s.keep(s.grab("client-144dpi", (*s.origin, 962, 722)), "client-144dpi")

    with X11Launcher(case, dpi="lots", screen="1024x768x24") as s:
        s.start()
        check(s.geometry(s.window)[2:] == (WIDTH, HEIGHT),
              f"Xft.dpi 'lots': client area {s.geometry(s.window)}, not the design size")
        said = s.said()
        check(len(said) == 1 and "Xft.dpi" in said[0], f"Xft.dpi 'lots': said {said}")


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
        sizes = {r[2:] for r in rects}
        check({p for p in later if p[2:] in sizes} <= rects, f"odd presents: {later}")
        check(len([p for p in later if p in rects]) >= 7, f"too few button presents: {later}")


def case_hint(case):
    """A tooltip opens on a resting pointer, 20 px below it (above it where there is no room
    below), pale yellow, and stays on the screen; it goes when the pointer moves to another
    control. The text libraries are loaded with the first tooltip, not before."""
    for screen, button, other in [("1024x768x24", "BmpBtn1", "BmpBtn5"),
                                  ("700x520x24", "BmpBtn4", "BmpBtn3")]:
        with X11Launcher(case, screen=screen) as s:
            s.start()
            s.move_to(other)
            s.expect_button(other, "moveon")
            check(not s.text_libraries(), f"{screen}: loaded before any text: {s.text_libraries()}")
            px, py = s.at(button, dy=50)
            s.move(px, py)
            hint = wait_for(s.tooltips, "a tooltip", 5)[0]
            for library in ["libfontconfig", "libfreetype"]:
                check(any(library in path for path in s.text_libraries()),
                      f"{screen}: a tooltip shows, yet {library} is not loaded: "
                      f"{s.text_libraries()}")
            x, y, w, h = hint
            sw, sh = s.screen_size
            check(x == px and 0 <= y and y + h <= sh and x + w <= sw,
                  f"{screen}: tooltip at {hint}, pointer at {(px, py)}")
            if py + 20 + h <= sh:
                check(y == py + 20, f"{screen}: tooltip not 20 px below the pointer: {hint}")
            else:
                check(y + h == py, f"{screen}: tooltip not just above the pointer: {hint}")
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


def case_hint_bottom_edge(case):
    """A pointer resting 11 px above the screen's bottom edge: there is no room below it, so the
    tooltip opens above the pointer and leaves it on the button; it stays until its hide pause,
    and nothing is drawn again while the mouse is still."""
    with X11Launcher(case, screen="800x500x24") as s:
        s.start()
        sw, sh = s.screen_size
        px, py = s.at("BmpBtn4")[0], sh - 11
        ox, oy = s.origin
        top = oy + BUTTONS["BmpBtn4"].rect[1]
        check(top <= py < top + BUTTONS["BmpBtn4"].rect[3], f"the pointer {py} is not on BmpBtn4")
        before = len(s.presents())
        s.move(px, py)
        hint = wait_for(s.tooltips, "a tooltip", 5)[0]
        x, y, w, h = hint
        check(y + h <= py and x <= px < x + w and 0 <= y,
              f"tooltip at {hint} does not stand above the pointer at {(px, py)}")
        s.keep(s.grab("hint-bottom-edge"), "hint-bottom-edge")
        shown = time.monotonic()
        while time.monotonic() - shown < 1.8:
            check(s.tooltips() == [hint], f"the tooltip did not stay: {s.tooltips()}")
            time.sleep(0.1)
        wait_for(lambda: not s.tooltips(), "the tooltip's hide pause", 3)
        time.sleep(1.5)
        check(not s.tooltips(), "the tooltip came back with the mouse still")
        later = s.presents()[before:]
        # The button's pointer-over picture, and what the tooltip covered once it goes.
        check(len(later) <= 2, f"{len(later)} presents with the mouse still: {later}")


def case_start(case):
    """BmpBtn1, BmpBtn2 and BmpBtn3 start their programs from the disc folder, again on every
    release, with default signals, and leave no zombie behind."""
    with X11Launcher(case) as s:
        s.start()
        expected = []
        for _ in range(3):
            for button, line in [("BmpBtn1", "Tovarin-Nav.exe cwd=" + s.disc),
                                 ("BmpBtn2", "installDriver.exe cwd=" + s.disc),
                                 ("BmpBtn3", f"xdg-open [{s.disc}] cwd={s.home}")]:
                s.click_on(button)
                expected.append(line)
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
        check(not s.zombie_children(), f"zombie children left: {s.zombie_children()}")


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


def case_start_fails(case):
    """A program that cannot start is not passed over in silence: the launcher says why on its
    standard error and in a box of its own, which OK closes; then the buttons work again."""
    with X11Launcher(case) as s:
        driver = os.path.join(s.disc, BUTTONS["BmpBtn2"].program)
        os.remove(driver)
        s.start()
        s.click_on("BmpBtn2")
        refused(s, [f"veltrix: cannot start {driver}: No such file or directory"], "missing")
        click_and_wait(s, "BmpBtn1", 1)


def case_no_folder(case):
    """A launcher whose own folder is too deep to be named starts nothing, not even what lies
    under the same paths in the current folder, and says why."""
    with X11Launcher(case) as s:
        # Each link leads 1,400 characters further down; the launcher's real path is longer
        # than the system's limit, the path it is started by is short.
        step = "/".join(["d" * 200] * 7)
        reach = s.tmp
        for hop in range(3):
            os.makedirs(os.path.join(reach, step))
            link = os.path.join(s.tmp, f"hop{hop}")
            os.symlink(os.path.join(reach, step), link)
            reach = link
        s.disc = reach
        shutil.copy2(case.options.veltrix, os.path.join(s.disc, "veltrix"))
        for button in BUTTONS.values():
            if button.program:
                s.plant(os.path.join(s.elsewhere, button.program),
                        "planted " + os.path.basename(button.program))
        s.start()
        reason = "cannot find the launcher's own folder: File name too long"
        for button, program in [("BmpBtn1", "Tovarin-Nav.exe"), ("BmpBtn3", "xdg-open")]:
            s.click_on(button)
            refused(s, [f"veltrix: cannot start {program}: {reason}"], program)


def case_no_opener(case):
    """With no xdg-open in an absolute folder on PATH, Browse the CD starts nothing, though "."
    and an empty entry would find one on the disc or in the current folder, and a relative one
    on the disc; and says why."""
    with X11Launcher(case) as s:
        s.plant(os.path.join(s.disc, "rel", "xdg-open"), "planted xdg-open")
        s.start(path=os.pathsep.join([".", "", "rel"]))
        s.click_on("BmpBtn3")
        refused(s, ["veltrix: cannot start xdg-open: not found in any absolute folder on PATH"],
                "no-opener")


def case_browse_fails(case):
    """Where no file browser is installed, xdg-open ends with 3 after it started: the launcher
    says so in its error box, and on standard error, and leaves no zombie."""
    with X11Launcher(case) as s:
        opener = os.path.join(s.tmp, "bin", "xdg-open")
        with open(opener, "w") as f:
            f.write('#!/bin/sh\necho "xdg-open: no method available for opening $1" >&2\nexit 3\n')
        s.start()
        s.click_on("BmpBtn3")
        reason = f"veltrix: cannot open {s.disc}: no file browser is installed"
        wait_for(lambda: reason in s.said(), "the failure on standard error", 5)
        box = wait_for(lambda: s.alive() and error_box(s), "the error box", 5)
        wait_for(lambda: s.viewable(box), "the error box to show", 5)
        s.keep(s.grab("no-file-browser"), "no-file-browser")
        check(not s.zombie_children(), f"zombie children left: {s.zombie_children()}")
        x, y, w, h = s.geometry(box)
        s.click(x + w - 12 - 75 // 2, y + h - 12 - 23 // 2)
        wait_for(lambda: not error_box(s), "the error box to close on OK", 5)
        # Once told, never again.
        time.sleep(0.3)
        check(not error_box(s), "the failure was told twice")


def refused(s, reasons, name):
    """Waits until the launcher has said each of reasons on its standard error and shows its
    error box, keeps a grab of it and closes it with OK; fails if anything started."""
    wait_for(lambda: s.started() or all(r in s.said() for r in reasons), "the refusals", 5)
    box = wait_for(lambda: s.alive() and error_box(s), "the error box", 5)
    wait_for(lambda: s.viewable(box), "the error box to show", 5)
    s.keep(s.grab("error-" + name), "error-" + name)
    x, y, w, h = s.geometry(box)
    s.click(x + w - 12 - 75 // 2, y + h - 12 - 23 // 2)  # OK, 75 x 23, at the right of its bar
    wait_for(lambda: not error_box(s), "the error box to close on OK", 5)
    check(not s.started(), f"started {s.started()}")


def error_box(s):
    """The launcher's error box, titled as the launcher is; or None."""
    found = s.x("xdotool", "search", "--onlyvisible", "--name", "^Veltrix$", check_rc=False)
    return next((w for w in found.split() if w != s.window), None)


def click_and_wait(s, button, count):
    """Clicks a button and waits until count programs have started in all."""
    s.click_on(button)
    wait_for(lambda: len(s.started()) == count, f"{button} to start")


def case_monitors(case):
    """On two RandR monitors side by side the window is centred on the primary one, never across
    the seam; the Warning box opens over the launcher on the launcher's monitor, even when the
    launcher straddles the seam. Without RandR, on the first Xinerama head."""
    for primary in ["LEFT", "RIGHT"]:
        with X11Launcher(case, screen="2048x768x24") as s:
            for name, left in [("LEFT", 0), ("RIGHT", 1024)]:
                s.x("xrandr", "--setmonitor", ("*" if name == primary else "") + name,
                    f"1024/270x768/203+{left}+0", "none")
            s.start()
            left = 0 if primary == "LEFT" else 1024
            centred = (left + (1024 - WIDTH) // 2, (768 - HEIGHT) // 2)
            check(s.origin == centred, f"primary {primary}: the client area is at {s.origin}, "
                                       f"not {centred}")
            s.keep(s.grab("centred-" + primary), "centred-" + primary)
            if primary == "RIGHT":
                # Its centre just right of the seam: a box centred over it would cross the seam.
                s.x("xdotool", "windowmove", s.window, "720", "143")
                wait_for(lambda: s.origin == (720, 143), "the launcher to move")
                s.click_on("BmpBtn5")
                box = wait_for(lambda: s.find_window("^Warning$"), "the Warning box")
                wait_for(lambda: s.viewable(box), "the box to show")
                x, y, w, h = s.geometry(box)
                s.keep(s.grab("warning-at-the-seam"), "warning-at-the-seam")
                check(1024 <= x and x + w <= 2048,
                      f"the box at {x}..{x + w} is not on the right monitor")
                wait_for(lambda: s.x("xdotool", "getwindowfocus").strip() == box, "focus", 5)
                s.x("xdotool", "key", "Escape")
                wait_for(lambda: not s.find_window("^Warning$"), "the box to close")

    # Without RandR, the Xinerama heads; this server lays its screens over each other at 0,0,
    # and the first, the primary, is the smaller.
    with X11Launcher(case, screen="800x600x24", server_args=(
            "+xinerama", "-extension", "RANDR", "-screen", "1", "1024x768x24")) as s:
        s.start()
        centred = ((800 - WIDTH) // 2, (600 - HEIGHT) // 2)
        check(s.origin == centred, f"Xinerama: the client area is at {s.origin}, not {centred}")


def case_storm(case):
    """A bounded random storm of pointer moves, presses, releases, double clicks, right and
    middle clicks, leaves and re-entries over and between the buttons: every start matches one
    press and release of the left button on the same button, the pictures at rest follow the
    pointer, and the launcher lives on, without zombie children and with flat memory."""
    with X11Launcher(case) as s:
        s.start()
        storm = Storm(s, seed(), ["BmpBtn1", "BmpBtn2", "BmpBtn3"])
        weather(s, storm, warm_up=20, bursts=8, burst_length=50, hidden=s.tooltips)
        programs = {"Tovarin-Nav.exe": "BmpBtn1", "installDriver.exe": "BmpBtn2",
                    "xdg-open": "BmpBtn3"}
        check_starts(storm, lambda: Counter(programs[line.split()[0]] for line in s.started()),
                     timeout=15, settle=0.5)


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


def key(s, name):
    """Sends a key to the focus, once it is the launcher."""
    s.x("xdotool", "windowactivate", "--sync", s.window)
    s.x("xdotool", "key", name)


def answer_box(s, keys, starts, before):
    """Opens the Warning box with Enter on the focused BmpBtn5, answers it with keys and checks
    whether the CE installer started."""
    key(s, "Return")
    dialog = wait_for(lambda: s.find_window("^Warning$"), "the Warning box")
    wait_for(lambda: s.viewable(dialog), "the box to show")
    wait_for(lambda: s.x("xdotool", "getwindowfocus").strip() == dialog, "focus on the box", 5)
    for name in keys[:-1]:
        s.x("xdotool", "key", name)
    time.sleep(0.3)
    s.keep(s.grab("box-" + "-".join(keys), s.geometry(dialog)), "box-" + "-".join(keys))
    s.x("xdotool", "key", keys[-1])
    wait_for(lambda: not s.find_window("^Warning$"), f"the box to close on {keys}")
    if starts:
        wait_for(lambda: len(s.started()) == before + 1, f"the CE installer on {keys}")
        check(s.started()[-1].startswith("INSTALL.exe cwd=" + s.disc + " "),
              f"started {s.started()[-1]}")
    else:
        time.sleep(0.5)
        check(len(s.started()) == before, f"{keys} started {s.started()[before:]}")


def case_keyboard(case):
    """By keyboard alone: the first frame is the pictures, the first key shows the focus cue on
    the top button, Tab moves it down the column, Enter starts each button's program, the
    Warning box is answered by keys both ways, Escape does nothing, Exit closes with status 0."""
    with X11Launcher(case, wm=True) as s:
        s.start()
        s.expect_client("first", hidden=s.tooltips)
        key(s, "Escape")
        s.expect_cue("BmpBtn1")
        programs = {"BmpBtn1": "Tovarin-Nav.exe cwd=" + s.disc,
                    "BmpBtn2": "installDriver.exe cwd=" + s.disc,
                    "BmpBtn3": f"xdg-open [{s.disc}] cwd={s.home}"}
        for place, button in enumerate(ON_SCREEN):
            if place:
                key(s, "Tab")
            s.expect_cue(button)
            before = len(s.started())
            if button in programs:
                key(s, "Return")
                wait_for(lambda: len(s.started()) == before + 1, button + " to start")
                check(s.started()[-1].startswith(programs[button] + " "),
                      f"{button} started {s.started()[-1]}")
            elif button == "BmpBtn5":
                answer_box(s, ["Escape"], False, before)
                answer_box(s, ["Tab", "space"], False, before)
                answer_box(s, ["Right", "shift+Tab", "Return"], True, before)
                s.expect_cue(button)  # the box restored what it covered
        check(s.launcher.poll() is None, "the launcher ended before Exit")
        key(s, "Return")
        status = s.wait_exit()
        check(status == 0, f"Exit by Enter: exit status {status}")
        check(len(s.started()) == 4, f"started {s.started()}")


def case_keypad(case):
    """With Num Lock off the keypad's arrows, Home and End move the focus as the main ones do;
    with Num Lock on those keys are digits and move nothing."""
    with X11Launcher(case, wm=True) as s:
        s.start()
        for name, then in KEYPAD_STEPS:
            key(s, name)
            s.expect_cue(then)
        key(s, "Num_Lock")
        for name in ["KP_End", "KP_Up", "KP_Home"]:  # the keys of 1, 8 and 7
            key(s, name)
        time.sleep(0.3)
        s.expect_cue("BmpBtn2")


def case_close_key(case):
    """Alt+F4, the window manager's close key, ends the launcher with status 0."""
    with X11Launcher(case, wm=True) as s:
        s.start()
        key(s, "alt+F4")
        status = s.wait_exit()
        check(status == 0, f"Alt+F4: exit status {status}")


def case_release_elsewhere(case):
    """A release starts only the button the press began on: pressed on Exit or on the backdrop
    and released on the driver's button, nothing starts, the launcher stays and that button
    shows its pointer-over picture."""
    with X11Launcher(case) as s:
        s.start()
        ox, oy = s.origin
        for start, name in [(s.at("BmpBtn4"), "Exit"), ((ox + 400, oy + 100), "backdrop")]:
            s.move(*start)
            s.x("xdotool", "mousedown", "1")
            s.move_to("BmpBtn2", dy=55)
            s.expect_client("slid-from-" + name, {"BmpBtn2": "moveon"}, s.tooltips)
            s.x("xdotool", "mouseup", "1")
            s.expect_client("released-from-" + name, {"BmpBtn2": "moveon"}, s.tooltips)
        time.sleep(0.5)
        check(s.launcher.poll() is None, "the launcher ended")
        check(not s.started(), f"a release that began elsewhere started {s.started()}")
        s.click_on("BmpBtn2", dy=55)  # and a click on it still starts it
        wait_for(lambda: len(s.started()) == 1, "the driver installer")


def press_off_window(s, button, cue=False):
    """Presses on a button, leaves the window with the button held and releases it outside;
    cue: the focus cue shows on it."""
    def expect(state):
        if cue:
            s.expect_cue(button, {button: state})
        else:
            s.expect_button(button, state)

    s.move_to(button, dy=55)
    s.x("xdotool", "mousedown", "1")
    expect("press")
    s.move(5, 5)
    s.x("xdotool", "mouseup", "1")
    expect("normal")


def case_release_off_window(case):
    """A press released outside the window lets its button go: Enter, and then Space, start the
    driver's installer at once, once each."""
    with X11Launcher(case, wm=True) as s:
        s.start()
        for count, name in enumerate(["Return", "space"], 1):
            time.sleep(0.6)  # past the double click's time, so that this is a press of its own
            press_off_window(s, "BmpBtn2", cue=count > 1)
            check(len(s.started()) == count - 1, f"the release outside started {s.started()}")
            key(s, name)
            wait_for(lambda: len(s.started()) == count, f"{name} to start the driver's installer")
            time.sleep(0.3)
            check(len(s.started()) == count, f"{name} started {s.started()}")
            check(s.started()[-1].startswith("installDriver.exe cwd=" + s.disc + " "),
                  f"{name} started {s.started()[-1]}")


def case_atspi_release_off_window(case):
    """After a press released outside the window, a screen reader's "click" on that button
    starts its program at once, once."""
    with X11Launcher(case, wm=True) as s:
        s.start_accessibility_bus()
        s.start()
        s.accessible_tree()  # the bridge is up
        press_off_window(s, "BmpBtn2")
        print(s.atspi("click", "Install GPS USB Driver").strip())
        wait_for(lambda: s.started(), "the driver's installer")
        time.sleep(0.3)
        check(len(s.started()) == 1 and s.started()[0].startswith("installDriver.exe cwd="),
              f"the click started {s.started()}")


def case_pointer_after_box(case):
    """The pointer moved onto the backdrop while the Warning box was open: once Escape closes
    the box, the CE button shows its normal picture, with no move of the pointer after it."""
    with X11Launcher(case, wm=True) as s:
        s.start()
        s.click_on("BmpBtn5", dy=55)
        dialog = wait_for(lambda: s.find_window("^Warning$"), "the Warning box")
        wait_for(lambda: s.viewable(dialog), "the box to show")
        wait_for(lambda: s.x("xdotool", "getwindowfocus").strip() == dialog, "focus on the box", 5)
        s.move(s.origin[0] + 400, s.origin[1] + 100)  # the backdrop, beside the box
        time.sleep(0.3)
        s.x("xdotool", "key", "Escape")
        wait_for(lambda: not s.find_window("^Warning$"), "the box to close on Escape")
        s.expect_client("after-box", {}, s.tooltips)
        check(not s.started(), f"Escape started {s.started()}")


def xdotool_steps(s, steps):
    """Runs each step, a line of xdotool's own words, in turn."""
    for step in steps:
        s.x("xdotool", *step.split())


def case_press_once(case):
    """One press made with the mouse and a key together starts once, whichever lets go first. A
    key's press that loses its release (Alt came down before it, or the focus went to another
    window meanwhile) starts nothing and shows the button as the pointer says, and Space then
    presses it again."""
    with X11Launcher(case, wm=True) as s:
        s.start()
        s.x("xdotool", "windowactivate", "--sync", s.window)
        s.move_to("BmpBtn1", dy=55)
        for steps in PRESSES_BY_MOUSE_AND_KEY:
            before = len(s.started())
            xdotool_steps(s, steps)
            wait_for(lambda: len(s.started()) > before, f"{steps} to start BmpBtn1")
            time.sleep(0.5)
            check(len(s.started()) == before + 1, f"{steps} started {s.started()[before:]}")

        elsewhere = s.other_window()
        for lost, steps in [("Alt", ["keydown Return", "keydown alt", "keyup Return",
                                     "keyup alt"]),
                            ("focus", ["keydown Return", f"windowactivate --sync {elsewhere}",
                                       "keyup Return", f"windowactivate --sync {s.window}"])]:
            before = len(s.started())
            xdotool_steps(s, steps)
            s.expect_cue("BmpBtn1", {"BmpBtn1": "moveon"})
            time.sleep(0.3)
            check(len(s.started()) == before, f"{lost}: a lost release started {s.started()}")
            key(s, "space")
            wait_for(lambda: len(s.started()) == before + 1, f"{lost}: Space to start BmpBtn1")


def case_held_key_on_box(case):
    """Enter held down on a box's OK (auto-repeat at 250 ms) answers the box once: its repeats
    and its release do not press the launcher's button behind it, which would start the CE
    installer and ask again, or try the missing driver again and say so again."""
    with X11Launcher(case, wm=True) as s:
        os.remove(os.path.join(s.disc, BUTTONS["BmpBtn2"].program))
        s.start()
        s.x("xset", "r", "rate", "250", "30")
        boxes = {"BmpBtn5": lambda: s.find_window("^Warning$"), "BmpBtn2": lambda: error_box(s)}
        for button, box in boxes.items():
            key(s, "Tab")
            key(s, "Return")
            dialog = wait_for(box, f"{button}'s box")
            wait_for(lambda: s.viewable(dialog), "the box to show")
            wait_for(lambda: s.x("xdotool", "getwindowfocus").strip() == dialog, "its focus", 5)
            s.x("xdotool", "keydown", "Return")
            time.sleep(0.8)
            s.x("xdotool", "keyup", "Return")
            wait_for(lambda: not box(), f"{button}'s box to close")
            time.sleep(1)
            check(not box(), f"the held Enter opened {button}'s box again")
            s.expect_cue(button)
        check(len(s.started()) == 1, f"the held Enter started {s.started()}")
        failures = [line for line in s.said() if "cannot start" in line]
        check(len(failures) == 1, f"the held Enter tried the driver again: {failures}")


def case_warning_box_frame(case):
    """The Warning box offers moving and closing, and no maximise or resize, and has the
    launcher's class and icon; minimising it (which openbox offers whatever the hints say) leaves
    it and the launcher on the screen; when it goes, the launcher under it is as it was: BmpBtn5
    released by the mouse shows its pointer-over picture whole, not partly pressed."""
    with X11Launcher(case, wm=True) as s:
        s.start()
        s.click_on("BmpBtn5")
        dialog = wait_for(lambda: s.find_window("^Warning$"), "the Warning box")
        actions = wait_for(lambda: s.x("xprop", "-id", dialog, "_NET_WM_ALLOWED_ACTIONS")
                           .partition("=")[2], "allowed actions", 5)
        print("allowed actions:", actions.strip())
        check("_NET_WM_ACTION_CLOSE" in actions and "_NET_WM_ACTION_MOVE" in actions,
              f"close or move not offered: {actions}")
        for offered in ["MAXIMIZE", "RESIZE"]:
            check(offered not in actions, f"{offered} offered: {actions}")
        hints = s.x("xprop", "-id", dialog, "_MOTIF_WM_HINTS")
        check(hints.partition("=")[2].split(",")[:3] == [" 0x3", " 0x24", " 0x1a"],
              f"the box's hints are not move and close, border, title and menu: {hints}")
        # The launcher's class and icon, so that the desktop shows the box as the launcher's.
        for prop in ["WM_CLASS", "_NET_WM_ICON"]:
            mine = wait_for(lambda: s.x("xprop", "-id", dialog, prop).partition("=")[2],
                            f"the box's {prop}", 5)
            check(mine == s.x("xprop", "-id", s.window, prop).partition("=")[2],
                  f"the box's {prop} is not the launcher's: {mine[:80]}")
        s.x("xdotool", "windowminimize", dialog)
        time.sleep(1)
        wait_for(lambda: s.viewable(dialog) and s.viewable(s.window), "both to show again", 5)
        x, y, w, h = s.geometry(dialog)
        bx, by, bw, bh = BUTTONS["BmpBtn5"].rect
        ox, oy = s.origin
        check(x < ox + bx + bw and y < oy + by + bh and y + h > oy + by,
              "the box does not cover BmpBtn5")
        s.keep(s.grab("box-over-launcher"), "box-over-launcher")
        wait_for(lambda: s.x("xdotool", "getwindowfocus").strip() == dialog, "focus on the box", 5)
        s.x("xdotool", "key", "Escape")
        wait_for(lambda: not s.find_window("^Warning$"), "the box to close")
        s.expect_client("after-box", {"BmpBtn5": "moveon"}, s.tooltips)
        check(not s.started(), f"Escape started {s.started()}")


def case_box_press_slides_off(case):
    """A press on the Warning box's OK looks pressed while the pointer is on OK, and up once it
    slides onto Cancel, where its release would answer nothing; back on OK, the release
    answers OK."""
    pressed, up = (204, 228, 247), (225, 225, 225)
    with X11Launcher(case, wm=True) as s:
        s.start()
        s.click_on("BmpBtn5")
        box = wait_for(lambda: s.find_window("^Warning$"), "the Warning box")
        wait_for(lambda: s.viewable(box), "the Warning box to show", 5)
        bx, by, bw, bh = s.geometry(box)
        # OK and Cancel, 75 x 23 each, 8 apart, 12 in from the box's right and bottom edges.
        cancel = (bx + bw - 12 - 75 // 2, by + bh - 12 - 23 // 2)
        ok = (cancel[0] - 83, cancel[1])
        ok_face = (ok[0] - 30, ok[1] - 6, 1, 1)  # inside the focus cue, off the lettering

        def ok_shows(colour):
            return wait_for(lambda: s.pixels(ok_face)[(0, 0)] == colour,
                            f"OK to look {'pressed' if colour == pressed else 'up'}", 5)
        s.move(*ok)
        s.user("xdotool", "mousedown", "1")
        ok_shows(pressed)
        s.move(*cancel)
        ok_shows(up)
        s.keep(s.grab("slid-onto-cancel", (bx, by, bw, bh)), "slid-onto-cancel")
        s.move(*ok)
        ok_shows(pressed)
        s.user("xdotool", "mouseup", "1")
        wait_for(lambda: not s.find_window("^Warning$"), "the box to close")
        wait_for(lambda: len(s.started()) == 1, "the CE installer to start")
        check(s.started()[0].startswith("INSTALL.exe"), f"started {s.started()}")


def boxes_under(case, wm):
    """The start-failure box and the Warning box under a window manager (None: none): each
    takes the keyboard's focus, is answered, and the launcher lives on to end with Exit."""
    with X11Launcher(case, wm=wm) as s:
        driver = os.path.join(s.disc, BUTTONS["BmpBtn2"].program)
        os.remove(driver)
        s.start()
        s.click_on("BmpBtn2")
        refused(s, [f"veltrix: cannot start {driver}: No such file or directory"], "missing")
        check(s.launcher.poll() is None, "the launcher ended after the error box")
        for answer, starts in [("Escape", False), ("click OK", True)]:
            s.click_on("BmpBtn5")
            box = wait_for(lambda: s.alive() and s.find_window("^Warning$"), "the Warning box")
            wait_for(lambda: s.viewable(box), "the box to show", 5)
            wait_for(lambda: s.alive() and s.x("xdotool", "getwindowfocus").strip() == box,
                     "focus on the box", 5)
            s.keep(s.grab("warning-" + answer), "warning-" + answer)
            if answer == "Escape":
                s.x("xdotool", "key", "Escape")
            else:
                x, y, w, h = s.geometry(box)
                s.click(x + w - 12 - 75 // 2 - 83, y + h - 12 - 23 // 2)
            wait_for(lambda: not s.find_window("^Warning$"), f"the box to close on {answer}")
            if starts:
                wait_for(lambda: s.started(), f"the CE installer on {answer}")
                check(s.started()[-1].startswith("INSTALL.exe cwd=" + s.disc + " "),
                      f"started {s.started()}")
            else:
                time.sleep(0.5)
                check(not s.started(), f"{answer} started {s.started()}")
        s.click_on("BmpBtn4")
        status = s.wait_exit()
        check(status == 0, f"Exit: exit status {status}")


def case_boxes_no_wm(case):
    """With no window manager the boxes take the focus themselves and answer."""
    boxes_under(case, None)


def case_boxes_openbox(case):
    """Under openbox the start-failure and Warning boxes work and the launcher lives on."""
    boxes_under(case, "openbox")


def case_boxes_fluxbox(case):
    """Under fluxbox, which reports a box mapped before its frame is, the boxes take the focus
    once they can; the launcher lives on (it ended with BadMatch on X_SetInputFocus)."""
    boxes_under(case, "fluxbox")


def case_boxes_icewm(case):
    """Under icewm the start-failure and Warning boxes work and the launcher lives on."""
    boxes_under(case, "icewm")


def case_boxes_i3(case):
    """Under i3, a tiling window manager that floats fixed-size windows and dialogs, the boxes
    work and the launcher lives on."""
    boxes_under(case, "i3")


def frame_extents(s, window):
    """The window manager's frame around a window: (left, right, top, bottom); None until it
    says, and no frame where none runs."""
    if not s.wm:
        return 0, 0, 0, 0
    extents = s.x("xprop", "-id", window, "_NET_FRAME_EXTENTS", check_rc=False).partition("=")[2]
    return tuple(map(int, re.findall(r"\d+", extents))) or None


def case_reachable(case):
    """The window is never out of reach. On a primary monitor smaller than the window, its
    top-left corner is the monitor's and the Warning box's top-left corner is on that monitor
    too; a primary monitor outside the root window is passed over for the one on it; at 192 dpi
    on 1024 x 768 the frame's corner, title bar included, is the screen's under window managers
    that take the window's place as asked."""
    with X11Launcher(case) as s:
        s.x("xrandr", "--setmonitor", "*SMALL", "400/100x300/75+0+0", "none")
        s.x("xrandr", "--setmonitor", "REST", "624/156x768/192+400+0", "none")
        s.start()
        check(s.origin == (0, 0), f"on a small primary the client area is at {s.origin}")
        s.click_on("BmpBtn5")
        box = wait_for(lambda: s.find_window("^Warning$"), "the Warning box")
        wait_for(lambda: s.viewable(box), "the box to show", 5)
        x, y, w, h = s.geometry(box)
        s.keep(s.grab("small-primary"), "small-primary")
        check(0 <= x < 400 and 0 <= y < 300 and (x == 0 or x + w <= 400) and y + h <= 300,
              f"the box at {(x, y, w, h)} is not kept on the small primary")
        wait_for(lambda: s.x("xdotool", "getwindowfocus").strip() == box, "focus on the box", 5)
        s.x("xdotool", "key", "Escape")
        wait_for(lambda: not s.find_window("^Warning$"), "the box to close")

    with X11Launcher(case) as s:
        s.x("xrandr", "--setmonitor", "*AWAY", "800/200x600/150+2000+0", "none")
        s.x("xrandr", "--setmonitor", "HERE", "1024/270x768/203+0+0", "none")
        s.start()
        centred = ((1024 - WIDTH) // 2, (768 - HEIGHT) // 2)
        check(s.origin == centred, f"with the primary outside the root window the client area "
                                   f"is at {s.origin}, not {centred}")
        s.keep(s.grab("primary-away"), "primary-away")

    # The title bar on the screen: the client area at most the frame's width from the corner
    # (a window manager may leave the border of a window larger than the screen off it).
    for wm in [None, "openbox", "fluxbox", "icewm"]:
        with X11Launcher(case, dpi=192, wm=wm) as s:
            s.start()
            left, _, top, _ = wait_for(lambda: frame_extents(s, s.window), "the window's frame")
            x, y = s.origin
            s.keep(s.grab(f"192dpi-{wm}"), f"192dpi-{wm}")
            check(0 <= x <= left and 0 <= y <= top and (y > 0 or not top),
                  f"192 dpi on 1024 x 768 under {wm}: the client area is at {(x, y)}, its "
                  f"frame {left} wide at the left and {top} at the top")


def pointer_area(s):
    """Where the pointer's picture may be on the screen: (x, y, w, h)."""
    found = re.search(r"x:(\d+) y:(\d+)", s.user("xdotool", "getmouselocation"))
    x, y = map(int, found.groups())
    return x - POINTER_REACH, y - POINTER_REACH, POINTER_BOX, POINTER_BOX


def case_wayland(case):
    """In a Wayland session, through Xwayland (weston on the X server's screen): the window opens
    where the compositor puts it and the screen shows its pictures, a click starts a program,
    the Warning box takes the focus and answers by key and by click, Exit ends with 0. With
    Xft.dpi 192 in the session's resources the window is drawn at twice the size."""
    with X11Launcher(case, wayland=True) as s:
        s.start()
        x, y, w, h = s.geometry(s.window)
        print(f"the compositor placed the client area at {(x, y)}, {w} x {h}")
        check((w, h) == (WIDTH, HEIGHT), f"the client area is {w} x {h}")
        s.expect_client("first-wayland")
        s.keep(s.grab("wayland-desktop"), "wayland-desktop")
        click_and_wait(s, "BmpBtn1", 1)
        check(s.started()[-1].startswith("Tovarin-Nav.exe cwd=" + s.disc + " "),
              f"started {s.started()}")
        for answer, count in [("Escape", 1), ("click Cancel", 1), ("Return", 2)]:
            s.click_on("BmpBtn5")
            box = wait_for(lambda: s.find_window("^Warning$"), "the Warning box")
            wait_for(lambda: s.x("xdotool", "getwindowfocus").strip() == box, "focus on the box",
                     5)
            check(s.launcher.poll() is None, "the launcher ended with the box open")
            if answer == "click Cancel":
                s.keep(s.grab("wayland-warning"), "wayland-warning")
                bx, by, bw, bh = s.geometry(box)
                s.click(bx + bw - 12 - 75 // 2, by + bh - 12 - 23 // 2)
            else:
                s.user("xdotool", "key", answer)
            wait_for(lambda: not s.find_window("^Warning$"), f"the box to close on {answer}")
            # The compositor's screen without the box, before the next click; the compositor
            # draws the pointer into it.
            s.expect_client("after-" + answer.split()[-1],
                            {} if answer == "click Cancel" else {"BmpBtn5": "moveon"},
                            hidden=lambda: [pointer_area(s)])
            wait_for(lambda: len(s.started()) == count, f"{count} starts after {answer}")
        check(s.started()[-1].startswith("INSTALL.exe cwd=" + s.disc + " "),
              f"started {s.started()}")
        s.click_on("BmpBtn4")
        status = s.wait_exit()
        check(status == 0, f"Exit: exit status {status}")

    with X11Launcher(case, wayland=True, dpi=192, screen="1600x1200x24") as s:
        s.start()
        check(s.geometry(s.window)[2:] == (1282, 962),
              f"Xft.dpi 192: the client area is {s.geometry(s.window)}")
        s.keep(s.grab("wayland-192dpi"), "wayland-192dpi")


NO_FONTS = """<?xml version="1.0"?>
<!DOCTYPE fontconfig SYSTEM "urn:fontconfig:fonts.dtd">
<fontconfig><cachedir>%s</cachedir></fontconfig>
"""


def no_fonts(s):
    """A fontconfig that lists no fonts, for the launcher alone."""
    config = os.path.join(s.tmp, "fonts.conf")
    with open(config, "w") as f:
        f.write(NO_FONTS % os.path.join(s.tmp, "font-cache"))
    return {"FONTCONFIG_FILE": config}


def no_fontconfig(s):
    """A libfontconfig.so.1 found first that is no library, for the launcher alone."""
    folder = s.case.folder("libs-")
    with open(os.path.join(folder, "libfontconfig.so.1"), "w") as f:
        f.write("not a library\n")
    return {"LD_LIBRARY_PATH": folder}


def case_no_font(case):
    """Where fontconfig finds no font, or cannot be loaded, the boxes show in the built-in font,
    say so once on standard error, and answer what was pressed: Cancel starts nothing, OK the CE
    installer; a program that cannot start still gets its box."""
    for how, setting, said_first in [
            ("no-font", no_fonts, "veltrix: fontconfig finds no font 'sans-9'; the texts are "
                                  "drawn in the built-in font"),
            ("no-fontconfig", no_fontconfig, "veltrix: cannot load libfontconfig.so.1 (")]:
        with X11Launcher(case, wm=True) as s:
            changes = setting(s)
            s.env.update(changes)
            driver = os.path.join(s.disc, BUTTONS["BmpBtn2"].program)
            os.remove(driver)
            s.start()
            for name in changes:  # the launcher's alone, not the tools'
                del s.env[name]
            for answer, starts in [("Cancel", False), ("OK", True)]:
                s.click_on("BmpBtn5")
                box = wait_for(lambda: s.alive() and s.find_window("^Warning$"),
                               f"{how}: the Warning box", 5)
                wait_for(lambda: s.viewable(box), "the box to show", 5)
                x, y, w, h = s.geometry(box)
                s.keep(s.grab(how + "-warning", (x, y, w, h)), how + "-warning")
                s.click(x + w - 12 - 75 // 2 - (83 if answer == "OK" else 0),
                        y + h - 12 - 23 // 2)
                wait_for(lambda: not s.find_window("^Warning$"),
                         f"{how}: the box to close on {answer}")
                if starts:
                    wait_for(lambda: s.started(), f"{how}: the CE installer on OK")
                else:
                    time.sleep(0.5)
                check(bool(s.started()) == starts, f"{how}, {answer}: started {s.started()}")
            check(s.started()[0].startswith("INSTALL.exe cwd=" + s.disc + " "),
                  f"{how}: started {s.started()}")
            said = s.said()
            check(len(said) == 1 and said[0].startswith(said_first) and
                  said[0].endswith("; the texts are drawn in the built-in font"),
                  f"{how}: said {said}")
            s.click_on("BmpBtn2")
            wait_for(lambda: any(driver in line for line in s.said()), f"{how}: the refusal", 5)
            box = wait_for(lambda: error_box(s), f"{how}: the error box", 5)
            wait_for(lambda: s.viewable(box), "the error box to show", 5)
            x, y, w, h = s.geometry(box)
            s.click(x + w - 12 - 75 // 2, y + h - 12 - 23 // 2)
            wait_for(lambda: not error_box(s), f"{how}: the error box to close on OK", 5)
            check(s.launcher.poll() is None, f"{how}: the launcher ended")

def case_atspi(case):
    """A screen reader finds the launcher on the accessibility bus, listed once as an application
    with its toolkit's name and version: a frame named by the caption at the window's place,
    holding the layout's buttons in screen order as push buttons with their lettering, hint, place
    and the action "click"; a press is announced as state events; "click" on "Browse the CD"
    asks the file browser for the disc folder; the bus is served while the Warning box is open,
    the buttons insensitive and refusing "click" meanwhile and the frame inactive; the box is
    the application's second window, an alert named by its title and described by its text,
    announced as it takes the focus, holding OK (focused) and Cancel as push buttons at their
    places; "click" on Cancel closes it and starts nothing, and then the window's activation
    and its focus are announced; "click" on "Exit" ends the launcher with status 0."""
    with X11Launcher(case, wm=True) as s:
        s.start_accessibility_bus()
        s.start()
        tree = s.accessible_tree()
        for entry in tree:
            print(json.dumps(entry))
        app, frame, *buttons = tree
        check((app["name"], app["role"], app["children"]) == ("veltrix", "application", 1),
              f"the application: {app}")
        check((frame["name"], frame["role"], frame["children"]) ==
              ("Veltrix", "frame", len(BUTTONS)), f"the frame: {frame}")
        check(tuple(frame["extents"]) == s.geometry(s.window),
              f"the frame at {frame['extents']}, the window at {s.geometry(s.window)}")
        # Listed once, with its toolkit's name and version, all at once as browsers ask.
        application = json.loads(s.atspi("application"))
        properties = application["properties"]
        check(application["listed"] == 1 and
              (properties["ToolkitName"], properties["Version"]) == ("Veltrix", "1.0") and
              {"AtspiVersion", "Id"} <= properties.keys(), f"the application: {application}")
        ox, oy = s.origin
        check(len(buttons) == len(BUTTONS), f"{len(buttons)} buttons")
        # The first button has the keyboard's focus from the start, as a native one does.
        for place, (entry, name) in enumerate(zip(buttons, ON_SCREEN)):
            b = BUTTONS[name]
            states = ["enabled", "focusable", *(["focused"] if place == 0 else []), "sensitive",
                      "showing", "visible"]
            expected = {"depth": 2, "name": b.caption, "description": b.hint,
                        "role": "push button", "children": 0, "states": states,
                        "extents": [ox + b.x, oy + b.y, b.width, b.height], "actions": ["click"]}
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

        # Tab moves the focus from the first button to the next: both changes are announced.
        s.x("xdotool", "windowactivate", "--sync", s.window, "key", "Tab")
        check("active" in s.accessible_tree()[1]["states"], "the focused frame is not active")
        first, second = (BUTTONS[name].caption for name in ON_SCREEN[:2])
        for name, value in [(second, 1), (first, 0)]:
            event = f"object:state-changed:focused {name!r} {value}"
            wait_for(lambda: event in read(log).splitlines(), event)
        focused = [e["name"] for e in s.accessible_tree()[2:] if "focused" in e["states"]]
        check(focused == [second], f"focused after Tab: {focused}")

        check(not s.started(), f"started before the click: {s.started()}")
        print(s.atspi("click", "Browse the CD").strip())
        wait_for(lambda: s.started(), "the file browser")
        check(s.started()[0].startswith(f"xdg-open [{s.disc}] cwd={s.home} "),
              f"the file browser was asked: {s.started()}")
        pressed = "object:state-changed:pressed 'Browse the CD' {}"
        wait_for(lambda: pressed.format(0) in read(log).splitlines(), "the click's release")
        time.sleep(0.3)
        check(len(s.started()) == 1, f"more than the file browser started: {s.started()}")

        # The bus is still served while the Warning box is open; when it closes, the launcher's
        # window is active again, and says so.
        # The buttons take no action meanwhile: they say so, and a click asked for then is
        # refused, not kept to run once the box is closed. (The bridge answers "click" before
        # it asks the button, always with true.)
        s.click_on("BmpBtn5")
        dialog = wait_for(lambda: s.find_window("^Warning$"), "the Warning box")
        wait_for(lambda: s.x("xdotool", "getwindowfocus").strip() == dialog, "focus", 5)
        # The box is the application's second window, an alert holding its buttons, announced
        # as it takes the focus.
        for event in ["window:activate 'Warning'", "object:state-changed:focused 'OK' 1"]:
            wait_for(lambda: any(line.startswith(event) for line in read(log).splitlines()),
                     event)
        tree = s.accessible_tree()
        for entry in tree[7:]:
            print(json.dumps(entry))
        check(len(tree) == 10 and tree[0]["children"] == 2,
              "the tree while the box is open is not the frame's and the box's")
        alert, ok, cancel = tree[7:]
        text = "Before installing, please make sure if Active Sync software is already installed."
        expected = {"depth": 1, "name": "Warning", "description": text, "role": "alert",
                    "children": 2, "states": ["active", "enabled", "sensitive", "showing",
                                              "visible"],
                    "extents": list(s.geometry(dialog))}
        check(alert == expected, f"the box:\n  {alert}\nnot\n  {expected}")
        x, y, w, h = s.geometry(dialog)
        for entry, name, focused, left in [(ok, "OK", True, w - 12 - 75 - 8 - 75),
                                           (cancel, "Cancel", False, w - 12 - 75)]:
            states = ["enabled", "focusable", *(["focused"] if focused else []), "sensitive",
                      "showing", "visible"]
            expected = {"depth": 2, "name": name, "description": "", "role": "push button",
                        "children": 0, "states": states,
                        "extents": [x + left, y + h - 12 - 23, 75, 23], "actions": ["click"]}
            check(entry == expected, f"{name}:\n  {entry}\nnot\n  {expected}")
        sensitive = [e["name"] for e in tree[2:7] if {"enabled", "sensitive"} & set(e["states"])]
        check(not sensitive, f"sensitive while the box is open: {sensitive}")
        check("active" not in tree[1]["states"], "the frame is active under the box")
        s.atspi("click", first)
        # Its Cancel, pressed through the bus, answers it as Escape does: nothing starts.
        print(s.atspi("click", "Cancel").strip())
        wait_for(lambda: not s.find_window("^Warning$"), "the box to close on Cancel")
        check(len(s.accessible_tree()) == 7, "the box stays on the bus once closed")
        # Then the focus in it, on the button after Tab, is told again.
        def activated_then_focus():
            lines = read(log).splitlines()
            starts = [i for i, line in enumerate(lines)
                      if line.startswith("window:activate 'Veltrix'")]
            return starts and f"object:state-changed:focused {second!r} 1" in lines[starts[-1]:]
        wait_for(activated_then_focus, "the window's activation, then its focus")
        stop(events)
        print(read(log).strip())
        check(len(s.started()) == 1, f"started after the box: {s.started()}")
        insensitive = [e["name"] for e in s.accessible_tree()[2:]
                       if not {"enabled", "sensitive"} <= set(e["states"])]
        check(not insensitive, f"insensitive after the box: {insensitive}")

        print(s.atspi("click", "Exit").strip())
        status = s.wait_exit()
        check(status == 0, f"Exit through the bus: exit status {status}")


def case_atspi_on_demand(case):
    """Where the accessibility bus is started on demand (a session bus offering at-spi2-core's
    org.a11y.Bus, no accessibility bus running and none named on the root window), the launcher
    asks the session bus, and stays off the accessibility bus while accessibility is off; once
    it is turned on, as a screen reader does on starting, the launcher is there with its tree.
    Turned on before the launcher starts, it is there from the start."""
    for when in ["after the start", "before the start"]:
        with X11Launcher(case, wm=True) as s:
            s.start_session_bus()
            if when == "before the start":
                s.set_accessibility(True)
            s.start()
            if when == "after the start":
                # Its question starts the bus's launcher, which starts no bus for it.
                names = ["dbus-send", "--session", "--dest=org.freedesktop.DBus",
                         "--print-reply", "/org/freedesktop/DBus",
                         "org.freedesktop.DBus.ListNames"]
                wait_for(lambda: '"org.a11y.Bus"' in run(*names, env=s.env), "the question")
                check("AT_SPI_BUS(STRING)" not in s.x("xprop", "-root", "AT_SPI_BUS"),
                      "an accessibility bus was started while accessibility is off")
                time.sleep(0.3)
                walked = s.atspi("walk", check_rc=False)
                check(not walked, f"on the bus while accessibility is off: {walked}")
                s.set_accessibility(True)
            app, frame, *buttons = s.accessible_tree()
            check((app["name"], frame["name"], [b["name"] for b in buttons]) ==
                  ("veltrix", "Veltrix", [BUTTONS[name].caption for name in ON_SCREEN]),
                  f"turned on {when}, the tree: {app}, {frame}, {buttons}")
            check(not s.said(), f"turned on {when}, said: {s.said()}")


def case_atspi_hung_bus(case):
    """An accessibility bus that takes connections and never answers, named by the environment,
    or one whose daemon is stopped, named on the root window, holds nothing up: a click just
    after the first frame starts its program at once, and the launcher says once why screen
    readers will not find it."""
    for how in ["silent", "stopped"]:
        with X11Launcher(case, wm=True) as s:
            if how == "silent":
                s.env["AT_SPI_BUS_ADDRESS"] = s.silent_bus()
            else:
                s.stopped_accessibility_bus()
            s.start()
            s.click_on("BmpBtn1")
            # The library's own wait on such a bus is 25 s a call.
            wait_for(lambda: s.started(), f"{how} bus: the installer", 5)
            gave_up = lambda: [line for line in s.said() if "did not answer" in line]
            wait_for(gave_up, f"{how} bus: the word that it was given up", 10)
            s.click_on("BmpBtn1")
            wait_for(lambda: len(s.started()) == 2, f"{how} bus: the second click", 5)
            check(len(gave_up()) == 1 and len(s.said()) == 1, f"{how} bus: said {s.said()}")
            print(f"{how}: {gave_up()[0]}")


def case_atspi_bus_after_probe(case):
    """An accessibility bus that welcomes the launcher's first Hello and leaves the bridge's own
    unanswered holds nothing up: a click while the bridge waits starts its program at once, and
    again. Nor does one that floods the launcher with 10 MB of small signals before its answer:
    a click during the flood starts at once. One that answers that first Hello with an error is
    not taken: the bridge is not loaded, and the launcher says once why screen readers will not
    find it."""
    for hello in ["welcome", "flood", "refuse"]:
        with X11Launcher(case, wm=True) as s:
            bus = s.probe_only_bus(hello)
            s.start()
            if hello == "welcome":
                check(bus.bridge_waiting.wait(10), "the bridge did not say Hello")
            elif hello == "flood":
                check(bus.flooding.wait(10), "the flood did not start")
            else:
                wait_for(lambda: s.said(), "the word that the bus refused", 10)
            s.click_on("BmpBtn1")
            # The library's own wait for the bridge's Hello is 25 s.
            wait_for(lambda: s.started(), f"{hello}: the installer", 5)
            during = hello == "flood" and not bus.flooded.is_set()
            s.click_on("BmpBtn1")
            wait_for(lambda: len(s.started()) == 2, f"{hello}: the second click", 5)
            if hello == "refuse":
                check(bus.connections == 1, f"the bridge connected: {bus.connections}")
                refused = [line for line in s.said() if "refused the connection" in line]
                check(len(refused) == 1 and len(s.said()) == 1, f"said {s.said()}")
                print(f"{hello}: {refused[0]}")
            else:
                print(f"{hello}: both clicks started"
                      + (f", the first while the flood went on: {during}" if hello == "flood" else ""))


def case_orca(case):
    """What a screen reader says of the launcher. Orca started first hears the window and its
    focused button as the window opens; Tab reads each button in screen order, wrapping to the
    first; coming back from another window reads the window and its focused button again."""
    with X11Launcher(case, wm=True) as s:
        s.start_accessibility_bus()
        s.start_screen_reader()
        mark = len(s.speech())
        s.start()
        captions = [BUTTONS[name].caption for name in ON_SCREEN]
        s.hear(["Veltrix frame.", f"{captions[0]} push button."], mark, "the window opening")
        s.x("xdotool", "windowactivate", "--sync", s.window)
        for number, caption in enumerate(captions[1:] + captions[:2], 1):
            mark = len(s.speech())
            s.x("xdotool", "key", "Tab")
            s.hear([f"{caption} push button."], mark, f"Tab to {caption}")
            if number == 1:
                # Another disc's launcher window takes the focus, then this one again.
                other_disc = os.path.join(s.tmp, "OtherDisc")
                os.makedirs(other_disc)
                shutil.copy2(case.options.veltrix, os.path.join(other_disc, "veltrix"))
                s.procs.append(subprocess.Popen(
                    [os.path.join(other_disc, "veltrix")], cwd=s.elsewhere, env=s.env,
                    stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL))
                s.hear(["Veltrix", f"{captions[0]} push button."], mark, "the other window")
                mark = len(s.speech())
                s.x("xdotool", "windowactivate", "--sync", s.window)
                # Between two windows of one name, Orca says the name without the role.
                s.hear(["Veltrix", f"{caption} push button."], mark, "coming back")
        print("\n".join(s.speech()))


def case_orca_boxes(case):
    """Orca reads the Warning box as it opens: an alert with its title and text, then its
    focused OK button; Tab reads Cancel; Escape closes it, starts nothing, and the launcher's
    window and focused button are read again. The box that says a program cannot start is read
    the same way, and Enter on its OK brings the launcher back."""
    with X11Launcher(case, wm=True) as s:
        driver = os.path.join(s.disc, BUTTONS["BmpBtn2"].program)
        os.remove(driver)
        s.start_accessibility_bus()
        s.start_screen_reader()
        s.start()
        first, ce = (BUTTONS[name].caption for name in ON_SCREEN[:2])
        s.hear(["Veltrix frame.", f"{first} push button."], 0, "the window opening")
        s.x("xdotool", "windowactivate", "--sync", s.window)
        text = "Before installing, please make sure if Active Sync software is already installed."
        # The keys go to the box once it has the focus, which it takes by itself.
        box_steps = [("Tab", [f"{ce} push button."], "Tab to the CE installer"),
                     ("Return", ["alert Warning.", text, "OK push button."], "the box opening"),
                     ("Tab", ["Cancel push button."], "Tab in the box"),
                     ("Escape", ["Veltrix frame.", f"{ce} push button."], "Escape")]
        for key, phrases, what in box_steps:
            mark = len(s.speech())
            s.x("xdotool", "key", key)
            s.hear(phrases, mark, what)
            if what == "the box opening":
                dialog = wait_for(lambda: s.find_window("^Warning$"), "the Warning box")
                wait_for(lambda: s.x("xdotool", "getwindowfocus").strip() == dialog, "focus", 5)
        wait_for(lambda: not s.find_window("^Warning$"), "the box to close on Escape")
        time.sleep(0.5)
        check(not s.started(), f"Escape started {s.started()}")

        # By the keyboard, as a blind user does. (Opened by a quick click, the box's title and
        # text are now and then cut off: Orca stops speaking on the pointer's press, which it
        # may handle only once the box has opened.)
        driver_caption = BUTTONS["BmpBtn2"].caption
        mark = len(s.speech())
        s.x("xdotool", "key", "Tab")
        s.hear([f"{driver_caption} push button."], mark, "Tab to the driver")
        mark = len(s.speech())
        s.x("xdotool", "key", "Return")
        s.hear(["alert Veltrix.", f"Cannot start {driver}: No such file or directory.",
                "OK push button."], mark, "the failure box opening")
        box = wait_for(lambda: error_box(s), "the error box", 5)
        wait_for(lambda: s.x("xdotool", "getwindowfocus").strip() == box, "focus", 5)
        mark = len(s.speech())
        s.x("xdotool", "key", "Return")
        s.hear(["Veltrix frame.", f"{driver_caption} push button."], mark,
               "the failure box closing")
        wait_for(lambda: not error_box(s), "the error box to close on Enter", 5)
        check(not s.started(), f"started {s.started()}")
        print("\n".join(s.speech()))


def case_orca_on_demand(case):
    """Where the accessibility bus is started on demand, Orca started after the launcher turns
    accessibility on, and the launcher joins the bus and is heard: its window and focused
    button; or, with the Warning box open, the box and its focused button."""
    with X11Launcher(case, wm=True) as s:
        s.start_session_bus()
        s.start()
        s.start_screen_reader()
        first = BUTTONS[ON_SCREEN[0]].caption
        s.hear(["Veltrix frame.", f"{first} push button."], 0, "the launcher")
        print("\n".join(s.speech()))
    # Orca started while the Warning box is open hears the box.
    with X11Launcher(case, wm=True) as s:
        s.start_session_bus()
        s.start()
        s.click_on("BmpBtn5")
        dialog = wait_for(lambda: s.find_window("^Warning$"), "the Warning box")
        wait_for(lambda: s.x("xdotool", "getwindowfocus").strip() == dialog, "focus", 5)
        s.start_screen_reader()
        s.hear(["alert Warning.", "OK push button."], 0, "the box")
        print("\n".join(s.speech()))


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



def case_one_per_disc(case):
    """A launcher started again from its folder opens no window and ends with 0: the first one's
    window comes to the front, from behind another window and from minimised, with the start's
    time or its startup id, whose feedback then ends. A launcher from another folder opens its
    own window. Of two started at once from one folder, one window opens."""
    with X11Launcher(case, wm=True) as s:
        heard = _listen_for_startup(s)
        first = s.start()
        other_disc = os.path.join(s.tmp, "OtherDisc")
        os.makedirs(other_disc)
        shutil.copy2(case.options.veltrix, os.path.join(other_disc, "veltrix"))
        s.procs.append(subprocess.Popen([os.path.join(other_disc, "veltrix")], cwd=s.elsewhere,
                                        env=s.env, stderr=subprocess.DEVNULL))
        wait_for(lambda: len(_launcher_windows(s)) == 2, "the other disc's launcher window")
        for how in ["behind another window", "minimised", "behind, with a startup id"]:
            env = dict(s.env)
            if how == "minimised":
                s.x("xdotool", "windowminimize", "--sync", first)
            else:
                away = s.other_window()
                wait_for(lambda: _active_window(s) == away, "another window to take the focus")
            if "startup id" in how:
                # As a desktop starts it: the id ends in the time of the user's action.
                startup_id = f'e2e "again" {os.getpid()}_TIME{_server_time(s)}'
                env["DESKTOP_STARTUP_ID"] = startup_id
            again = subprocess.run([os.path.join(s.disc, "veltrix")], cwd=s.elsewhere, env=env,
                                   capture_output=True, text=True, timeout=30)
            check(again.returncode == 0,
                  f"{how}: the second launcher ended with {again.returncode}: {again.stderr}")
            wait_for(lambda: _active_window(s) == first, f"{how}: the first window to be active")
            check(len(_launcher_windows(s)) == 2, f"{how}: windows {_launcher_windows(s)}")
            s.alive()
            s.expect_client("front-" + how.split(",")[0].replace(" ", "-"))
            if how != "minimised":
                stop(s.procs.pop())  # the other window
        wait_for(lambda: _startup_ids_removed(heard()) == [startup_id],
                 "the start's end, told to the desktop", 5)
        s.keep(s.grab("two-discs"), "two-discs")

    with X11Launcher(case, wm=True) as s:
        both = [subprocess.Popen([os.path.join(s.disc, "veltrix")], cwd=s.elsewhere, env=s.env,
                                 stderr=subprocess.DEVNULL) for _ in range(2)]
        s.procs.extend(both)
        ended = wait_for(lambda: [p for p in both if p.poll() is not None], "one of two to end")
        check(ended[0].returncode == 0, f"of two started at once, one ended with "
              f"{ended[0].returncode}")
        wait_for(lambda: _launcher_windows(s), "the other's window")
        time.sleep(0.5)
        check(len(_launcher_windows(s)) == 1 and sum(p.poll() is None for p in both) == 1,
              f"of two started at once: windows {_launcher_windows(s)}")


def _launcher_windows(s):
    return s.x("xdotool", "search", "--onlyvisible", "--name", "^Veltrix$",
               check_rc=False).split()


def _active_window(s):
    return s.x("xdotool", "getactivewindow", check_rc=False).strip()


def case_visuals(case):
    """Every TrueColor screen of 15 bits or more shows the first frame, each pixel the pictures'
    colour to the precision of the screen's channels. An 8-bit screen is refused clearly: the
    sentence said on standard error shows in a box in the server's core font too, and the
    launcher ends with 1 once the box is closed, by Enter or by its OK button."""
    for depth, fuzz in [(16, 4), (15, 4), (30, 0.5)]:
        with X11Launcher(case, screen=f"1024x768x{depth}") as s:
            s.start()
            ox, oy = s.origin
            shot = s.grab(f"first-{depth}", (ox, oy, WIDTH, HEIGHT))
            count = differing_pixels(shot, s.expected_client(), fuzz)
            kept = s.keep(shot, f"first-{depth}" + ("-FAILED" if count else ""))
            check(count == 0, f"{depth}-bit screen: {count} pixels differ (see {kept})")
    sentence = ("has no TrueColor visual of 15 bits or more to draw on (its default visual is "
                "8-bit PseudoColor)")
    with X11Launcher(case, screen="800x600x8", wm=True) as s:
        for answer in ["Return", "OK"]:
            err = os.path.join(s.tmp, f"said-{answer}.txt")
            with open(err, "w") as out:
                launcher = subprocess.Popen([case.options.veltrix], env=s.env, stderr=out)
            s.procs.append(launcher)
            box = wait_for(lambda: s.find_window("^veltrix$"), "the box on the 8-bit screen")
            x, y, w, h = s.geometry(box)
            # Centred with its frame, which is taller above than below.
            check(abs((800 - w) // 2 - x) <= 2 and 0 <= y - (600 - h) // 2 <= 40,
                  f"8-bit screen: the box at {(x, y, w, h)} is not centred")
            # Black writing on white: the sentence in two lines, and the OK button below.
            colours = Counter(s.pixels((x, y, w, h)).values())
            check(set(colours) == {(0, 0, 0), (255, 255, 255)} and
                  colours[(0, 0, 0)] > 400, f"8-bit screen: the box shows {colours}")
            s.keep(s.grab("8-bit-box"), "8-bit-box")
            check(launcher.poll() is None and not read(err), "8-bit screen: ended with the box up")
            if answer == "OK":
                s.click(x + w // 2, y + h - 28)
            else:
                s.x("xdotool", "windowactivate", "--sync", box)
                s.x("xdotool", "key", "Return")
            check(launcher.wait(10) == 1, f"8-bit screen: exit status {launcher.returncode}")
            check(sentence in read(err), f"8-bit screen: said {read(err)!r}")

# An author's layout ---------------------------------------------------------------------------

ATLAS = os.path.join(ROOT, "tests", "layouts", "atlas", "Main.dfm")


def preview_of(s, layout, *options):
    """The window as veltrix-preview renders the layout, as a PNG file of the session's."""
    out = os.path.join(s.tmp, "preview-" + "-".join(o.strip("-") for o in options) + ".bmp")
    run(os.environ["VELTRIX_PREVIEW"], "--layout", layout.folder, out, *options)
    png = out[:-4] + ".png"
    run("convert", out, png)
    return png


def answer_confirmation(s, button, answer):
    """Releases the button by the mouse, answers its confirmation (keys, or a click on OK or
    Cancel) and returns once the box has gone."""
    b = s.layout.buttons[button]
    title = f"^{re.escape(b.confirm_caption)}$"
    s.click_on(button)
    dialog = wait_for(lambda: s.find_window(title), f"{button}'s confirmation")
    wait_for(lambda: s.viewable(dialog), "the box to show")
    if answer.startswith("click"):
        x, y, w, h = s.geometry(dialog)
        # OK and Cancel, 75 x 23 each, 8 apart, at the right of the bottom bar.
        s.click(x + w - 12 - 75 // 2 - (83 if answer == "click OK" else 0), y + h - 12 - 23 // 2)
    else:
        wait_for(lambda: s.x("xdotool", "getwindowfocus").strip() == dialog, "focus on the box", 5)
        s.x("xdotool", "key", answer)
    wait_for(lambda: not s.find_window(title), f"the box to close on {answer}")


def case_author(case):
    """An author's layout from the pack beside the launcher: its own caption, size and icon;
    its first frame as the preview renders it and as its pictures compose it; each button does
    what its layout says (a program, the file browser, a document opened from off the disc, a
    confirmation that Cancel and Escape refuse and OK and Enter accept, the exit); the keyboard
    goes top to bottom, then left to right."""
    layout = load(ATLAS)
    with X11Launcher(case, wm=True, layout=layout) as s:
        s.start()
        s.expect_client("first", hidden=s.tooltips)
        shot = s.grab("first-frame", (*s.origin, layout.width, layout.height))
        count = differing_pixels(shot, preview_of(s, layout))
        check(count == 0, f"{count} pixels differ from the preview")
        wait_for_icon(s, "atlas")
        props = s.x("xprop", "-len", "1000000", "-id", s.window)
        for expected in ['WM_NAME(STRING) = "Atlas Maps"', "minimum size: 300 by 180",
                         "maximum size: 300 by 180"]:
            check(expected in props, f"window property missing: {expected}")
        # The icon is the layout's: its 16-pixel image as the file holds it.
        icon = os.path.join(layout.folder, "atlas.ico")
        sizes = run("identify", "-format", "%w\n", icon).split()
        argb = run("convert", f"{icon}[{sizes.index('16')}]", "-depth", "8", "txt:-")
        first = re.search(r"^0,0: \((\d+),(\d+),(\d+),(\d+)\)", argb, re.M).groups()
        a, r, g, b = int(first[3]), int(first[0]), int(first[1]), int(first[2])
        values = s.x("xprop", "-len", "1000000", "-id", s.window, "-f", "_NET_WM_ICON", "32c",
                     "_NET_WM_ICON").partition("=")[2].split(",")
        check(int(values[0]) == 16 and int(values[2]) == (a << 24 | r << 16 | g << 8 | b),
              f"the window's icon is not the layout's: {values[:3]}")

        disc = s.disc
        for button, line in [("Setup", f"setup.exe cwd={disc}"),
                             ("Browse", f"xdg-open [{disc}] cwd={s.home}"),
                             ("Manual", f"xdg-open [{disc}/Manual/manual.txt] cwd={s.home}"),
                             ("ReadMe", f"xdg-open [{disc}/readme.txt] cwd={s.home}")]:
            click_and_wait(s, button, len(s.started()) + 1)
            check(s.started()[-1].startswith(line + " "), f"{button} started {s.started()[-1]}")
        for answer, starts in [("Escape", False), ("click Cancel", False), ("Return", True),
                               ("click OK", True)]:
            before = len(s.started())
            answer_confirmation(s, "Maps", answer)
            if starts:
                wait_for(lambda: len(s.started()) == before + 1, f"the maps on {answer}")
                check(s.started()[-1].startswith(f"maps.exe cwd={disc} "),
                      f"started {s.started()[-1]}")
            else:
                time.sleep(0.5)
                check(len(s.started()) == before, f"{answer} started {s.started()[before:]}")

        # By keys: the last press left the focus on Maps; Home takes it to the top left, and Tab
        # along the rows.
        key(s, "Escape")
        s.expect_cue("Maps")
        key(s, "Home")
        check(layout.tab_order == ["Setup", "Browse", "Maps", "ReadMe", "Manual", "Leave"],
              f"the keyboard's order: {layout.tab_order}")
        for place, button in enumerate(layout.tab_order):
            if place:
                key(s, "Tab")
            s.expect_cue(button)
        key(s, "Return")
        status = s.wait_exit()
        check(status == 0, f"Exit by Enter: exit status {status}")


def case_atspi_author(case):
    """A screen reader finds an author's window named by its caption, its buttons in screen
    order (top to bottom, then left to right), each named by its caption, or its hint where it
    has none."""
    layout = load(ATLAS)
    with X11Launcher(case, wm=True, layout=layout) as s:
        s.start_accessibility_bus()
        s.start()
        app, frame, *buttons = s.accessible_tree()
        check((app["name"], app["role"]) == ("atlas maps", "application"), f"the application: {app}")
        check((frame["name"], frame["role"], frame["children"]) ==
              ("Atlas Maps", "frame", len(layout.buttons)), f"the frame: {frame}")
        ox, oy = s.origin
        names = [layout.buttons[n].spoken for n in layout.on_screen]
        check("Read me first" in names, f"the caption-less button is not named by its hint: {names}")
        for entry, name in zip(buttons, layout.on_screen):
            b = layout.buttons[name]
            check((entry["name"], entry["description"], entry["role"], entry["extents"]) ==
                  (b.spoken, b.hint, "push button", [ox + b.x, oy + b.y, b.width, b.height]),
                  f"{name}: {entry}")
        check(len(buttons) == len(layout.buttons), f"{len(buttons)} buttons")


if __name__ == "__main__":
    main(__doc__, globals(), [("--veltrix", "the program"), ("--pictures", "the pictures' folder"),
                              ("--desktop-probe", "tests/e2e/x11/desktop_probe.cpp, built")])

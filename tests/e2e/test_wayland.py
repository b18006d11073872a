#!/usr/bin/env python3
"""End-to-end cases of the Linux program in a native Wayland window.

    test_wayland.py CASE --veltrix PROGRAM --pictures DIR --preview PROGRAM [--artifacts DIR]

Each case starts its own Xvfb and a compositor in a window on it (weston, or sway as an
unprivileged user), with Xwayland, and a copy of the program in a temporary disc folder with
stand-ins for the programs it starts; xdotool on the Xvfb is the seat's pointer and keyboard.
"""

import json
import os
import socket
import struct
import subprocess
import threading
import time

from harness.buttons import BUTTONS, ON_SCREEN, device_rect
from harness.display import check, run, stop, wait_for
from harness.runner import main
from harness.wayland import WaylandLauncher, preview
from harness.x11 import X11Launcher, read


def click_and_wait(s, button, count):
    s.click_on(button)
    wait_for(lambda: len(s.started()) == count, f"{button} to start")


def first_frame(s, label):
    """The first frame on the compositor's screen is the preview's, pixel for pixel."""
    expected = preview(s.case.options.preview, os.path.join(s.tmp, f"preview-{label}.png"),
                       s.scale)
    s.expected_client = lambda states=None: expected if not states else \
        X11Launcher.expected_client(s, states)
    s.expect_client(f"first-{label}")


def session(case, compositor):
    """The window opens with the preview's pixels; the Warning box answers Escape, a click on
    Cancel and Return, and only the last starts the CE installer; the tooltip shows below the
    pointer; each button shows its three
    pictures (the compositor's pointer left out); each program button starts its program; the
    keys move the focus, its cue shows, Enter and Space press; Exit (weston), or the compositor's
    close (sway), ends it with 0."""
    with WaylandLauncher(case, compositor) as s:
        # As a desktop starts it: with a token for its own window, which is no program's.
        s.env["XDG_ACTIVATION_TOKEN"] = "from-the-desktop"
        s.start()
        first_frame(s, compositor)
        for answer, count in [("Escape", 0), ("click Cancel", 0), ("Return", 1)]:
            # Onto the button, and clicked once the window shows the pointer over it: a
            # compositor gives the pointer back to the window under it when it moves, not as
            # the box over it goes.
            s.move_to("BmpBtn5", dy=20)
            s.expect_client(f"before-{answer.split()[-1]}", {"BmpBtn5": "moveon"},
                            hidden=lambda: [s.pointer_area()])
            s.move_to("BmpBtn5")
            s.screen_before_box()
            s.click_on("BmpBtn5")
            ox, oy = s.origin
            x, y, w, h = device_rect(BUTTONS["BmpBtn5"].rect, s.dpi)
            unlit = [(ox + x, oy + y, w, h)]  # the button shows what the pointer says after it

            def box_on_screen():
                """The box once it is drawn: its text area's white at its top right corner, off
                the pointer. Found again each time, since a grab may catch it half drawn."""
                found = s.find_box(hidden=unlit)
                if not found:
                    return None
                corner = (found[0] + found[2] - 5, found[1] + 1, 4, 4)
                return found if set(s.pixels(corner).values()) == {(255, 255, 255)} else None
            box = wait_for(box_on_screen, f"the Warning box (the launcher said {s.said()})")
            wait_for(s.box_focused, "focus on the box")
            if answer == "click Cancel":
                s.keep(s.grab(f"{compositor}-warning"), f"{compositor}-warning")
                bx, by, bw, bh = box
                s.click(bx + bw - 12 - 75 // 2, by + bh - 12 - 23 // 2)
            else:
                s.user("xdotool", "key", answer)
            wait_for(lambda: not s.find_box(hidden=unlit), f"the box to close on {answer}")
            wait_for(lambda: len(s.started()) == count, f"{count} starts after {answer}")
        check(s.started()[-1].startswith("INSTALL.exe cwd=" + s.disc + " "),
              f"started {s.started()}")
        # The tooltip: a popup the compositor places 20 units below the pointer, its left edge
        # at the pointer's, pale yellow inside its border; gone once the pointer leaves.
        s.move_to("BmpBtn2")
        px, py = s.at("BmpBtn2")
        padding = (px + 26 * s.scale, py + 21 * s.scale, 10, 2 * s.scale)
        wait_for(lambda: set(s.pixels(padding).values()) == {s.info_background}, "the tooltip")
        s.keep(s.grab(f"{compositor}-tooltip"), f"{compositor}-tooltip")
        s.move(*s.corner)
        wait_for(lambda: s.info_background not in s.pixels(padding).values(),
                 "the tooltip to go")
        pointer = lambda: [s.pointer_area()]
        for name in ON_SCREEN:
            s.move_to(name)
            s.expect_client(f"{name}-moveon", {name: "moveon"}, hidden=pointer)
            s.user("xdotool", "mousedown", "1")
            s.expect_client(f"{name}-press", {name: "press"}, hidden=pointer)
            s.move(*s.corner)  # released outside the window: nothing starts
            s.user("xdotool", "mouseup", "1")
            s.expect_client(f"{name}-normal", hidden=pointer)
        check(len(s.started()) == 1, f"a release outside the window started {s.started()}")
        click_and_wait(s, "BmpBtn1", 2)
        click_and_wait(s, "BmpBtn2", 3)
        click_and_wait(s, "BmpBtn3", 4)
        started = s.started()
        check(started[1].startswith("Tovarin-Nav.exe cwd=" + s.disc + " ") and
              started[2].startswith("installDriver.exe cwd=" + s.disc + " ") and
              started[3].startswith(f"xdg-open [{s.disc}] cwd={s.home} "), f"started {started}")
        # sway offers xdg_activation_v1: each program gets a token of its own to take the focus
        # with; weston 10 offers none, and the programs get no token at all.
        tokens = [line.rpartition(" token=")[2] for line in started]
        check("from-the-desktop" not in tokens and
              (all(tokens) and len(set(tokens)) == len(tokens) if compositor == "sway" else
               not any(tokens)), f"the tokens handed: {tokens}")
        # Keys through the compositor's keymap: the first shows the cue, on the top button; the
        # keypad's arrows move with Num Lock off; Enter presses; Space held past the keyboard's
        # repeat delay starts once.
        s.move(*s.corner)
        s.user("xdotool", "key", "Home")
        s.expect_cue("BmpBtn1")
        for step in ["BmpBtn5", "BmpBtn2"]:
            s.user("xdotool", "key", "KP_Down")
            s.expect_cue(step)
        s.user("xdotool", "key", "Return")
        wait_for(lambda: len(s.started()) == 5, "Enter to start the focused button")
        s.user("xdotool", "keydown", "space")
        time.sleep(1.5)
        s.user("xdotool", "keyup", "space")
        wait_for(lambda: len(s.started()) == 6, "Space to start the focused button")
        time.sleep(0.5)
        check(len(s.started()) == 6 and all(line.startswith("installDriver.exe ")
                                            for line in s.started()[4:]),
              f"Enter and a held Space started {s.started()[4:]}")
        # Every program started is reaped once it ends: none is left as a zombie.
        wait_for(lambda: not s.zombie_children(), "the programs started to be reaped", 5)
        # After the first frame each commit damages what changed: never the whole window.
        whole = (0, 0, *s.geometry(s.window)[2:])
        presents = s.presents()
        check(whole not in presents[presents.index(whole) + 1:],
              f"a commit after the first frame damaged the whole window: {presents}")
        if compositor == "sway":
            # The compositor's close (its kill command), as its title bar's button does it.
            run("swaymsg", "-s", s.sway_ipc(), "[app_id=veltrix]", "kill")
        else:
            s.click_on("BmpBtn4")
        status = s.wait_exit()
        check(status == 0, f"closed: exit status {status}")
        said = [line for line in s.said() if "Wayland" in line or "X11" in line]
        check(not said, f"the launcher said {said}")


def case_weston(case):
    session(case, "weston")


def case_sway(case):
    session(case, "sway")


def scaled(case, compositor):
    """At the output's scale 2 the window is drawn at 192 dpi: the preview's frame at twice the
    size pixel for pixel, and each button's pointer-over picture where the pointer is."""
    with WaylandLauncher(case, compositor, scale=2, size=(1600, 1200)) as s:
        s.start()
        first_frame(s, f"{compositor}-scale-2")
        for name in ON_SCREEN:
            s.move_to(name)
            s.expect_client(f"{name}-moveon-2x", {name: "moveon"},
                            hidden=lambda: [s.pointer_area()])


def case_weston_scaled(case):
    scaled(case, "weston")


def case_sway_scaled(case):
    scaled(case, "sway")


WARNING_TEXT = ("Before installing, please make sure if Active Sync software is already "
                "installed.")


def accessible(case, compositor):
    """A screen reader finds the launcher on the accessibility bus through the session bus (no
    window system names it on Wayland), with the tree it has on X11: a frame named by the
    caption holding the layout's buttons in screen order as push buttons with their lettering,
    hint and the action "click", each place given in the window, as the compositor tells no
    client where its windows are; "click" starts the button's program. The Warning box is the
    application's second window, an alert named by its title and described by its text,
    announced as it takes the focus, holding OK (focused) and Cancel at their places in the box;
    "click" on Cancel closes it and starts nothing, the launcher's window is announced active
    again; "click" on Exit ends the launcher with 0."""
    with WaylandLauncher(case, compositor) as s:
        s.start_accessibility_bus()
        s.start()
        app, frame, *buttons = s.accessible_tree()
        _, _, width, height = s.geometry(s.window)
        check((app["name"], app["role"], app["children"]) == ("veltrix", "application", 1),
              f"the application: {app}")
        check((frame["name"], frame["role"], frame["children"], frame["extents"]) ==
              ("Veltrix", "frame", len(BUTTONS), [0, 0, width, height]), f"the frame: {frame}")
        check(len(buttons) == len(BUTTONS), f"{len(buttons)} buttons")
        for place, (entry, name) in enumerate(zip(buttons, ON_SCREEN)):
            b = BUTTONS[name]
            states = ["enabled", "focusable", *(["focused"] if place == 0 else []), "sensitive",
                      "showing", "visible"]
            expected = {"depth": 2, "name": b.caption, "description": b.hint,
                        "role": "push button", "children": 0, "states": states,
                        "extents": [b.x, b.y, b.width, b.height], "actions": ["click"]}
            check(entry == expected, f"{name}:\n  {entry}\nnot\n  {expected}")

        print(s.atspi("click", BUTTONS["BmpBtn1"].caption).strip())
        wait_for(lambda: s.started(), "the installer")
        check(s.started()[0].startswith("Tovarin-Nav.exe cwd=" + s.disc + " "),
              f"started {s.started()}")

        log = os.path.join(s.tmp, "events.log")
        events = s.atspi_events(log, 60)
        # The box is found on the screen by what changed, the button under it left out.
        s.move_to("BmpBtn5")
        s.expect_client("before-box", {"BmpBtn5": "moveon"}, hidden=lambda: [s.pointer_area()])
        s.screen_before_box()
        s.click_on("BmpBtn5")
        for event in ["window:activate 'Warning'", "object:state-changed:focused 'OK' 1"]:
            wait_for(lambda: any(line.startswith(event) for line in read(log).splitlines()),
                     event)
        ox, oy = s.origin
        x, y, w, h = device_rect(BUTTONS["BmpBtn5"].rect, s.dpi)
        box = wait_for(lambda: s.find_box(hidden=[(ox + x, oy + y, w, h)]),
                       "the Warning box on the screen")
        s.keep(s.grab(f"{compositor}-atspi-warning"), f"{compositor}-atspi-warning")
        tree = wait_for(lambda: len(s.accessible_tree()) == 10 and s.accessible_tree(),
                        "the box on the bus")
        for entry in tree[7:]:
            print(json.dumps(entry))
        alert, ok, cancel = tree[7:]
        # Its size as the screen shows it; weston's box is found by its white, which may meet
        # the launcher's own white above it: there only its width is certain.
        w, h = box[2:]
        if compositor == "weston":
            h = alert["extents"][3]
        expected = {"depth": 1, "name": "Warning", "description": WARNING_TEXT, "role": "alert",
                    "children": 2, "states": ["active", "enabled", "sensitive", "showing",
                                              "visible"], "extents": [0, 0, w, h]}
        check(alert == expected, f"the box:\n  {alert}\nnot\n  {expected}")
        for entry, name, focused, left in [(ok, "OK", True, w - 12 - 75 - 8 - 75),
                                           (cancel, "Cancel", False, w - 12 - 75)]:
            states = ["enabled", "focusable", *(["focused"] if focused else []), "sensitive",
                      "showing", "visible"]
            expected = {"depth": 2, "name": name, "description": "", "role": "push button",
                        "children": 0, "states": states,
                        "extents": [left, h - 12 - 23, 75, 23], "actions": ["click"]}
            check(entry == expected, f"{name}:\n  {entry}\nnot\n  {expected}")
        sensitive = [e["name"] for e in tree[2:7] if {"enabled", "sensitive"} & set(e["states"])]
        check(not sensitive, f"sensitive while the box is open: {sensitive}")

        print(s.atspi("click", "Cancel").strip())
        wait_for(lambda: len(s.accessible_tree()) == 7, "the box to leave the bus on Cancel")
        wait_for(lambda: any(line.startswith("window:activate 'Veltrix'")
                             for line in read(log).splitlines()), "the window active again")
        stop(events)
        print(read(log).strip())
        check(len(s.started()) == 1, f"started after the box: {s.started()}")
        print(s.atspi("click", "Exit").strip())
        status = s.wait_exit()
        check(status == 0, f"Exit through the bus: exit status {status}")


def case_weston_atspi(case):
    accessible(case, "weston")


def case_sway_atspi(case):
    accessible(case, "sway")


def screen_reader(case, compositor):
    """Orca started first hears the window and its focused button as the window opens; Tab
    reads the next button; Enter on the CE installer reads the Warning box (an alert with its
    title and text, then its focused OK), Tab in it reads Cancel, and Escape closes it, starts
    nothing, and the launcher's window and focused button are read again."""
    with WaylandLauncher(case, compositor) as s:
        s.start_accessibility_bus()
        s.start_screen_reader()
        mark = len(s.speech())
        s.start()
        first, ce = (BUTTONS[name].caption for name in ON_SCREEN[:2])
        s.hear(["Veltrix frame.", f"{first} push button."], mark, "the window opening")
        for key, phrases, what in [
                ("Tab", [f"{ce} push button."], "Tab to the CE installer"),
                ("Return", ["alert Warning.", WARNING_TEXT, "OK push button."], "the box opening"),
                ("Tab", ["Cancel push button."], "Tab in the box"),
                ("Escape", ["Veltrix frame.", f"{ce} push button."], "Escape")]:
            mark = len(s.speech())
            s.user("xdotool", "key", key)
            s.hear(phrases, mark, what)
        time.sleep(0.5)
        check(not s.started(), f"Escape started {s.started()}")
        print("\n".join(s.speech()))


def case_weston_orca(case):
    screen_reader(case, "weston")


def case_sway_orca(case):
    screen_reader(case, "sway")


class FakeCompositor:
    """A Wayland socket that answers the registry with the globals named and nothing else."""

    def __init__(self, folder, globals_offered):
        self.path = os.path.join(folder, "wayland-fake")
        self.globals = globals_offered
        self.listener = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
        self.listener.bind(self.path)
        self.listener.listen(1)
        threading.Thread(target=self._serve, daemon=True).start()

    @staticmethod
    def _event(obj, opcode, payload):
        return struct.pack("<II", obj, (8 + len(payload)) << 16 | opcode) + payload

    @staticmethod
    def _string(text):
        data = text.encode() + b"\0"
        return struct.pack("<I", len(data)) + data + b"\0" * (-len(data) % 4)

    def _serve(self):
        conn, _ = self.listener.accept()
        data = b""
        while True:
            chunk = conn.recv(4096)
            if not chunk:
                return
            data += chunk
            while len(data) >= 8:
                obj, word = struct.unpack("<II", data[:8])
                size, opcode = word >> 16, word & 0xFFFF
                if len(data) < size:
                    break
                message, data = data[:size], data[size:]
                if obj != 1:
                    continue  # binds and the like: nothing to answer
                new_id = struct.unpack("<I", message[8:12])[0]
                if opcode == 1:  # wl_display.get_registry
                    for name, (interface, version) in enumerate(self.globals, 1):
                        conn.sendall(self._event(new_id, 0, struct.pack("<I", name) +
                                                 self._string(interface) +
                                                 struct.pack("<I", version)))
                elif opcode == 0:  # wl_display.sync: wl_callback.done, then the id is free
                    conn.sendall(self._event(new_id, 0, struct.pack("<I", 0)) +
                                 self._event(1, 1, struct.pack("<I", new_id)))


def case_fallback(case):
    """Where the compositor lacks a global the window needs, or the Wayland libraries are
    missing, the launcher opens its X11 window and says why; VELTRIX_WINDOW_SYSTEM=x11 takes X11
    under a compositor; VELTRIX_WINDOW_SYSTEM=wayland with no compositor, or a value that names
    neither, ends with 1 and says why."""
    with X11Launcher(case) as s:
        runtime = s.case.folder("runtime-")
        FakeCompositor(runtime, [("wl_compositor", 4), ("wl_shm", 1), ("wl_seat", 5)])
        s.env.update(XDG_RUNTIME_DIR=runtime, WAYLAND_DISPLAY="wayland-fake")
        s.start()
        s.expect_client("fallback-no-shell")
        check("veltrix: Wayland: the Wayland compositor offers no xdg_wm_base; trying X11"
              in s.said(), f"the launcher said {s.said()}")

    with WaylandLauncher(case, "weston") as s:
        libs = s.case.folder("libs-")
        with open(os.path.join(libs, "libwayland-client.so.0"), "w") as f:
            f.write("not a library\n")
        s.env["LD_LIBRARY_PATH"] = libs
        X11Launcher.start(s)  # on Xwayland
        X11Launcher.expect_client(s, "fallback-no-library", hidden=lambda: [s.pointer_area()])
        check(any(line.startswith("veltrix: Wayland: ") and "libwayland-client.so.0" in line
                  and line.endswith("; trying X11") for line in s.said()),
              f"the launcher said {s.said()}")
        s.launcher.terminate()
        s.launcher.wait(10)
        del s.env["LD_LIBRARY_PATH"]
        s.env["VELTRIX_WINDOW_SYSTEM"] = "x11"
        X11Launcher.start(s)
        check(not s.said(), f"forced to X11 the launcher said {s.said()}")

    for value, said in [("wayland", "veltrix: Wayland: cannot connect to the Wayland compositor "
                                    "'wayland-none'"),
                        ("gdi", "veltrix: VELTRIX_WINDOW_SYSTEM is 'gdi': wayland or x11")]:
        env = dict(os.environ, VELTRIX_WINDOW_SYSTEM=value, WAYLAND_DISPLAY="wayland-none",
                   XDG_RUNTIME_DIR=case.folder("runtime-"))
        result = subprocess.run([case.options.veltrix], env=env, capture_output=True, text=True,
                                timeout=30)
        check(result.returncode == 1 and result.stderr.strip() == said,
              f"VELTRIX_WINDOW_SYSTEM={value}: exit {result.returncode}, said {result.stderr!r}")


if __name__ == "__main__":
    main(__doc__, globals(), options=[("--veltrix", "the program"),
                                      ("--pictures", "the pictures' folder"),
                                      ("--preview", "veltrix-preview")])

#!/usr/bin/env python3
"""End-to-end checks of the launcher in a real X11 window.

    e2e.py CHECK VELTRIX PICTURES_DIR

Each check starts its own Xvfb (a free display chosen by -displayfd), openbox where it needs a
window manager, and a copy of VELTRIX in a temporary disc folder with stub programs, drives it
with xdotool and compares screenshots with the pictures. Set E2E_ARTIFACTS to a folder to keep
the screenshots.
"""

import os
import re
import select
import shutil
import subprocess
import sys
import tempfile
import time

VELTRIX, PICTURES = None, None

WIDTH, HEIGHT = 641, 481
BUTTON_SIZE = (237, 60)
# Where each button stands, in creation (painting) order.
BUTTONS = {"BmpBtn1": (1, 179), "BmpBtn2": (1, 299), "BmpBtn3": (1, 360), "BmpBtn4": (0, 421),
           "BmpBtn5": (1, 239)}
BTN_FACE = "rgb(240,240,240)"
INFO_BK = (255, 255, 225)

# The disc's programs, by the button that starts them.
STUBS = {"BmpBtn1": "Tovarin Navigator/Tovarin-Nav.exe", "BmpBtn2": "USB Driver/installDriver.exe",
         "BmpBtn5": "Tovarin Navigator CE/INSTALL.exe"}
# Each records its name, its arguments, its working folder and its ignored and blocked signals.
# An awk script, not a shell one: a shell resets some signals itself before it runs a line.
STUB_SCRIPT = """#!/usr/bin/awk -f
BEGIN {
  line = "%s"
  for (i = 1; i < ARGC; i++) line = line " [" ARGV[i] "]"
  "pwd -P" | getline cwd
  while ((getline status < "/proc/self/status") > 0) {
    split(status, field, /[ \t]+/)
    if (field[1] == "SigIgn:") ignored = field[2]
    if (field[1] == "SigBlk:") blocked = field[2]
  }
  print line " cwd=" cwd " ign=" ignored " blk=" blocked >> ENVIRON["VELTRIX_E2E_LOG"]
}
"""
SIGCHLD_BIT = 1 << 16


class Failure(Exception):
    pass


def check(condition, message):
    if not condition:
        raise Failure(message)


def wait_for(predicate, what, timeout=10.0):
    """Polls predicate until it gives a true value and returns that; fails after timeout."""
    deadline = time.monotonic() + timeout
    while True:
        value = predicate()
        if value:
            return value
        if time.monotonic() > deadline:
            raise Failure("timed out waiting for " + what)
        time.sleep(0.05)


def run(*cmd, env=None, check_rc=True):
    result = subprocess.run(cmd, env=env, capture_output=True, text=True, timeout=30)
    if check_rc and result.returncode != 0:
        raise Failure(f"{' '.join(cmd)} failed: {result.stderr.strip()}")
    return result.stdout


class Session:
    """An X server of its own, maybe a window manager, and a disc folder with the launcher."""

    def __init__(self, wm=False, screen="1024x768x24", server_args=()):
        self.procs = []
        self.tmp = tempfile.mkdtemp(prefix="veltrix-e2e-")
        self.display = self._start_xvfb(screen, server_args)
        self.env = dict(os.environ, DISPLAY=self.display)
        if wm:
            # Openbox runs the --startup command once it manages windows.
            ready = os.path.join(self.tmp, "wm-ready")
            self.procs.append(subprocess.Popen(["openbox", "--sm-disable", "--startup",
                                                "touch " + ready], env=self.env,
                                               stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL))
            wait_for(lambda: os.path.exists(ready), "openbox")
        self._lay_out_disc()
        self.launcher = None

    def _start_xvfb(self, screen, server_args):
        read_end, write_end = os.pipe()
        self.procs.append(subprocess.Popen(
            ["Xvfb", "-displayfd", str(write_end), "-screen", "0", screen, "-nolisten", "tcp",
             *server_args], pass_fds=(write_end,), stdout=subprocess.DEVNULL,
            stderr=subprocess.DEVNULL))
        os.close(write_end)
        # The server writes the number and then a newline; closing the pipe between the two
        # would kill it, so read the whole line.
        line = b""
        deadline = time.monotonic() + 20
        while not line.endswith(b"\n"):
            ready, _, _ = select.select([read_end], [], [], max(0, deadline - time.monotonic()))
            chunk = os.read(read_end, 64) if ready else b""
            if not chunk:
                break
            line += chunk
        os.close(read_end)
        number = line.decode().strip()
        check(number.isdigit(), "Xvfb did not start")
        return ":" + number

    def _lay_out_disc(self):
        self.disc = os.path.join(self.tmp, "disc")
        self.log = os.path.join(self.tmp, "started.log")
        # Started from elsewhere: the disc's programs must still be found beside the launcher.
        self.elsewhere = os.path.join(self.tmp, "elsewhere")
        os.makedirs(self.elsewhere)
        for path in [*STUBS.values(), "../bin/xdg-open"]:
            self.plant(os.path.join(self.disc, path), os.path.basename(path))
        # Openers that "." or an empty entry on PATH would find; none of them may run.
        for folder in [self.disc, self.elsewhere]:
            self.plant(os.path.join(folder, "xdg-open"), "planted xdg-open")
        shutil.copy2(VELTRIX, os.path.join(self.disc, "veltrix"))
        bin_dir = os.path.join(self.tmp, "bin")
        self.env.update(VELTRIX_E2E_LOG=self.log, VELTRIX_TRACE_PRESENT="1",
                        PATH=os.pathsep.join([".", "", bin_dir, os.environ.get("PATH", "")]))

    def plant(self, path, name):
        """A stub program at path that logs itself as name when it runs."""
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "w") as f:
            f.write(STUB_SCRIPT % name)
        os.chmod(path, 0o755)

    def x(self, *cmd, check_rc=True):
        return run(*cmd, env=self.env, check_rc=check_rc)

    def start(self, *args, path=None):
        """Starts the launcher, with path as its PATH if given, and waits for its first frame
        on the screen."""
        self.x("xdotool", "mousemove", "0", "0")
        self.trace = os.path.join(self.tmp, "stderr.log")
        env = self.env if path is None else dict(self.env, PATH=path)
        with open(self.trace, "w") as err:
            self.launcher = subprocess.Popen([os.path.join(self.disc, "veltrix"), *args],
                                             cwd=self.elsewhere, env=env,
                                             stdout=subprocess.DEVNULL, stderr=err)
        self.window = wait_for(self._launcher_window, "the launcher window", timeout=30)
        # Two whole frames: the one drawn on opening and the one the first expose asks for.
        wait_for(lambda: self.presents().count((0, 0, WIDTH, HEIGHT)) >= 2, "the first frame")
        return self.window

    def _launcher_window(self):
        if self.launcher.poll() is not None:
            with open(self.trace) as f:
                raise Failure(f"the launcher ended with {self.launcher.returncode}: {f.read()[-2000:]}")
        return self.find_window("^Veltrix$")

    def find_window(self, name):
        out = self.x("xdotool", "search", "--onlyvisible", "--name", name, check_rc=False)
        return out.split()[0] if out.split() else None

    def presents(self):
        """The rectangles the launcher copied to the screen so far: (x, y, w, h)."""
        with open(self.trace) as f:
            return [tuple(map(int, m.groups())) for m in
                    re.finditer(r"veltrix: present (\d+) (\d+) (\d+) (\d+)", f.read())]

    def said(self):
        """What the launcher wrote on stderr but its present traces."""
        with open(self.trace) as f:
            return [line for line in f.read().splitlines() if "veltrix: present " not in line]

    def started(self):
        if not os.path.exists(self.log):
            return []
        with open(self.log) as f:
            return f.read().splitlines()

    def move(self, x, y, window=None):
        self.x("xdotool", "mousemove", "--window", window or self.window, str(x), str(y))

    def click(self, x, y, button=1, window=None):
        self.move(x, y, window)
        self.x("xdotool", "click", str(button))

    def screenshot(self, name, window=None):
        path = os.path.join(self.tmp, name + ".png")
        self.x("import", "-silent", "-window", window or self.window, path)
        keep = os.environ.get("E2E_ARTIFACTS")
        if keep:
            os.makedirs(keep, exist_ok=True)
            shutil.copy(path, os.path.join(keep, f"{sys.argv[1]}-{name}.png"))
        return path

    def tooltips(self):
        """The tooltip windows on the screen: (x, y, outer width, outer height) each."""
        found = []
        tree = self.x("xwininfo", "-root", "-children")
        for wid, w, h, x, y in re.findall(r"(0x[0-9a-f]+) .*?(\d+)x(\d+)\+(-?\d+)\+(-?\d+)", tree):
            if "TOOLTIP" not in self.x("xprop", "-id", wid, "_NET_WM_WINDOW_TYPE", check_rc=False):
                continue
            if "IsViewable" in self.x("xwininfo", "-id", wid, check_rc=False):
                found.append((int(x), int(y), int(w) + 2, int(h) + 2))
        return found

    def origin(self):
        info = self.x("xwininfo", "-id", self.window)
        return (int(re.search(r"Absolute upper-left X:\s+(-?\d+)", info).group(1)),
                int(re.search(r"Absolute upper-left Y:\s+(-?\d+)", info).group(1)))

    def wait_exit(self, timeout=10):
        try:
            return self.launcher.wait(timeout)
        except subprocess.TimeoutExpired:
            raise Failure("the launcher did not end")

    def close(self):
        for proc in [self.launcher, *reversed(self.procs)]:
            if proc and proc.poll() is None:
                proc.terminate()
                try:
                    proc.wait(5)
                except subprocess.TimeoutExpired:
                    proc.kill()
        shutil.rmtree(self.tmp, ignore_errors=True)

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.close()


# Pictures ----------------------------------------------------------------------------------

def expected_frame(session, states=None):
    """The launcher's client area composed from the picture files, buttons in the given states."""
    states = states or {}
    key = "-".join(f"{n}{s}" for n, s in sorted(states.items())) or "normal"
    path = os.path.join(session.tmp, f"expected-{key}.png")
    if not os.path.exists(path):
        cmd = ["convert", "-size", f"{WIDTH}x{HEIGHT}", "xc:" + BTN_FACE,
               os.path.join(PICTURES, "backdrop.bmp"), "-geometry", "+1+0", "-composite",
               os.path.join(PICTURES, "heading.bmp"), "-geometry", "+1+1", "-composite"]
        for name, (x, y) in BUTTONS.items():
            picture = os.path.join(PICTURES, f"{name}-{states.get(name, 'normal')}.bmp")
            cmd += [picture, "-geometry", f"+{x}+{y}", "-composite"]
        run(*cmd, "-type", "TrueColor", path)
    return path


def masked(path, rects, tag):
    """A copy of the picture with the rectangles blacked out."""
    if not rects:
        return path
    out = path[:-4] + f"-masked-{tag}.png"
    draws = []
    for x, y, w, h in rects:
        draws += ["-draw", f"rectangle {x},{y} {x + w - 1},{y + h - 1}"]
    run("convert", path, "-fill", "black", *draws, out)
    return out


def differing_pixels(actual, expected):
    result = subprocess.run(["compare", "-metric", "AE", actual, expected, "null:"],
                            capture_output=True, text=True, timeout=30)
    try:
        return int(float(result.stderr.split()[0]))
    except (IndexError, ValueError):
        raise Failure(f"compare failed: {result.stderr.strip()}")


def frame_matches(session, states, name):
    """Whether the window shows the pictures in these states, hints (other windows) masked."""
    ox, oy = session.origin()
    hints = [(x - ox, y - oy, w, h) for x, y, w, h in session.tooltips()]
    shot = session.screenshot(name)
    hints += [(x - ox, y - oy, w, h) for x, y, w, h in session.tooltips()]
    expected = expected_frame(session, states)
    return differing_pixels(masked(shot, hints, "a"), masked(expected, hints, "b")) == 0


def centre(button, dx=118, dy=30):
    x, y = BUTTONS[button]
    return x + dx, y + dy


# Checks ------------------------------------------------------------------------------------

def check_pictures():
    """The first frame equals the pictures at their places, over either way of copying pixels;
    the window is centred, titled, fixed in size and carries the icon; arguments are ignored."""
    for label, server_args in [("MIT-SHM", ()), ("XPutImage", ("-extension", "MIT-SHM"))]:
        with Session(server_args=server_args) as s:
            s.start("--unknown", "C:\\x")
            check(wait_for(lambda: frame_matches(s, {}, "first-" + label), "first frame", 5),
                  f"{label}: first frame differs from the pictures")
            check(s.origin() == ((1024 - WIDTH) // 2, (768 - HEIGHT) // 2),
                  f"{label}: client area not centred: {s.origin()}")
            props = s.x("xprop", "-id", s.window)
            for expected in ['WM_NAME(STRING) = "Veltrix"', '_NET_WM_NAME(UTF8_STRING) = "Veltrix"',
                             'WM_CLASS(STRING) = "veltrix", "Veltrix"', "Icon (32 x 32)",
                             "minimum size: 641 by 481", "maximum size: 641 by 481",
                             "WM_DELETE_WINDOW"]:
                check(expected in props, f"{label}: window property missing: {expected}")
            check(s.presents()[0] == (0, 0, WIDTH, HEIGHT), "the first present is not the frame")


def check_pointer():
    """Hover, press and release show the right pictures, each by copying just that button;
    right and middle buttons change nothing; a release outside the window starts nothing."""
    with Session() as s:
        s.start()
        first = len(s.presents())
        for button in ["BmpBtn1", "BmpBtn5", "BmpBtn4"]:
            # The pointer low on the button, so its hint opens below it.
            s.move(*centre(button, dy=55))
            check(wait_for(lambda: frame_matches(s, {button: "moveon"}, button + "-hover"),
                           "hover picture", 5), f"{button}: hover picture wrong")
        button = "BmpBtn2"
        s.move(*centre(button, dy=55))
        s.x("xdotool", "mousedown", "1")
        check(wait_for(lambda: frame_matches(s, {button: "press"}, "press"), "press picture", 5),
              "press picture wrong")
        s.x("xdotool", "mouseup", "1")
        check(wait_for(lambda: frame_matches(s, {button: "moveon"}, "release"), "release", 5),
              "release picture wrong")
        wait_for(lambda: len(s.started()) == 1, "the driver installer")

        s.click(*centre("BmpBtn3", dy=55), button=3)
        s.click(*centre("BmpBtn3", dy=55), button=2)
        check(wait_for(lambda: frame_matches(s, {"BmpBtn3": "moveon"}, "right-middle"), "hover", 5),
              "right or middle button changed the picture")

        # A second press soon after the first is a double click: no pressed picture, and each
        # of the two releases starts the program.
        s.x("xdotool", "click", "1", "mousedown", "1")
        time.sleep(0.3)
        check(frame_matches(s, {"BmpBtn3": "moveon"}, "double-click"), "double click shows press")
        s.x("xdotool", "mouseup", "1")
        wait_for(lambda: len(s.started()) == 3, "the file browser twice")

        # Press on a button, leave the window with the button held, release outside.
        s.move(*centre("BmpBtn1", dy=55))
        s.x("xdotool", "mousedown", "1")
        s.x("xdotool", "mousemove", "5", "5")
        s.x("xdotool", "mouseup", "1")
        s.move(600, 100)
        check(wait_for(lambda: frame_matches(s, {}, "away"), "normal pictures", 5),
              "pictures not back to normal")
        time.sleep(0.3)
        check(len(s.started()) == 3, f"right, middle or outside release started: {s.started()}")

        later = s.presents()[first:]
        rects = {(x, y, *BUTTON_SIZE) for x, y in BUTTONS.values()}
        check(all(p != (0, 0, WIDTH, HEIGHT) for p in later), f"a full-frame copy: {later}")
        check({p for p in later if p[2:] == BUTTON_SIZE} <= rects, f"odd presents: {later}")
        check(len([p for p in later if p in rects]) >= 7, f"too few button presents: {later}")


def check_hint():
    """A tooltip opens on a resting pointer, 20 px below it, pale yellow, and stays on the
    screen; it goes when the pointer moves to another control."""
    for screen, button in [("1024x768x24", "BmpBtn1"), ("700x520x24", "BmpBtn4")]:
        with Session(screen=screen) as s:
            s.start()
            px, py = centre(button, dy=50)
            s.move(px, py)
            ox, oy = s.origin()
            hint = wait_for(lambda: s.tooltips(), "a tooltip", 5)[0]
            x, y, w, h = hint
            sw, sh = map(int, screen.split("x")[:2])
            check(x == ox + px and 0 <= y and y + h <= sh and x + w <= sw,
                  f"{screen}: tooltip at {hint}, pointer at {(ox + px, oy + py)}")
            if y + h < sh:
                check(y == oy + py + 20, f"{screen}: tooltip not 20 px below the pointer: {hint}")
            else:
                check(y < oy + py + 20, f"{screen}: tooltip not moved onto the screen: {hint}")
            shot = os.path.join(s.tmp, "hint.txt")
            s.x("import", "-silent", "-window", "root", "-crop", f"{w}x{h}+{x}+{y}", "+repage",
                "-depth", "8", "txt:" + shot)
            if os.environ.get("E2E_ARTIFACTS"):
                s.screenshot("hint-" + screen, window="root")
            with open(shot) as f:
                pixels = {(int(px_), int(py_)): tuple(map(int, c)) for px_, py_, *c in
                          re.findall(r"(\d+),(\d+): \((\d+),(\d+),(\d+)", f.read())}
            edge = [c for (i, j), c in pixels.items() if i in (0, w - 1) or j in (0, h - 1)]
            inside = [c for (i, j), c in pixels.items() if 0 < i < w - 1 and 0 < j < h - 1]
            check(set(edge) == {(0, 0, 0)}, f"{screen}: tooltip border not black")
            check(inside.count(INFO_BK) > len(inside) // 2, f"{screen}: tooltip not pale yellow")
            check(any(max(c) < 100 for c in inside), f"{screen}: tooltip has no dark text")
            other = "BmpBtn5" if button == "BmpBtn1" else "BmpBtn3"
            s.move(*centre(other, dy=50))
            wait_for(lambda: not s.tooltips() or s.tooltips()[0] != hint, "the tooltip to go", 5)


def check_start():
    """BmpBtn1, BmpBtn2 and BmpBtn3 start their programs from the disc folder, again on every
    release, with default signals, and leave no zombie behind."""
    with Session() as s:
        s.start()
        expected = []
        for _ in range(3):
            for button, line in [("BmpBtn1", "Tovarin-Nav.exe cwd="),
                                 ("BmpBtn2", "installDriver.exe cwd="),
                                 ("BmpBtn3", "xdg-open [./] cwd=")]:
                s.click(*centre(button))
                expected.append(line + s.disc)
                wait_for(lambda: len(s.started()) == len(expected), button + " to start")
        s.click(*centre("BmpBtn1"))
        s.x("xdotool", "click", "--repeat", "2", "--delay", "80", "1")
        expected += ["Tovarin-Nav.exe cwd=" + s.disc] * 3
        wait_for(lambda: len(s.started()) == len(expected), "the double click's two starts")
        lines = s.started()
        for line, prefix in zip(lines, expected):
            check(line.startswith(prefix + " "), f"started {line!r}, expected {prefix!r}")
            ignored, blocked = (int(v, 16) for v in re.search(r"ign=(\w+) blk=(\w+)", line).groups())
            check(not ignored & SIGCHLD_BIT and blocked == 0, f"signals not reset: {line}")
        time.sleep(0.5)
        zombies = [p for p in os.listdir("/proc") if p.isdigit() and is_zombie_child(p, s.launcher.pid)]
        check(not zombies, f"zombie children left: {zombies}")


def is_zombie_child(pid, parent):
    try:
        with open(f"/proc/{pid}/stat") as f:
            fields = f.read().rsplit(")", 1)[1].split()
    except OSError:
        return False
    return fields[0] == "Z" and int(fields[1]) == parent


def check_warning():
    """BmpBtn5 asks first in a modal dialog: Cancel, Escape and closing it start nothing, OK and
    Enter start the CE installer; the launcher's buttons do not act while it is open."""
    with Session(wm=True) as s:
        s.start()
        installer = "INSTALL.exe cwd=" + s.disc
        for answer, starts in [("Escape", False), ("click Cancel", False), ("close", False),
                               ("Return", True), ("click OK", True)]:
            before = len(s.started())
            s.click(*centre("BmpBtn5"))
            dialog = wait_for(lambda: s.find_window("^Warning$"), "the Warning box")
            if answer == "Escape":
                props = s.x("xprop", "-id", dialog)
                for expected in ["_NET_WM_WINDOW_TYPE_DIALOG", "_NET_WM_STATE_MODAL",
                                 f"WM_TRANSIENT_FOR(WINDOW): window id # {int(s.window):#x}"]:
                    check(expected in props, f"dialog property missing: {expected}")
                s.screenshot("warning", window="root")
                s.click(*centre("BmpBtn1"))  # the launcher must not act
                time.sleep(0.5)
                check(len(s.started()) == before, "a launcher button acted under the box")
                check(s.find_window("^Warning$"), "the box went away on a launcher click")
            wait_for(lambda: "IsViewable" in s.x("xwininfo", "-id", dialog), "the box to show")
            if answer in ("Escape", "Return"):
                wait_for(lambda: s.x("xdotool", "getwindowfocus").strip() == dialog, "focus", 5)
                s.x("xdotool", "key", answer)
            elif answer == "close":
                s.x("wmctrl", "-i", "-c", dialog)
            else:
                info = s.x("xwininfo", "-id", dialog)
                w = int(re.search(r"Width: (\d+)", info).group(1))
                h = int(re.search(r"Height: (\d+)", info).group(1))
                # OK and Cancel, 75 x 23 each, 8 apart, at the right of the bottom bar.
                x = w - 12 - 75 // 2 - (83 if answer == "click OK" else 0)
                s.click(x, h - 12 - 23 // 2, window=dialog)
            wait_for(lambda: not s.find_window("^Warning$"), f"the box to close on {answer}")
            if starts:
                wait_for(lambda: len(s.started()) == before + 1, f"the installer on {answer}")
                check(s.started()[-1].startswith(installer + " "), f"started {s.started()[-1]}")
            else:
                time.sleep(0.5)
                check(len(s.started()) == before, f"{answer} started {s.started()[before:]}")


def check_no_folder():
    """A launcher whose own folder is too deep to be named starts nothing, not even what lies
    in the current folder, and says why."""
    with Session() as s:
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
        shutil.copy2(VELTRIX, os.path.join(s.disc, "veltrix"))
        for path in STUBS.values():
            s.plant(os.path.join(s.elsewhere, path), "planted " + os.path.basename(path))
        s.start()
        s.click(*centre("BmpBtn1"))
        s.click(*centre("BmpBtn3"))
        reason = "cannot find the launcher's own folder: File name too long"
        refused(s, [f"veltrix: cannot start {program}: {reason}"
                    for program in ["Tovarin-Nav.exe", "xdg-open"]])


def check_no_opener():
    """With no xdg-open in an absolute folder on PATH, Browse the CD starts nothing, though
    "." and an empty entry would find one on the disc or in the current folder, and says why."""
    with Session() as s:
        s.plant(os.path.join(s.disc, "rel", "xdg-open"), "planted xdg-open")
        s.start(path=os.pathsep.join([".", "", "rel"]))
        s.click(*centre("BmpBtn3"))
        refused(s, ["veltrix: cannot start xdg-open: not found in any absolute folder on PATH"])


def refused(s, reasons):
    """Waits until the launcher has said each of reasons, or started something; fails if it
    started anything."""
    wait_for(lambda: s.started() or all(r in s.said() for r in reasons), "the refusals", 5)
    time.sleep(0.3)
    check(not s.started(), f"started {s.started()}")


def check_close():
    """Exit and the window manager's close end the program with status 0; the window manager
    offers minimise and close, but neither maximise nor resize."""
    for how in ["Exit button", "window manager"]:
        with Session(wm=True) as s:
            s.start()
            actions = wait_for(lambda: s.x("xprop", "-id", s.window, "_NET_WM_ALLOWED_ACTIONS")
                               .partition("=")[2], "allowed actions", 5)
            check("_NET_WM_ACTION_CLOSE" in actions and "_NET_WM_ACTION_MINIMIZE" in actions,
                  f"close or minimise not offered: {actions}")
            check("MAXIMIZE" not in actions and "_NET_WM_ACTION_RESIZE" not in actions,
                  f"maximise or resize offered: {actions}")
            if how == "Exit button":
                s.click(*centre("BmpBtn4"))
            else:
                s.x("wmctrl", "-i", "-c", s.window)
            status = s.wait_exit()
            check(status == 0, f"{how}: exit status {status}")
            check(not s.started(), f"{how}: started {s.started()}")


def check_no_display():
    """Without a display the program says which one it tried and exits with status 1."""
    env = {k: v for k, v in os.environ.items() if k != "DISPLAY"}
    for display, message in [(None, "veltrix: cannot open display (no DISPLAY set)"),
                             (":4093", "veltrix: cannot open display ':4093'")]:
        if display:
            env["DISPLAY"] = display
        result = subprocess.run([VELTRIX], env=env, capture_output=True, text=True, timeout=30)
        check(result.returncode == 1, f"DISPLAY={display}: exit status {result.returncode}")
        check(message in result.stderr, f"DISPLAY={display}: said {result.stderr!r}")


CHECKS = {name[len("check_"):]: f for name, f in globals().items() if name.startswith("check_")}


def main():
    global VELTRIX, PICTURES
    if len(sys.argv) != 4 or sys.argv[1] not in CHECKS:
        sys.exit(f"usage: e2e.py {{{'|'.join(CHECKS)}}} VELTRIX PICTURES_DIR")
    VELTRIX, PICTURES = os.path.abspath(sys.argv[2]), sys.argv[3]
    try:
        CHECKS[sys.argv[1]]()
    except Failure as e:
        print(f"FAIL {sys.argv[1]}: {e}", file=sys.stderr)
        sys.exit(1)
    print(f"ok {sys.argv[1]}")


if __name__ == "__main__":
    main()

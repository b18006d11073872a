"""An X server of its own for one test, what is on its screen, and waits with bounds."""

import os
import re
import select
import shutil
import subprocess
import time


class Failure(Exception):
    pass


def check(condition, message):
    if not condition:
        raise Failure(message)


def wait_for(predicate, what, timeout=10.0, interval=0.05):
    """Polls predicate until it gives a true value and returns that; fails after timeout."""
    deadline = time.monotonic() + timeout
    while True:
        value = predicate()
        if value:
            return value
        if time.monotonic() > deadline:
            raise Failure("timed out waiting for " + what)
        time.sleep(interval)


def run(*cmd, env=None, check_rc=True, timeout=30):
    result = subprocess.run(cmd, env=env, capture_output=True, text=True, timeout=timeout)
    if check_rc and result.returncode != 0:
        raise Failure(f"{' '.join(cmd)} failed: {result.stderr.strip()}")
    return result.stdout


def stop(proc):
    """Ends a process we started, politely first."""
    if proc and proc.poll() is None:
        proc.terminate()
        try:
            proc.wait(5)
        except subprocess.TimeoutExpired:
            proc.kill()
            proc.wait()


# How much larger than a Wayland session's screen the X server that shows it is.
WAYLAND_MARGIN = 16

# weston without animations, and with its pointer at the cursor theme's usual size, whatever
# the theme installed: a case leaves out POINTER_BOX pixels around the pointer where the
# compositor draws it over what is compared.
WESTON_CONFIG = """[shell]
animation=none
close-animation=none
startup-animation=none
focus-animation=none
cursor-size=24
"""

# The pointer's picture reaches this far left and up of its hot spot, and this far across: room
# for the nearest size a theme has to 24 (32, or 48 for some).
POINTER_REACH = 8
POINTER_BOX = 64

# The window managers a case can run, each started with a home of its own.
WINDOW_MANAGERS = ("openbox", "fluxbox", "icewm", "i3")

# i3 with no bar and no key bindings; without a configuration it would start its wizard.
I3_CONFIG = """# i3 config file (v4)
font pango:DejaVu Sans 8
"""


class Display:
    """Xvfb on a free display number, and a window manager on it where one is wanted: openbox
    (wm=True), or any of WINDOW_MANAGERS by name.

    tmp is a folder of its own inside the case's: the grabs go there, and the case keeps those
    it is asked to."""

    def __init__(self, case, screen="1024x768x24", server_args=(), wm=False, wayland=False):
        self.case = case
        self.tmp = case.folder("session-")
        self.procs = []
        case.on_end(self.close)
        self.screen_size = tuple(map(int, screen.split("x")[:2]))
        if wayland:
            # Room beside the compositor's window for the pointer to enter it from: it takes
            # the pointer's moves only after it has come in.
            width, height, depth = screen.split("x")
            screen = f"{int(width) + WAYLAND_MARGIN}x{int(height) + WAYLAND_MARGIN}x{depth}"
        self.name = self._start_xvfb(screen, server_args)
        self.env = dict(os.environ, DISPLAY=self.name)
        # Where the user's pointer, keys and eyes are: this display, or in a Wayland session the
        # compositor's window on it, at its top-left corner.
        self.screen_env = self.env
        if wayland:
            self.screen_env = dict(self.env)
            self.user("xdotool", "mousemove", width, height)
            self.name = self._start_weston()
            self.env = dict(self.env, DISPLAY=self.name)
        self.wm = "openbox" if wm is True else wm
        if self.wm:
            self._start_wm(self.wm)

    def _start_wm(self, wm):
        home = os.path.join(self.tmp, "home")
        os.makedirs(home)
        env = dict(self.env, HOME=home, XDG_CONFIG_HOME=os.path.join(home, ".config"))
        if wm == "openbox":
            # Openbox runs the --startup command once it manages windows.
            ready = os.path.join(self.tmp, "wm-ready")
            self.procs.append(subprocess.Popen(
                ["openbox", "--sm-disable", "--startup", "touch " + ready], env=env,
                stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL))
            wait_for(lambda: os.path.exists(ready), "openbox")
            return
        if not shutil.which(wm):
            raise Failure(f"{wm} is not installed (scripts/install-deps.sh desktops)")
        command = [wm]
        if wm == "fluxbox":
            # No wallpaper: where no wallpaper tool is installed, fluxbox says so in a window
            # over the screen.
            config = os.path.join(home, ".fluxbox")
            os.makedirs(config)
            with open(os.path.join(config, "overlay"), "w") as f:
                f.write("background: none\n")
            with open(os.path.join(config, "init"), "w") as f:
                f.write(f"session.styleOverlay: {config}/overlay\n")
        elif wm == "i3":
            config = os.path.join(home, "i3-config")
            with open(config, "w") as f:
                f.write(I3_CONFIG)
            command += ["-c", config]
        elif wm != "icewm":
            raise Failure(f"no window manager {wm!r}; the harness knows {WINDOW_MANAGERS}")
        log = open(os.path.join(self.tmp, wm + ".log"), "w")
        self.procs.append(subprocess.Popen(command, env=env, stdout=log, stderr=log))
        log.close()
        # A window manager says it manages the screen by the root's _NET_SUPPORTING_WM_CHECK.
        wait_for(lambda: "window id" in self.x("xprop", "-root", "_NET_SUPPORTING_WM_CHECK",
                                               check_rc=False), wm)

    def _start_weston(self):
        """A Wayland session on this display: weston in a window of it (its X11 backend, which
        gives it a pointer and a keyboard; its headless one has none, and Xwayland ends on the
        first faked pointer motion), with Xwayland for X programs. Returns Xwayland's display.
        Its own runtime folder and socket; placing windows is the compositor's."""
        runtime = self.case.folder("runtime-")  # private, as a session's is
        socket = "wayland-" + os.path.basename(runtime)
        width, height = self.screen_size
        # The launcher runs on Xwayland here, not in a window of its own on the compositor.
        self.env.update(XDG_RUNTIME_DIR=runtime, WAYLAND_DISPLAY=socket,
                        VELTRIX_WINDOW_SYSTEM="x11")
        return start_weston(self.procs, self.tmp, self.env, socket, width, height)

    def _start_xvfb(self, screen, server_args):
        read_end, write_end = os.pipe()
        log = open(os.path.join(self.tmp, "xvfb.log"), "w")
        # -noreset: by default the server resets when its last client leaves, and a client that
        # connects meanwhile, such as the launcher just after an xdotool call, is turned away.
        self.procs.append(subprocess.Popen(
            ["Xvfb", "-displayfd", str(write_end), "-screen", "0", screen, "-nolisten", "tcp",
             "-noreset", *server_args], pass_fds=(write_end,), stdout=log, stderr=log))
        log.close()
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
        if not number.isdigit():
            with open(os.path.join(self.tmp, "xvfb.log")) as f:
                raise Failure("Xvfb did not start: " + f.read()[-2000:])
        return ":" + number

    def x(self, *cmd, check_rc=True):
        """Runs an X client on this display and returns what it printed."""
        return run(*cmd, env=self.env, check_rc=check_rc)

    # Windows and the pointer ---------------------------------------------------------------

    def find_window(self, pattern):
        """The first visible window whose name matches the pattern, or None."""
        out = self.x("xdotool", "search", "--onlyvisible", "--name", pattern, check_rc=False)
        return out.split()[0] if out.split() else None

    def geometry(self, window):
        """Where a window's inside is on the screen, and its size: (x, y, width, height)."""
        info = self.x("xwininfo", "-id", window)
        return tuple(int(re.search(pattern + r":\s+(-?\d+)", info).group(1)) for pattern in
                     ["Absolute upper-left X", "Absolute upper-left Y", "Width", "Height"])

    def other_window(self):
        """Opens a window of another program (xmessage) at the screen's lower right, where the
        launcher is not, and returns it once it shows."""
        self.procs.append(subprocess.Popen(["xmessage", "-geometry", "+700+650", "elsewhere"],
                                           env=self.env, stdout=subprocess.DEVNULL,
                                           stderr=subprocess.DEVNULL))
        return wait_for(lambda: self.find_window("^xmessage$"), "another program's window")

    def viewable(self, window):
        return "IsViewable" in self.x("xwininfo", "-id", window, check_rc=False)

    def move(self, x, y):
        self.user("xdotool", "mousemove", str(x), str(y))

    def click(self, x, y, button=1):
        self.user("xdotool", "mousemove", str(x), str(y), "click", str(button))

    def user(self, *cmd):
        """Runs an X client where the user's input and eyes are: on this display, or in a
        Wayland session on the compositor's screen."""
        return run(*cmd, env=self.screen_env)

    # What is on the screen -----------------------------------------------------------------

    def grab(self, name, rect=None):
        """The screen, or the rectangle (x, y, w, h) of it, as a PNG file in the case's folder.

        A plain grab of the root window: the server's composed screen, as the user sees it,
        with whatever window lies on top."""
        path = os.path.join(self.tmp, name + ".png")
        self.user("import", "-silent", "-window", "root", *(crop(rect) if rect else []), path)
        return path

    def pixels(self, rect):
        """The colours of a screen rectangle, by position inside it: {(x, y): (r, g, b)}."""
        text = self.user("import", "-silent", "-window", "root", *crop(rect), "-depth", "8",
                         "txt:-")
        return {(int(x), int(y)): tuple(map(int, c)) for x, y, *c in
                re.findall(r"^(\d+),(\d+): \((\d+),(\d+),(\d+)", text, re.MULTILINE)}

    def keep(self, path, name):
        return self.case.keep(path, name)

    def close(self):
        while self.procs:
            stop(self.procs.pop())

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.close()


def read_tail(path, limit=4000):
    """The end of a log (all of it with no limit), or nothing where it is not there yet."""
    try:
        with open(path) as f:
            return f.read()[-limit if limit else 0:]
    except FileNotFoundError:
        return ""


# Pictures --------------------------------------------------------------------------------


def start_weston(procs, tmp, env, socket, width, height, scale=1):
    """weston in a window of the X display env names (its X11 backend, which gives it a pointer
    and a keyboard), on socket, its output width x height device pixels at scale, with Xwayland
    for X programs; its processes join procs. Returns Xwayland's display once weston's X window
    manager runs."""
    log = os.path.join(tmp, "weston.log")
    # No animations: a closing window's fading picture takes the clicks meant for what is under
    # it until it has gone.
    config = os.path.join(tmp, "weston.ini")
    with open(config, "w") as f:
        f.write(WESTON_CONFIG)
    weston = subprocess.Popen(
        ["weston", "--config=" + config, "--backend=x11-backend.so", "--use-pixman",
         "--xwayland", "--socket=" + socket, f"--width={width // scale}",
         f"--height={height // scale}", f"--scale={scale}", "--idle-time=0", "--log=" + log],
        env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    procs.append(weston)

    def display():
        if weston.poll() is not None:
            raise Failure("weston ended: " + read_tail(log))
        found = re.search(r"xserver listening on display (:\d+)", read_tail(log, None))
        return found and found.group(1)
    name = wait_for(display, "weston's Xwayland display", 20)
    # Xwayland ends when its last client leaves, and its resources with it; a session's settings
    # daemon stays connected, and so does this.
    procs.append(subprocess.Popen(["xprop", "-root", "-spy"], env=dict(env, DISPLAY=name),
                                  stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL))
    wait_for(lambda: "created wm" in read_tail(log, None), "weston's X window manager", 20)
    return name

def crop(rect):
    """ImageMagick's options that cut a picture to the rectangle (x, y, w, h)."""
    return ["-crop", "{2}x{3}+{0}+{1}".format(*rect), "+repage"]


def differing_pixels(actual, expected, fuzz=None):
    """How many pixels differ between two pictures of the same size; with fuzz (a percentage),
    by more than that distance in colour."""
    options = ["-fuzz", f"{fuzz}%"] if fuzz else []
    result = subprocess.run(["compare", *options, "-metric", "AE", actual, expected, "null:"],
                            capture_output=True, text=True, timeout=30)
    try:
        return int(float(result.stderr.split()[0]))
    except (IndexError, ValueError):
        raise Failure(f"compare failed: {result.stderr.strip()}")


def mean_error(actual, expected):
    """The mean distance in colour between two pictures of the same size, from 0 to 1."""
    result = subprocess.run(["compare", "-metric", "MAE", actual, expected, "null:"],
                            capture_output=True, text=True, timeout=30)
    try:
        return float(result.stderr.split("(")[1].split(")")[0])
    except (IndexError, ValueError):
        raise Failure(f"compare failed: {result.stderr.strip()}")


def masked(path, rects, out):
    """A copy of the picture with the rectangles (x, y, w, h) blacked out, or the picture itself."""
    if not rects:
        return path
    draws = []
    for x, y, w, h in rects:
        draws += ["-draw", f"rectangle {x},{y} {x + w - 1},{y + h - 1}"]
    run("convert", path, "-fill", "black", *draws, out)
    return out

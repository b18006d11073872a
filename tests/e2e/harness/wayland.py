"""The Linux program in a native Wayland window: weston or sway in a window on the case's Xvfb
(their X11 backends, so that xdotool there is the seat's pointer and keyboard), each with
Xwayland for the launcher's message boxes.

sway refuses to run as root: it runs as an unprivileged user of its own (SWAY_USER), made where
missing. Neither compositor tells a client where its window is, so the client area is found on
the screen by its first frame."""

import json
import os
import pwd
import re
import subprocess

from .buttons import HEIGHT, WIDTH, device_rect
from .display import (POINTER_BOX, POINTER_REACH, WAYLAND_MARGIN, Failure, crop, start_weston,
                      masked, read_tail, run, wait_for)
from .x11 import STUB_SCRIPT, X11Launcher, covers

SWAY_USER = "veltrix-e2e"

SWAY_CONFIG = """output * bg #336699 solid_color
output * resolution {width}x{height} scale {scale}
default_border none
default_floating_border none
focus_follows_mouse no
exec sh -c 'xhost +si:localuser:root; echo "$DISPLAY" > {home}/xwayland-display'
"""



def unprivileged_user():
    """The user sway runs as: (uid, gid), made as a system user without a home if missing."""
    try:
        entry = pwd.getpwnam(SWAY_USER)
    except KeyError:
        # Another case may make it at the same moment: then it is there all the same.
        subprocess.run(["useradd", "--system", "--user-group", "--no-create-home", "--home-dir",
                        "/nonexistent", "--shell", "/usr/sbin/nologin", SWAY_USER],
                       capture_output=True, timeout=30)
        entry = pwd.getpwnam(SWAY_USER)
    return entry.pw_uid, entry.pw_gid


# The stand-in programs of X11Launcher, each also logging the activation token it was handed.
TOKEN_STUB_SCRIPT = STUB_SCRIPT.replace(
    '" blk=" blocked', '" blk=" blocked " token=" ENVIRON["XDG_ACTIVATION_TOKEN"]')


class WaylandLauncher(X11Launcher):
    """veltrix on a compositor ("weston" or "sway") at an integer scale, on a screen of
    size (width, height) in the compositor's pixels. The launcher's environment names the
    compositor (WAYLAND_DISPLAY) and its Xwayland (DISPLAY); the pointer, the keys and the grabs
    go to the case's Xvfb, where the compositor's window is at the top-left corner. sway's
    Xwayland lets in its own user only: it is told to let in root, who runs the launcher and the
    X tools."""

    @staticmethod
    def plant(path, name=None):
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "w") as f:
            f.write(TOKEN_STUB_SCRIPT % (name or os.path.basename(path)))
        os.chmod(path, 0o755)

    def __init__(self, case, compositor, scale=1, size=(1040, 784), **options):
        width, height = size
        super().__init__(case, screen=f"{width + WAYLAND_MARGIN}x{height + WAYLAND_MARGIN}x24",
                         **options)
        self.compositor = compositor
        self.scale = scale
        self.dpi = 96 * scale
        self.size = size
        # The user's side: the Xvfb that shows the compositor's output.
        self.screen_env = dict(self.env)
        self.user("xdotool", "mousemove", str(width), str(height))
        self.runtime = self.case.folder("runtime-")
        if compositor == "weston":
            xwayland = self._start_weston_session()
        elif compositor == "sway":
            xwayland = self._start_sway()
        else:
            raise Failure(f"no compositor {compositor!r}")
        self.env.update(XDG_RUNTIME_DIR=self.runtime, WAYLAND_DISPLAY=self.socket,
                        DISPLAY=xwayland)
        self.found_at = None

    def _start_weston_session(self):
        self.socket = "wayland-veltrix"
        width, height = self.size
        env = dict(self.screen_env, XDG_RUNTIME_DIR=self.runtime)
        return start_weston(self.procs, self.tmp, env, self.socket, width, height, self.scale)

    def _start_sway(self):
        uid, gid = unprivileged_user()
        # The case's folders are root's: the compositor's user may pass through them to its own.
        for folder in (self.case.tmp, self.tmp):
            os.chmod(folder, 0o711)
        home = self.case.folder("sway-home-")
        for folder in (home, self.runtime):
            os.chown(folder, uid, gid)
            os.chmod(folder, 0o700)
        width, height = self.size
        config = os.path.join(home, "config")
        with open(config, "w") as f:
            f.write(SWAY_CONFIG.format(width=width, height=height, scale=self.scale, home=home))
        os.chown(config, uid, gid)
        log = os.path.join(home, "sway.log")
        env = dict(DISPLAY=self.name, HOME=home, XDG_RUNTIME_DIR=self.runtime,
                   PATH=os.environ.get("PATH", "/usr/bin:/bin"), WLR_BACKENDS="x11",
                   WLR_RENDERER="pixman", WLR_X11_OUTPUTS="1")
        with open(log, "w") as out:
            os.chown(log, uid, gid)
            sway = subprocess.Popen(["sway", "--config", config, "--debug"], env=env, user=uid,
                                    group=gid, extra_groups=[], stdout=out,
                                    stderr=subprocess.STDOUT)
        self.procs.append(sway)

        def socket():
            if sway.poll() is not None:
                raise Failure("sway ended: " + read_tail(log))
            return next((n for n in os.listdir(self.runtime) if re.fullmatch(r"wayland-\d+", n)),
                        None)
        self.socket = wait_for(socket, "sway's socket", 20)
        self.grim_env = dict(os.environ, XDG_RUNTIME_DIR=self.runtime, WAYLAND_DISPLAY=self.socket)
        # Xwayland starts when its first client connects: the one that keeps it up.
        name = wait_for(lambda: read_tail(os.path.join(home, "xwayland-display")).strip(),
                        "sway's Xwayland display", 20)
        self.procs.append(subprocess.Popen(["xprop", "-root", "-spy"], env=dict(
            env, DISPLAY=name), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL))
        return name

    def sway_ipc(self):
        """The path of sway's command socket."""
        return next(os.path.join(self.runtime, n) for n in os.listdir(self.runtime)
                    if n.startswith("sway-ipc."))

    def start_session_bus(self):
        """The session bus, in the runtime folder the compositor's socket is in."""
        super().start_session_bus()
        self.env["XDG_RUNTIME_DIR"] = self.runtime

    def accessibility_bus_named(self):
        """In a Wayland session the bus launcher names the bus on the session bus alone, as
        org.a11y.Bus's address."""
        reply = run("dbus-send", "--session", "--dest=org.a11y.Bus", "--print-reply",
                    "/org/a11y/bus", "org.a11y.Bus.GetAddress", env=self.env, check_rc=False)
        return "unix:" in reply

    # The launcher's window -------------------------------------------------------------------

    def start(self, *args, env=None):
        """Starts the launcher and waits for its whole first frame: presented, then found on
        the screen."""
        self.move(*self.corner)  # off where the window opens
        with open(self.trace, "w") as err:
            self.launcher = subprocess.Popen(
                [os.path.join(self.disc, "veltrix"), *args], cwd=self.elsewhere,
                env=env or self.env, stdout=subprocess.DEVNULL, stderr=err)
        _, _, w, h = device_rect((0, 0, WIDTH, HEIGHT), self.dpi)
        wait_for(lambda: self.alive() and covers(self.presents(), (0, 0, w, h)),
                 "the first frame", 30)
        fell_back = [line for line in self.said() if line.endswith("trying X11")]
        if fell_back:
            raise Failure(f"not in a Wayland window: {fell_back}")
        self.found_at = wait_for(self._find_client, "the first frame on the screen", 10)
        self.window = "wayland"
        return self.window

    def _find_client(self):
        """Where the screen shows the first frame's middle row at its own place: the client
        area's top-left corner, or None."""
        expected = self.expected_client()
        _, _, w, h = device_rect((0, 0, WIDTH, HEIGHT), self.dpi)
        row = h // 2
        want = subprocess.run(["convert", expected, "-crop", f"{w}x1+0+{row}", "rgb:-"],
                              capture_output=True, timeout=30, check=True).stdout
        shot = self.grab("find")
        screen = subprocess.run(["convert", shot, "rgb:-"], capture_output=True, timeout=30,
                                check=True).stdout
        width = int(run("identify", "-format", "%w", shot))
        stride = 3 * width
        for y in range(row, len(screen) // stride):
            at = screen.find(want, y * stride, (y + 1) * stride) - y * stride
            if at >= 0 and at % 3 == 0:
                return at // 3, y - row
        return None

    @property
    def corner(self):
        """A point on the compositor's screen away from the launcher's window. The pointer stays
        on that screen: on the Xvfb, which has no window manager, the keyboard's focus follows
        the pointer, and the compositor's window getting it back makes weston press keys of its
        own (an Escape that answered the Warning box as it opened)."""
        return self.size[0] - 2, self.size[1] - 2

    @property
    def origin(self):
        # A launcher that fell back to X11 is found by its window on Xwayland.
        return self.found_at if self.window == "wayland" else super().origin

    def geometry(self, window):
        """The client area on the screen (x, y, w, h); a box's on Xwayland by its X window."""
        if window != "wayland":
            return super().geometry(window)
        _, _, w, h = device_rect((0, 0, WIDTH, HEIGHT), self.dpi)
        return (*self.found_at, w, h)

    # The message box: a Wayland window of the launcher's, which no X tool sees -------------

    def screen_before_box(self):
        """Keeps the screen as it is before a box opens, which weston's box is found against."""
        self.before_box = self.grab("before-box")

    def _sway_window(self, title):
        """sway's node of the visible window titled so, or None."""
        def walk(node):
            if node.get("name") == title and node.get("visible"):
                return node
            for child in node.get("nodes", []) + node.get("floating_nodes", []):
                found = walk(child)
                if found:
                    return found
            return None
        return walk(json.loads(run("swaymsg", "-s", self.sway_ipc(), "-t", "get_tree")))

    def find_box(self, title="Warning", hidden=()):
        """The box's client area on the screen (x, y, w, h) while it shows, else None: from
        sway's tree of windows, or on weston where the screen differs from how it was before
        the box (screen_before_box), the pointer and the hidden rectangles left out (what the
        launcher may draw otherwise meanwhile)."""
        if self.compositor == "sway":
            node = self._sway_window(title)
            if not node:
                return None
            r = node["rect"]
            return tuple(v * self.scale for v in (r["x"], r["y"], r["width"], r["height"]))
        now = self.grab("box")
        hidden = [self.pointer_area(), *hidden]
        before = masked(self.before_box, hidden, self.before_box[:-4] + "-masked.png")
        after = masked(now, hidden, now[:-4] + "-masked.png")
        diff = os.path.join(self.tmp, "box-diff.png")
        subprocess.run(["compare", "-metric", "AE", "-compose", "src", "-highlight-color", "white",
                        "-lowlight-color", "black", before, after, diff], capture_output=True,
                       timeout=30)
        w, h, x, y = (int(v) for v in
                      run("convert", diff, "-trim", "-format", "%w %h %X %Y", "info:").split())
        if w <= 100 or h <= 50:
            return None
        # The box is its white text area above its grey bar of buttons (two margins of 12 units
        # around a button 23 high): found by the white inside what changed.
        tw, th, tx, ty = (int(v) for v in run(
            "convert", now, *crop((x, y, w, h)), "-fill", "black", "+opaque", "white", "-trim",
            "-format", "%w %h %X %Y", "info:").split())
        bar = (2 * 12 + 23) * self.scale
        return x + tx, y + ty, tw, th + bar

    def box_focused(self, title="Warning"):
        """Whether the box has the keyboard's focus: sway says so; weston gives a new window the
        focus, and tells no one."""
        if self.compositor != "sway":
            return True
        node = self._sway_window(title)
        return bool(node and node.get("focused"))

    def pointer_area(self):
        """Where the compositor may draw the pointer's picture: (x, y, w, h)."""
        found = re.search(r"x:(\d+) y:(\d+)", self.user("xdotool", "getmouselocation"))
        x, y = map(int, found.groups())
        reach, side = POINTER_REACH * self.scale, POINTER_BOX * self.scale
        return x - reach, y - reach, side, side

    def grab(self, name, rect=None):
        """The compositor's screen, or the rectangle of it: sway's through grim, which leaves the
        pointer out; weston's from the Xvfb that shows it."""
        if self.compositor != "sway":
            return super().grab(name, rect)
        path = os.path.join(self.tmp, name + ".png")
        # The whole output at its own scale, then cut: grim's -g takes the compositor's units.
        run("grim", path, env=self.grim_env)
        if rect:
            run("convert", path, *crop(rect), path)
        return path

    def pixels(self, rect):
        path = self.grab("pixels", rect)
        text = run("convert", path, "-depth", "8", "txt:-")
        return {(int(x), int(y)): tuple(map(int, c)) for x, y, *c in
                re.findall(r"^(\d+),(\d+): \((\d+),(\d+),(\d+)", text, re.MULTILINE)}


def preview(program, out, scale, *options):
    """The frame veltrix-preview renders at scale, as a PNG file."""
    bmp = out[:-4] + ".bmp"
    run(program, bmp, "--scale", str(scale), *options)
    run("convert", bmp, "-type", "TrueColor", out)
    return out

"""The Linux program on an X server of its own.

The case's options give the program (--veltrix) and the pictures (--pictures)."""

import json
import os
import re
import shutil
import signal
import socket
import subprocess

from .fake_bus import FakeBus
from .launcher import Launcher
from .display import Failure, run, wait_for

# The bus launcher of the accessibility bus, where Debian and others put it.
BUS_LAUNCHERS = ["/usr/libexec/at-spi-bus-launcher", "/usr/lib/at-spi2-core/at-spi-bus-launcher"]
ACCESSIBILITY_BUS_CONFIG = "/usr/share/defaults/at-spi2/accessibility.conf"
SPEECH_MODULES = "/usr/lib/speech-dispatcher-modules"
# Orca refuses to start while another of the user's runs, on any display; each case's runs on
# a display and buses of its own, so it is told of none. Run isolated (-I), so that no folder
# named orca where the test runs can stand in for Orca's own modules.
ORCA_ALONGSIDE_OTHERS = """import runpy, sys
sys.argv = sys.argv[1:]
main = runpy.run_path(sys.argv[0], run_name="orca_command")["main"]
main.__globals__["otherOrcas"] = lambda: []
sys.exit(main())
"""
ATSPI_WALK = os.path.join(os.path.dirname(os.path.dirname(os.path.abspath(__file__))),
                          "atspi_walk.py")

# Each stand-in records its name, its arguments, its working folder and its ignored and blocked
# signals, one line a start, in the one log all of them share, so the order of starts shows.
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


class X11Launcher(Launcher):
    """veltrix in the disc folder, with the file browser a stand-in on the PATH too. It reports
    every rectangle it copies to the screen on its standard error (VELTRIX_TRACE_PRESENT).

    PATH begins with "." and an empty entry, which would mean the disc's folder for the program
    started, and both the disc's folder and the current one hold an xdg-open of their own: the
    launcher must pass over them all, so that neither ever runs."""

    face = (240, 240, 240)
    info_background = (255, 255, 225)

    def __init__(self, case, dpi=None, **display_options):
        super().__init__(case, **display_options)
        if dpi is not None:
            # As a desktop sets its scale: Xft.dpi in the root window's resources.
            subprocess.run(["xrdb", "-nocpp", "-merge"], input=f"Xft.dpi: {dpi}\n", text=True,
                           env=self.env, check=True, timeout=30)
        self.dpi = dpi if isinstance(dpi, int) else 96
        self.log = os.path.join(self.tmp, "started.log")
        self.stopped = []  # processes stopped on purpose
        self.lay_out_disc(case.options.veltrix, "veltrix", self.plant)
        bin_dir = os.path.join(self.tmp, "bin")
        self.plant(os.path.join(bin_dir, "xdg-open"))
        for folder in [self.disc, self.elsewhere]:
            self.plant(os.path.join(folder, "xdg-open"), "planted xdg-open")
        # The user's home, where the file browser starts, off the disc.
        self.home = os.path.join(self.tmp, "user-home")
        os.makedirs(self.home)
        self.env.update(VELTRIX_E2E_LOG=self.log, VELTRIX_TRACE_PRESENT="1", HOME=self.home,
                        PATH=os.pathsep.join([".", "", bin_dir, os.environ.get("PATH", "")]))

    def close(self):
        # A stopped process takes a termination only once it goes on.
        for proc in self.stopped:
            if proc.poll() is None:
                os.kill(proc.pid, signal.SIGCONT)
        super().close()

    @staticmethod
    def plant(path, name=None):
        """A stand-in program at path that logs itself as name (its file's name unless told)."""
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "w") as f:
            f.write(STUB_SCRIPT % (name or os.path.basename(path)))
        os.chmod(path, 0o755)

    def start(self, *args, path=None):
        """Starts the launcher, with path as its PATH if given, and waits for its first frame on
        the screen."""
        self.x("xdotool", "mousemove", "0", "0")
        env = self.env if path is None else dict(self.env, PATH=path)
        self.spawn([os.path.join(self.disc, "veltrix"), *args], timeout=30, env=env)
        # The first frame: what the first exposes ask for, drawn on opening, of the part on the
        # screen; one whole rectangle, or in parts under some window managers (fluxbox).
        wait_for(lambda: covers(self.presents(), self._visible_part()), "the first frame")
        return self.window

    def _visible_part(self):
        """The part of the client area that can be seen, in client coordinates (x, y, w, h): on
        the screen, and inside the work area where the window manager keeps panels."""
        x, y, w, h = self.geometry(self.window)
        work = self.x("xprop", "-root", "_NET_WORKAREA", check_rc=False).partition("=")[2]
        ax, ay, aw, ah = (list(map(int, re.findall(r"\d+", work)))[:4] or
                          [0, 0, *self.screen_size])
        left, top = max(0, ax - x), max(0, ay - y)
        right, bottom = min(w, ax + aw - x), min(h, ay + ah - y)
        return left, top, right - left, bottom - top

    def presents(self):
        """The rectangles the launcher copied to the screen so far: (x, y, w, h)."""
        with open(self.trace) as f:
            return [tuple(map(int, m.groups())) for m in
                    re.finditer(r"veltrix: present (\d+) (\d+) (\d+) (\d+)", f.read())]

    def said(self):
        """What the launcher wrote on its standard error, but its present traces: its lines."""
        with open(self.trace) as f:
            return [line for line in f.read().splitlines() if "veltrix: present " not in line]

    def started(self):
        """One line for each program started so far, in order."""
        if not os.path.exists(self.log):
            return []
        with open(self.log) as f:
            return f.read().splitlines()

    def tooltips(self):
        """The tooltip windows on the screen: (x, y, outer width, outer height) each."""
        found = []
        tree = self.x("xwininfo", "-root", "-children")
        for wid, w, h, x, y in re.findall(r"(0x[0-9a-f]+) .*?(\d+)x(\d+)\+(-?\d+)\+(-?\d+)", tree):
            if "TOOLTIP" not in self.x("xprop", "-id", wid, "_NET_WM_WINDOW_TYPE", check_rc=False):
                continue
            if self.viewable(wid):
                # The listing's size is inside the window's border; its place is outside it.
                info = self.x("xwininfo", "-id", wid)
                border = 2 * int(re.search(r"Border width: (\d+)", info).group(1))
                found.append((int(x), int(y), int(w) + border, int(h) + border))
        return found

    # Screen readers ------------------------------------------------------------------------

    def start_session_bus(self):
        """A session bus of this case's own, with the system's services: the accessibility bus
        among them, which its launcher starts when first asked."""
        self.env["XDG_RUNTIME_DIR"] = self.case.folder("runtime-")  # private, as mkdtemp makes it
        # What a screen reader turns on (accessibility, which the bus launcher keeps in the
        # desktop's settings) goes with the session, not to the user's settings.
        self.env["GSETTINGS_BACKEND"] = "memory"
        self.env["DBUS_SESSION_BUS_ADDRESS"] = self._bus_daemon(["--session"])

    def _bus_daemon(self, options):
        """Starts a D-Bus daemon with options; returns its address."""
        # Its complaint that it may not raise its file limit says nothing about the test.
        daemon = subprocess.Popen(["dbus-daemon", *options, "--nofork", "--print-address=1"],
                                  env=self.env, stdout=subprocess.PIPE,
                                  stderr=subprocess.DEVNULL, text=True)
        self.procs.append(daemon)
        return daemon.stdout.readline().strip()

    def start_accessibility_bus(self):
        """A session bus, and the accessibility bus on it for this display: the bus launcher
        names it in the root window's AT_SPI_BUS, where the launcher and pyatspi find it."""
        self.start_session_bus()
        launcher = next((path for path in BUS_LAUNCHERS if os.path.exists(path)), None)
        if not launcher:
            raise Failure("no at-spi-bus-launcher in " + ", ".join(BUS_LAUNCHERS))
        self.procs.append(subprocess.Popen([launcher, "--launch-immediately", "--a11y=1"],
                                           env=self.env, stdout=subprocess.DEVNULL,
                                           stderr=subprocess.DEVNULL))
        wait_for(self.accessibility_bus_named, "the accessibility bus")

    def accessibility_bus_named(self):
        """Whether the bus launcher has named the accessibility bus where it names it."""
        return "AT_SPI_BUS(STRING)" in self.x("xprop", "-root", "AT_SPI_BUS")

    def stopped_accessibility_bus(self):
        """An accessibility bus named on the root window, as the bus launcher names one, whose
        daemon is stopped (SIGSTOP): it takes connections and never answers."""
        address = self._bus_daemon(["--config-file=" + ACCESSIBILITY_BUS_CONFIG])
        daemon = self.procs[-1]
        self.x("xprop", "-root", "-f", "AT_SPI_BUS", "8s", "-set", "AT_SPI_BUS", address)
        os.kill(daemon.pid, signal.SIGSTOP)
        self.stopped.append(daemon)

    def silent_bus(self):
        """The address of a socket that takes connections and never reads from them."""
        path = os.path.join(self.tmp, "silent-bus")
        listener = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
        listener.bind(path)
        listener.listen(16)
        self.case.on_end(listener.close)
        return "unix:path=" + path

    def probe_only_bus(self, hello):
        """A fake accessibility bus (FakeBus) that answers the launcher's first Hello as hello
        says ("welcome" or "refuse") and no other connection's; named by the environment."""
        bus = FakeBus(os.path.join(self.tmp, "probe-only-bus"), hello)
        self.case.on_end(bus.close)
        self.env["AT_SPI_BUS_ADDRESS"] = "unix:path=" + os.path.join(self.tmp, "probe-only-bus")
        return bus

    def set_accessibility(self, enabled):
        """Turns accessibility on or off on the session bus, as a screen reader or the
        desktop's settings do: org.a11y.Status's IsEnabled."""
        run("dbus-send", "--session", "--dest=org.a11y.Bus", "--print-reply", "/org/a11y/bus",
            "org.freedesktop.DBus.Properties.Set", "string:org.a11y.Status", "string:IsEnabled",
            f"variant:boolean:{'true' if enabled else 'false'}", env=self.env)

    def start_screen_reader(self):
        """Orca on this display, speaking through a speech-dispatcher of its own whose output
        module writes each phrase to a file as a line (speech()). Returns once Orca has said
        that it is on."""
        folder = self.case.folder("speech-")
        self.speech_file = os.path.join(folder, "said.txt")
        os.makedirs(os.path.join(folder, "modules"))
        # The generic module runs the command for each phrase, with $DATA quoted for the shell.
        with open(os.path.join(folder, "modules", "file.conf"), "w") as f:
            command = f"echo \\'$DATA\\' >> {self.speech_file}"
            f.write(f'GenericExecuteSynth "{command}"\n'
                    'GenericLanguage "en" "en" "utf-8"\nAddVoice "en" "MALE1" "default"\n')
        with open(os.path.join(folder, "speechd.conf"), "w") as f:
            f.write(f'LogDir "{folder}"\nAddModule "file" "sd_generic" "file.conf"\n'
                    'DefaultModule file\nDefaultLanguage "en"\nAudioOutputMethod "alsa"\n')
        # No sound card: the module still opens its audio output, which goes nowhere.
        with open(os.path.join(folder, ".asoundrc"), "w") as f:
            f.write("pcm.!default { type null }\n")
        env = dict(self.env, HOME=folder,
                   SPEECHD_ADDRESS="unix_socket:" + os.path.join(folder, "sock"))
        self.procs.append(subprocess.Popen(
            ["speech-dispatcher", "--run-single", "--timeout", "0", "--config-dir", folder,
             "--socket-path", os.path.join(folder, "sock"), "--module-dir", SPEECH_MODULES,
             "--pid-file", os.path.join(folder, "pid")], env=env,
            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL))
        wait_for(lambda: os.path.exists(os.path.join(folder, "sock")), "speech-dispatcher")
        orca_log = open(os.path.join(folder, "orca.log"), "w")
        self.procs.append(subprocess.Popen(
            ["/usr/bin/python3", "-I", "-c", ORCA_ALONGSIDE_OTHERS, shutil.which("orca") or "orca",
             "--user-prefs", os.path.join(folder, "orca")], env=env,
            stdout=orca_log, stderr=subprocess.STDOUT))
        orca_log.close()
        # Orca takes some seconds to start, the more on a busy machine.
        try:
            wait_for(lambda: "Screen reader on." in self.speech(), "Orca to speak", 60)
        except Failure as e:
            raise Failure(f"{e}; Orca said on its output: {read(orca_log.name)[-2000:]}")

    def speech(self):
        """What Orca has said so far, one phrase a line."""
        if not os.path.exists(self.speech_file):
            return []
        with open(self.speech_file) as f:
            return [line.strip() for line in f.read().splitlines()]

    def hear(self, phrases, since, what, timeout=15):
        """Waits for Orca to say phrases in this order, among what it said after the first
        since lines; returns all it said after them."""
        def heard():
            said = self.speech()[since:]
            rest = iter(said)
            return said if all(any(p == line for line in rest) for p in phrases) else None
        try:
            return wait_for(heard, what, timeout)
        except Failure as e:
            raise Failure(f"{e}; Orca said {self.speech()[since:]}")

    def atspi(self, *args, check_rc=True):
        """What atspi_walk.py says of the launcher's application, run by the system's python3.
        The application goes by its window's caption, in lower case."""
        return run("/usr/bin/python3", "-B", ATSPI_WALK, args[0], self.layout.caption.lower(),
                   *args[1:], env=self.env, check_rc=check_rc)

    def accessible_tree(self):
        """The launcher's tree on the accessibility bus, once it is there: one dict a node, in
        the order walked (the application, the frame, the buttons)."""
        return wait_for(lambda: [json.loads(line) for line in
                                 self.atspi("walk", check_rc=False).splitlines()],
                        "the launcher on the accessibility bus")

    def atspi_events(self, log, seconds):
        """Starts printing the launcher's focus and pressed events to log; returns the process
        once it listens."""
        with open(log, "w") as out:
            events = subprocess.Popen(["/usr/bin/python3", "-B", ATSPI_WALK, "events", "veltrix",
                                       str(seconds)], env=self.env, stdout=out,
                                      stderr=subprocess.STDOUT)
        self.procs.append(events)
        wait_for(lambda: "ready" in read(log).splitlines(), "the event listener")
        return events


def covers(rects, area):
    """Whether the rectangles (x, y, w, h) together cover the area, row by row."""
    ax, ay, aw, ah = area
    for row in range(ay, ay + ah):
        reach = ax
        for x, y, w, h in sorted(r for r in rects if r[1] <= row < r[1] + r[3]):
            if x > reach:
                break
            reach = max(reach, x + w)
        if reach < ax + aw:
            return False
    return True


def read(path):
    with open(path) as f:
        return f.read()

"""Veltrix.exe under Wine on an X server of its own.

The case's options give the program (--veltrix), the stand-in installer (--stub), the probe
(--probe), the pictures (--pictures) and the prefix that init_prefix() prepared (--prefix).
Each launcher copies that prefix and runs its own wineserver, so cases may run side by side."""

import os
import subprocess

from .display import check, run, stop
from .launcher import Launcher

WINE_ENV = {
    "WINEDEBUG": "-all",
    # No desktop menu entries, and no offers to install Mono or Gecko.
    "WINEDLLOVERRIDES": "winemenubuilder.exe=d;mscoree=d;mshtml=d",
    "WINEARCH": "win32",
}


def init_prefix(prefix):
    """Makes the prefix that every case copies, once per run."""
    run("rm", "-rf", prefix)
    env = dict(os.environ, WINEPREFIX=prefix, **WINE_ENV)
    run("wineboot", "-i", env=env, timeout=240)
    run("wineserver", "-w", env=env, timeout=60)
    check(os.path.isfile(os.path.join(prefix, "system.reg")),
          f"wineboot made no prefix in {prefix}")


class WineLauncher(Launcher):
    """Veltrix.exe in the disc folder with the stub as each installer, in a copy of the prefix.
    The button face and hint colours are the ones this Wine paints with, read by the probe."""

    prefix = None  # until it is copied
    patience = 10  # Wine paints later than the X11 program, more so when cases run side by side

    def __init__(self, case, disc="VeltrixDisc", dpi=96, version=None, **display_options):
        super().__init__(case, disc, **display_options)
        options = case.options
        self.probe_exe = options.probe
        self.prefix = os.path.join(self.tmp, "prefix")
        run("cp", "-a", options.prefix, self.prefix)
        self.env.update(WINE_ENV, WINEPREFIX=self.prefix)
        if dpi != 96:
            # The screen's scale as Wine's configuration sets it: the prefix's LogPixels.
            for key in [r"HKCU\Control Panel\Desktop",
                        r"HKLM\System\CurrentControlSet\Hardware Profiles\Current\Software\Fonts"]:
                self.x("wine", "reg", "add", key, "/v", "LogPixels", "/t", "REG_DWORD", "/d",
                       str(dpi), "/f")
            self.dpi = dpi
        if version:
            # The Windows this prefix poses as, as Wine's configuration sets it.
            self.x("wine", "reg", "add", r"HKCU\Software\Wine", "/v", "Version", "/d", version, "/f")
        self.move(5, 5)
        self.lay_out_disc(options.veltrix, "Veltrix.exe",
                          lambda path: run("cp", options.stub, path))
        self.exe = os.path.join(self.disc, "Veltrix.exe")
        # winepath cuts a path at 260 characters: only the session's folder goes through it.
        self.disc_win = "\\".join([self.x("winepath", "-w", self.tmp).strip(),
                                    *os.path.relpath(self.disc, self.tmp).split(os.sep)])
        colours = dict(line.split(maxsplit=1) for line in self.probe("colors").splitlines())
        self.face, self.info_background = (tuple(map(int, colours[name].split()))
                                           for name in ("btnface", "infobk"))
        print(f"system colours: button face {self.face}, info background {self.info_background}")

    def probe(self, *what):
        """What the probe reports, run in this Wine, without its carriage returns."""
        return self.x("wine", self.probe_exe, *what).replace("\r", "")

    def disc_in_drive(self):
        """Puts the disc in drive D:, as a disc drive would: the launcher then runs from a
        drive's root."""
        os.symlink(self.disc, os.path.join(self.prefix, "dosdevices", "d:"))
        self.exe = "D:\\Veltrix.exe"
        self.disc_win = "D:\\"

    def start(self):
        """Starts the launcher and waits for its window; returns the window."""
        # A fresh prefix's first program also starts Wine's own services: give it longer.
        return self.spawn(["wine", self.exe], timeout=60)

    def started(self, button):
        """The stub's lines in a button's program folder: one a start, the working folder then
        each argument, tab-separated."""
        log = os.path.join(self.disc, os.path.dirname(self.layout.buttons[button].program), "started.log")
        if not os.path.exists(log):
            return []
        with open(log, encoding="utf-8") as f:
            return f.read().replace("\r", "").splitlines()

    def close(self):
        stop(self.launcher)
        if self.procs and self.prefix and self.env.get("WINEPREFIX") == self.prefix:
            # Ends this prefix's wineserver and whatever it still runs, such as the file browser.
            subprocess.run(["wineserver", "-k"], env=self.env, capture_output=True, timeout=30)
        super().close()

#!/usr/bin/env python3
"""End-to-end checks of the disc image: made by disc/make-disc.sh, listed in both of its trees,
extracted with xorriso into a read-only folder, and the launcher run from that folder.

    disc_test.py x11             the Linux launcher, started from the extracted tree
    disc_test.py wine            Veltrix.exe under Wine, the tree in drive D: of type CD-ROM
    disc_test.py payload_faults  payloads that do not fit the layout make no image
    disc_test.py linux_launcher  the Linux launcher needs only what every desktop has

Environment (set by CTest): MAKE_DISC, DISC_CHECK, LAYOUT, SAMPLE_PAYLOAD (this build's sample
installers) and VELTRIX (the Linux launcher) or VELTRIX_EXE (Veltrix.exe) and DRIVE_TYPE_EXE.
A build makes only its own system's launcher, so the image carries a stand-in for the other one.
E2E_ARTIFACTS, if set, names a folder for the screenshots.
"""

import os
import re
import select
import shutil
import stat
import subprocess
import sys
import tempfile
import time

# The end-to-end harness's button table, checks and waits, imported without leaving compiled
# files in the source tree.
sys.dont_write_bytecode = True
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), os.pardir, "e2e"))
from harness.buttons import BUTTONS as LAYOUT  # noqa: E402
from harness.display import Failure, check, wait_for  # noqa: E402

ENV = os.environ
# The buttons' places in the window, and the programs the layout gives them.
BUTTONS = {name: (b.x, b.y) for name, b in LAYOUT.items()}
PROGRAMS = {name: b.program for name, b in LAYOUT.items() if b.program}
DISC_OWN = ["/Veltrix.exe", "/autorun.inf", "/veltrix", "/autorun.sh"]
RUNNABLE = ["/veltrix", "/autorun.sh", *("/" + p for p in PROGRAMS.values())]
AUTORUN_INF = b"[autorun]\r\nopen=Veltrix.exe\r\nicon=Veltrix.exe,0\r\nlabel=Veltrix\r\n"


def run(*cmd, env=None, cwd=None, timeout=60):
    result = subprocess.run(cmd, env=env, cwd=cwd, capture_output=True, text=True, timeout=timeout)
    if result.returncode != 0:
        raise Failure(f"{' '.join(cmd)} failed ({result.returncode}): {result.stderr.strip()}")
    return result.stdout


class Work:
    """A temporary folder of this test's own, and the processes it starts."""

    def __init__(self):
        self.tmp = tempfile.mkdtemp(prefix="veltrix-disc-")
        self.procs = []

    def path(self, *parts):
        return os.path.join(self.tmp, *parts)

    def start_x(self):
        """An X server on a free display, with openbox so that windows can be activated."""
        read_end, write_end = os.pipe()
        self.procs.append(subprocess.Popen(
            # -noreset: the server would reset when the last client left, and turn away the
            # launcher connecting just after an xdotool call.
            ["Xvfb", "-displayfd", str(write_end), "-screen", "0", "1024x768x24",
             "-nolisten", "tcp", "-noreset"], pass_fds=(write_end,), stdout=subprocess.DEVNULL,
            stderr=subprocess.DEVNULL))
        os.close(write_end)
        line = b""
        while not line.endswith(b"\n"):
            ready, _, _ = select.select([read_end], [], [], 20)
            chunk = os.read(read_end, 64) if ready else b""
            if not chunk:
                break
            line += chunk
        os.close(read_end)
        check(line.strip().isdigit(), "Xvfb did not start")
        self.env = dict(ENV, DISPLAY=":" + line.decode().strip())
        ready = self.path("wm-ready")
        self.procs.append(subprocess.Popen(
            ["openbox", "--sm-disable", "--startup", "touch " + ready], env=self.env,
            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL))
        wait_for(lambda: os.path.exists(ready), "openbox")

    def x(self, *cmd):
        return run(*cmd, env=self.env)

    def window(self, name):
        out = subprocess.run(["xdotool", "search", "--onlyvisible", "--name", name], env=self.env,
                             capture_output=True, text=True).stdout.split()
        return out[0] if out else None

    def click(self, window, button):
        x, y = BUTTONS[button]
        self.x("xdotool", "mousemove", "--window", window, str(x + 118), str(y + 30), "click", "1")

    def press_key(self, window, key):
        self.x("xdotool", "windowactivate", "--sync", window)
        self.x("xdotool", "key", key)

    def screenshot(self, name):
        shot = self.path(name + ".png")
        self.x("import", "-silent", "-window", "root", shot)
        if ENV.get("E2E_ARTIFACTS"):
            os.makedirs(ENV["E2E_ARTIFACTS"], exist_ok=True)
            shutil.copy(shot, os.path.join(ENV["E2E_ARTIFACTS"], f"disc-{sys.argv[1]}-{name}.png"))

    def close(self):
        for proc in reversed(self.procs):
            if proc.poll() is None:
                proc.terminate()
                try:
                    proc.wait(5)
                except subprocess.TimeoutExpired:
                    proc.kill()
        # The extracted tree is read-only; give its folders their write bit back to remove it.
        for root, dirs, _ in os.walk(self.tmp):
            for d in dirs:
                full = os.path.join(root, d)
                if not os.path.islink(full):
                    os.chmod(full, os.stat(full).st_mode | stat.S_IWUSR)
        shutil.rmtree(self.tmp, ignore_errors=True)

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.close()


# The image -------------------------------------------------------------------------------------

def make_disc(work, payload, windows, linux, out):
    # In the C locale, as on a fresh machine: names are UTF-8 all the same.
    return subprocess.run([ENV["MAKE_DISC"], "--check", ENV["DISC_CHECK"],
                           "--layout", ENV["LAYOUT"], "--windows", windows, "--linux", linux,
                           "--payload", payload, "--out", out],
                          capture_output=True, text=True, timeout=120,
                          env=dict(ENV, TMPDIR=work.tmp, LC_ALL="C"))


def stand_in(work, name, content, mode=0o644):
    path = work.path("stand-in", name)
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb") as f:
        f.write(content)
    os.chmod(path, mode)
    return path


def tree_listing(image, read_fs):
    """One of the image's trees as {path: mode string}, read by xorriso."""
    out = run("xorriso", "-local_charset", "UTF-8", "-read_fs", read_fs, "-indev", image,
              "-find", "/", "-exec", "lsdl")
    entries = {}
    for line in out.splitlines():
        match = re.match(r"^([-dl][-rwxsStT]{9})\s.*?'(.*)'$", line)
        if match:
            entries[match.group(2)] = match.group(1)
    return entries


def build_and_check_image(work, payload, windows, linux, extras=()):
    """Builds the image and checks its trees (the programs, the disc's own files and the extra
    paths of the payload), its label and its run bits; extracts it with xorriso into a folder it
    then makes read-only, and returns that folder."""
    image = work.path("veltrix.iso")
    result = make_disc(work, payload, windows, linux, image)
    print(result.stdout, end="")
    check(result.returncode == 0, f"make-disc failed: {result.stderr}")

    expected = set(DISC_OWN) | {"/"} | {"/" + path for path in extras}
    for program in PROGRAMS.values():
        expected |= {"/" + program, "/" + program.split("/")[0]}
    rock_ridge, joliet = tree_listing(image, "any"), tree_listing(image, "norock")
    # Joliet is what Windows reads, Rock Ridge what Linux reads: the same names, case and spaces.
    check(set(rock_ridge) == expected, f"Rock Ridge tree: {sorted(rock_ridge)}")
    check(set(joliet) == expected, f"Joliet tree: {sorted(joliet)}")
    for path, mode in rock_ridge.items():
        check(mode[7:9] == "r-" and (mode[0] != "d" or mode[9] == "x"),
              f"{path} cannot be read by all: {mode}")
    for path in RUNNABLE:
        check(rock_ridge[path][3::3] == "xxx", f"{path} cannot be run by all: {rock_ridge[path]}")
    check(rock_ridge["/autorun.inf"][3::3] == "---", "autorun.inf is executable")
    pvd = run("xorriso", "-indev", image, "-pvd_info")
    check(re.search(r"^Volume Id\s*: Veltrix$", pvd, re.M), f"volume label: {pvd}")

    tree = work.path("disc")
    run("xorriso", "-osirrox", "on", "-indev", image, "-extract", "/", tree)
    run("chmod", "-R", "a-w", tree)
    with open(os.path.join(tree, "autorun.inf"), "rb") as f:
        check(f.read() == AUTORUN_INF, "autorun.inf differs")
    return tree


def snapshot(tree):
    """Every path under the tree with its type, mode, size and modification time."""
    entries = []
    for root, dirs, files in os.walk(tree):
        for name in dirs + files:
            info = os.lstat(os.path.join(root, name))
            entries.append((os.path.relpath(os.path.join(root, name), tree), info.st_mode,
                            info.st_size, info.st_mtime_ns))
    return sorted(entries)


def started(log):
    if not os.path.exists(log):
        return []
    with open(log) as f:
        return [line.rstrip("\r\n").split("\t") for line in f]


def start_installers(w, window, log, folder, boxes=True):
    """Releases each installer's button, answering the CE one's Warning box with Enter, and
    checks that its program records one start in folder; then closes the box it shows."""
    for count, button in enumerate(["BmpBtn1", "BmpBtn2", "BmpBtn5"], 1):
        w.click(window, button)
        if button == "BmpBtn5":
            w.press_key(wait_for(lambda: w.window("^Warning$"), "the Warning box"), "Return")
        name = os.path.basename(PROGRAMS[button])
        wait_for(lambda: len(started(log)) == count, f"{button}'s program", 30)
        check(started(log)[-1] == [name, folder], f"{button} started {started(log)[-1]}")
        if boxes:
            title = f"^{re.escape(name)}$"
            box = wait_for(lambda: w.window(title), f"{name}'s box", 20)
            if button == "BmpBtn1":
                w.screenshot("installer")
            w.press_key(box, "Return")
            wait_for(lambda: not w.window(title), f"{name}'s box to close")


# The checks ------------------------------------------------------------------------------------

def check_x11():
    """The Linux launcher from the read-only tree: autorun.sh starts it from another folder; each
    installer button starts its program with the disc folder as working folder (the CE one after
    the Warning box), Browse asks the file browser for the disc folder, Exit ends it."""
    with Work() as w:
        # Made by an author whose files only they may read: the disc is for everyone all the same.
        payload = w.path("payload")
        shutil.copytree(ENV["SAMPLE_PAYLOAD"], payload)
        run("chmod", "-R", "go-rwx", payload)
        # 64 characters, more bytes: within Joliet's limit.
        extras = ["Extras", "Extras/Navigátor für Geräte, Ausgabe " + "ñ" * 30 + ".txt"]
        os.makedirs(os.path.join(payload, extras[0]))
        open(os.path.join(payload, extras[1]), "w").close()
        tree = build_and_check_image(w, payload, stand_in(w, "Veltrix.exe", b"MZ"), ENV["VELTRIX"],
                                     extras)
        before = snapshot(tree)
        disc = os.path.realpath(tree)
        w.start_x()
        log = w.path("started.log")
        # The file browser, looked up on PATH, is the sample installer too: it records its call.
        bin_dir = w.path("bin")
        os.makedirs(bin_dir)
        shutil.copy(os.path.join(tree, PROGRAMS["BmpBtn1"]), os.path.join(bin_dir, "xdg-open"))
        w.env.update(VELTRIX_STUB_LOG=log, PATH=bin_dir + os.pathsep + ENV.get("PATH", ""))
        elsewhere = w.path("elsewhere")
        os.makedirs(elsewhere)

        for how in ["autorun.sh", "veltrix"]:
            launcher = subprocess.Popen([os.path.join(tree, how)], cwd=elsewhere, env=w.env,
                                        stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
            w.procs.append(launcher)
            window = wait_for(lambda: w.window("^Veltrix$"), f"the launcher from {how}", 30)
            if how == "veltrix":
                # The sample installer shows its box where xmessage is installed.
                start_installers(w, window, log, disc, boxes=bool(shutil.which("xmessage")))
                w.click(window, "BmpBtn3")
                wait_for(lambda: len(started(log)) == 4, "the file browser")
                check(started(log)[-1] == ["xdg-open", disc, "./"], f"browsed {started(log)[-1]}")
            w.click(window, "BmpBtn4")
            status = launcher.wait(10)
            check(status == 0, f"{how}: exit status {status}: {launcher.stderr.read().decode()}")
        check(snapshot(tree) == before, "the launcher changed the disc")


def check_wine():
    """Veltrix.exe from the read-only tree in drive D: of type CD-ROM, started from another
    folder: each installer starts with working folder D:\\ (the CE one after the Warning box),
    Browse opens the file browser, Exit ends it, and nothing is written to the disc."""
    with Work() as w:
        linux = stand_in(w, "veltrix", open(shutil.which("true"), "rb").read(), 0o755)
        tree = build_and_check_image(w, ENV["SAMPLE_PAYLOAD"], ENV["VELTRIX_EXE"], linux)
        before = snapshot(tree)
        w.start_x()
        prefix = w.path("prefix")
        w.env.update(WINEPREFIX=prefix, WINEARCH="win32", WINEDEBUG="-all",
                     WINEDLLOVERRIDES="winemenubuilder.exe=d;mscoree=d;mshtml=d")
        run("wineboot", "-i", env=w.env, timeout=240)
        run("wine", "reg", "add", r"HKLM\Software\Wine\Drives", "/v", "d:", "/t", "REG_SZ",
            "/d", "cdrom", "/f", env=w.env)
        run("wineserver", "-w", env=w.env, timeout=120)
        os.symlink(tree, os.path.join(prefix, "dosdevices", "d:"))
        drive_type = run("wine", ENV["DRIVE_TYPE_EXE"], "D:\\", env=w.env).strip()
        check(drive_type == "5", f"D: is of type {drive_type}, not a CD-ROM drive (5)")

        log = w.path("started.log")
        w.env["VELTRIX_STUB_LOG"] = run("winepath", "-w", log, env=w.env).strip()
        elsewhere = w.path("elsewhere")
        os.makedirs(elsewhere)
        launcher = subprocess.Popen(["wine", "D:\\Veltrix.exe"], cwd=elsewhere, env=w.env,
                                    stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        w.procs.append(launcher)
        window = wait_for(lambda: w.window("^Veltrix$"), "the launcher window", 90)
        start_installers(w, window, log, "D:\\")

        # Wine's file browser names the drive it shows: "LABEL (D:)".
        w.click(window, "BmpBtn3")
        browser = wait_for(lambda: w.window(r"\(D:\)$"), "the file browser on D:", 30)
        w.screenshot("browse")
        w.x("xdotool", "windowclose", browser)
        w.click(window, "BmpBtn4")
        status = wait_for(lambda: launcher.poll() is not None and [launcher.returncode],
                          "the launcher to end")[0]
        check(status == 0, f"exit status {status}")
        run("wineserver", "-k", env=w.env)
        check(snapshot(tree) == before, "the launcher or an installer wrote to the disc")


def check_payload_faults():
    """A payload that does not fit the layout makes no image, and the error names the button and
    its path or the name at fault; one that differs only in case passes, with a warning."""
    cases = [
        # (what is done to a copy of the sample payload, its paths, fails, what is said)
        ("remove", ["USB Driver/installDriver.exe"], True,
         r"BmpBtn2 (.\USB Driver\installDriver.exe): not in the payload: no 'installDriver.exe'"),
        ("remove", ["Tovarin Navigator CE"], True,
         r"BmpBtn5 (.\Tovarin Navigator CE\INSTALL.exe): not in the payload: "
         r"no 'Tovarin Navigator CE'"),
        ("rename", ["USB Driver/installDriver.exe", "USB Driver/INSTALLDRIVER.EXE"], False,
         "found as 'USB Driver/INSTALLDRIVER.EXE'; the Linux launcher, which matches case, will"),
        ("add", ["extras/" + "n" * 65], True,
         "extras/" + "n" * 65 + ": the name has 65 characters; Joliet allows 64"),
        ("add", ["extras/a:b"], True, "extras/a:b: the name holds a character Joliet forbids"),
        ("add", ["extras/\U0001F4BF.txt"], True,
         "extras/\U0001F4BF.txt: the name is not UTF-8 text of the characters Joliet can hold"),
        ("add", ["autorun.inf"], True, "autorun.inf: the disc puts its own 'autorun.inf' there"),
        ("add", ["Extras/x", "extras/y"], True,
         "extras: another name in its folder differs only in case"),
    ]
    linux = ENV["VELTRIX"]
    for verb, paths, fails, message in cases:
        action = f"{verb} {paths}"
        with Work() as w:
            payload = w.path("payload")
            shutil.copytree(ENV["SAMPLE_PAYLOAD"], payload)
            if verb == "remove":
                target = os.path.join(payload, paths[0])
                shutil.rmtree(target) if os.path.isdir(target) else os.remove(target)
            elif verb == "rename":
                os.rename(os.path.join(payload, paths[0]), os.path.join(payload, paths[1]))
            else:
                for path in paths:
                    os.makedirs(os.path.dirname(os.path.join(payload, path)), exist_ok=True)
                    open(os.path.join(payload, path), "w").close()
            image = w.path("out", "veltrix.iso")
            result = make_disc(w, payload, stand_in(w, "Veltrix.exe", b"MZ"), linux, image)
            check((result.returncode != 0) == fails,
                  f"{action}: make-disc ended with {result.returncode}: {result.stderr}")
            check(message in result.stderr, f"{action}: said {result.stderr!r}")
            written = os.path.exists(image)
            check(written != fails, f"{action}: image written: {written}")
            check(not os.path.exists(image + ".partial"), f"{action}: a partial image is left")
            print(f"{action}: {result.stderr.strip().splitlines()[0]}")


# What every Linux desktop has: the X libraries and the C library, no newer than the README
# states. Xft (with fontconfig and freetype) is loaded when the first text is drawn, not linked.
SYSTEM_LIBRARIES = re.compile(r"^(libX11|libXext|libXrandr|libXinerama|libc|libm|ld-linux[-\w]*)\.so\.\d+$")
GLIBC_FLOOR = (2, 35)


def check_linux_launcher():
    """The disc's Linux launcher needs only the system's X and C libraries, and no C library
    newer than the floor the README states."""
    dynamic = run("readelf", "-d", ENV["VELTRIX"])
    needed = re.findall(r"\(NEEDED\)\s+Shared library: \[(.*)\]", dynamic)
    print("needs:", " ".join(needed))
    check(needed and all(SYSTEM_LIBRARIES.match(n) for n in needed), f"needs {needed}")
    versions = {tuple(map(int, v.split("."))) for v in
                re.findall(r"\bGLIBC_(\d+\.\d+(?:\.\d+)?)\b", run("objdump", "-T", ENV["VELTRIX"]))}
    highest = max(versions)
    print("highest C library version imported: GLIBC_" + ".".join(map(str, highest)))
    check(highest <= GLIBC_FLOOR, f"imports GLIBC_{highest}, newer than {GLIBC_FLOOR}")


CHECKS = {"x11": check_x11, "wine": check_wine, "payload_faults": check_payload_faults,
          "linux_launcher": check_linux_launcher}


def main():
    if len(sys.argv) != 2 or sys.argv[1] not in CHECKS:
        sys.exit(f"usage: disc_test.py {{{'|'.join(CHECKS)}}}")
    try:
        CHECKS[sys.argv[1]]()
    except Failure as e:
        print(f"FAIL {sys.argv[1]}: {e}", file=sys.stderr)
        sys.exit(1)
    print(f"ok {sys.argv[1]}")


if __name__ == "__main__":
    main()

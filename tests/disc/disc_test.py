#!/usr/bin/env python3
"""End-to-end checks of the disc image: made by disc/make-disc.sh, listed in both of its trees,
extracted with xorriso into a read-only folder, and the launcher run from that folder.

    disc_test.py x11             the Linux launcher, started from the extracted tree
    disc_test.py wine            Veltrix.exe under Wine, the tree in drive D: of type CD-ROM
    disc_test.py payload_faults  payloads that do not fit the layout make no image
    disc_test.py signing         Veltrix.exe signed with a throwaway certificate, or no image
    disc_test.py linux_launcher  the Linux launcher needs only what every desktop has
    disc_test.py payload_names   names Windows cannot open, or tell apart, make no image
    disc_test.py payload_links   links in the payload: followed inside it, refused out of it
    disc_test.py payload_sizes   sizes in whole bytes, the media an image fits, ISO level 3
    disc_test.py old_root        the Linux launcher in the oldest Debian debootstrap can fetch
    disc_test.py autorun         autorun.sh starts the launcher for the machine, or says why not
    disc_test.py volume_icon     the disc's name and icon as GNOME's and KDE's file managers read them
    disc_test.py qemu            the arm64 launcher under qemu-user beside the build machine's
    disc_test.py stick           the disc's files copied onto a stick: showexec, noexec
    disc_test.py author_x11      an author's layout: its disc made by tools alone, run on Linux
    disc_test.py author_wine     the same disc's Veltrix.exe under Wine

Each is a case of the end-to-end harness's runner; --artifacts names a folder for the screen
grabs. Environment (set by CTest): MAKE_DISC, DISC_CHECK, LAYOUT, SAMPLE_PAYLOAD (this build's
sample installers) and VELTRIX (the Linux launcher) or VELTRIX_EXE (Veltrix.exe) and
DRIVE_TYPE_EXE; OBJDUMP for a launcher of another processor; OLD_ROOT, the folder the older
Debian is kept in between runs; VELTRIX_HOST (the build machine's launcher) and QEMU_USER for the
arm64 one. A build makes only its own system's launcher, so the image carries a stand-in for the
other one.
"""

import glob
import json
import os
import re
import shutil
import stat
import subprocess
import sys
import tempfile
import time
import urllib.parse

# The end-to-end harness, imported without leaving compiled files in the source tree.
sys.dont_write_bytecode = True
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), os.pardir, "e2e"))
from harness.buttons import BUTTONS as LAYOUT, ROOT, load  # noqa: E402
from harness.display import (Display, Failure, check, differing_pixels, run, stop,  # noqa: E402
                             wait_for)
from harness.runner import main  # noqa: E402

ENV = os.environ
# The buttons' places in the window, and the programs the layout gives them.
BUTTONS = {name: (b.x, b.y) for name, b in LAYOUT.items()}
PROGRAMS = {name: b.program for name, b in LAYOUT.items() if b.program}
DISC_OWN = ["/Veltrix.exe", "/autorun.inf", "/veltrix", "/autorun.sh", "/Veltrix.ico"]
# What only Linux file managers read: out of the tree Windows reads.
LINUX_ONLY = ["/.xdg-volume-info", "/.directory"]
RUNNABLE = ["/veltrix", "/autorun.sh", *("/" + p for p in PROGRAMS.values())]
VOLUME_ICON = os.path.join(os.path.dirname(os.path.abspath(__file__)), "volume_icon.py")
# GLib and GdkPixbuf come with the system's python (python3-gi, gir1.2-gdkpixbuf-2.0).
SYSTEM_PYTHON = "/usr/bin/python3"
AUTORUN_SH = os.path.join(os.path.dirname(ENV.get("MAKE_DISC", "")), "autorun.sh")
# The exit status CTest takes for a skipped test.
SKIPPED = 77
AUTORUN_INF = b"[autorun]\r\nopen=Veltrix.exe\r\nicon=Veltrix.ico\r\nlabel=Veltrix\r\n"


class Work:
    """A folder of its own inside the case's, the processes started in it, and the X server
    with openbox (so that windows can be activated) where one is started."""

    def __init__(self, case):
        self.case = case
        self.tmp = case.folder("disc-")
        self.procs = []
        # The extracted tree is read-only: its folders get their write bit back, so that the
        # case's folder can go.
        case.on_end(self.restore_write_bits)

    def path(self, *parts):
        return os.path.join(self.tmp, *parts)

    def start_x(self):
        self.display = Display(self.case, wm=True)
        self.env = self.display.env
        # Ended before the server they show on.
        self.case.on_end(lambda: [stop(proc) for proc in reversed(self.procs)])

    def x(self, *cmd):
        return self.display.x(*cmd)

    def window(self, name):
        return self.display.find_window(name)

    def click(self, window, button):
        x, y = BUTTONS[button]
        self.x("xdotool", "mousemove", "--window", window, str(x + 118), str(y + 30), "click", "1")

    def press_key(self, window, key):
        self.x("xdotool", "windowactivate", "--sync", window)
        self.x("xdotool", "key", key)

    def grab_window(self, window, name):
        """The window's client area as an RGB PPM file's bytes."""
        shot = self.path(name + ".ppm")
        self.x("import", "-silent", "-window", window, shot)
        with open(shot, "rb") as f:
            return f.read()

    def screenshot(self, name):
        self.display.keep(self.display.grab(name), name)

    def restore_write_bits(self):
        for root, dirs, _ in os.walk(self.tmp):
            for d in dirs:
                full = os.path.join(root, d)
                if not os.path.islink(full):
                    os.chmod(full, os.stat(full).st_mode | stat.S_IWUSR)


# The image -------------------------------------------------------------------------------------

def make_disc(work, payload, windows, linux, out, *options, arm64=None, env=None):
    # In the C locale, as on a fresh machine: names are UTF-8 all the same.
    return subprocess.run([ENV["MAKE_DISC"], "--check", ENV["DISC_CHECK"],
                           "--layout", ENV["LAYOUT"], "--windows", windows, "--linux", linux,
                           *(["--linux-arm64", arm64] if arm64 else []),
                           "--payload", payload, "--out", out, *options],
                          capture_output=True, text=True, timeout=120,
                          env=dict(env or ENV, TMPDIR=work.tmp, LC_ALL="C"))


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


def build_and_check_image(work, payload, windows, linux, extras=(), arm64=None, into=None):
    """Builds the image and checks its trees (the programs, the disc's own files and the extra
    paths of the payload), its label and its run bits; extracts it with xorriso into a folder (of
    the test's own, or into) it then makes read-only, and returns that folder."""
    image = work.path("veltrix.iso")
    result = make_disc(work, payload, windows, linux, image, arm64=arm64)
    print(result.stdout, end="")
    check(result.returncode == 0, f"make-disc failed: {result.stderr}")

    launchers = ["/veltrix-arm64"] if arm64 else []
    expected = set(DISC_OWN + launchers) | {"/"} | {"/" + path for path in extras}
    for program in PROGRAMS.values():
        expected |= {"/" + program, "/" + program.split("/")[0]}
    rock_ridge, joliet = tree_listing(image, "any"), tree_listing(image, "norock")
    # Joliet is what Windows reads, Rock Ridge what Linux reads: the same names, case and spaces.
    check(set(rock_ridge) == expected | set(LINUX_ONLY), f"Rock Ridge tree: {sorted(rock_ridge)}")
    check(set(joliet) == expected, f"Joliet tree: {sorted(joliet)}")
    for path, mode in rock_ridge.items():
        check(mode[7:9] == "r-" and (mode[0] != "d" or mode[9] == "x"),
              f"{path} cannot be read by all: {mode}")
    for path in RUNNABLE + launchers:
        check(rock_ridge[path][3::3] == "xxx", f"{path} cannot be run by all: {rock_ridge[path]}")
    check(rock_ridge["/autorun.inf"][3::3] == "---", "autorun.inf is executable")
    pvd = run("xorriso", "-indev", image, "-pvd_info")
    check(re.search(r"^Volume Id\s*: Veltrix$", pvd, re.M), f"volume label: {pvd}")

    tree = into or work.path("disc")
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

def case_x11(case):
    """The Linux launcher from the read-only tree: autorun.sh starts it from another folder; each
    installer button starts its program with the disc folder as working folder (the CE one after
    the Warning box), Browse asks the file browser for the disc folder, Exit ends it."""
    w = Work(case)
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
    home = w.path("home")
    os.makedirs(home)
    w.env.update(VELTRIX_STUB_LOG=log, HOME=home,
                 PATH=bin_dir + os.pathsep + ENV.get("PATH", ""))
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
            check(started(log)[-1] == ["xdg-open", os.path.realpath(home), disc],
                  f"browsed {started(log)[-1]}")
        w.click(window, "BmpBtn4")
        status = launcher.wait(10)
        check(status == 0, f"{how}: exit status {status}: {launcher.stderr.read().decode()}")
    check(snapshot(tree) == before, "the launcher changed the disc")


def case_wine(case):
    """Veltrix.exe from the read-only tree in drive D: of type CD-ROM, started from another
    folder: each installer starts with working folder D:\\ (the CE one after the Warning box),
    Browse opens the file browser, Exit ends it, and nothing is written to the disc."""
    w = Work(case)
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


def throwaway_certificates(work, password):
    """A certificate authority and a code-signing certificate it issued, made for this run
    (valid for a day); returns the CA's certificate and the PKCS#12 file with the code-signing
    certificate and its key, under password."""
    folder = work.path("certificates")
    os.makedirs(folder)
    at = lambda name: os.path.join(folder, name)  # noqa: E731
    run("openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days", "1",
        "-subj", "/CN=Veltrix test CA", "-keyout", at("ca.key"), "-out", at("ca.pem"),
        "-addext", "basicConstraints=critical,CA:TRUE",
        "-addext", "keyUsage=critical,keyCertSign,cRLSign")
    run("openssl", "req", "-newkey", "rsa:2048", "-nodes", "-subj", "/CN=Veltrix test publisher",
        "-keyout", at("signer.key"), "-out", at("signer.csr"))
    with open(at("signer.ext"), "w") as f:
        f.write("basicConstraints=CA:FALSE\nkeyUsage=critical,digitalSignature\n"
                "extendedKeyUsage=codeSigning\n")
    run("openssl", "x509", "-req", "-in", at("signer.csr"), "-CA", at("ca.pem"),
        "-CAkey", at("ca.key"), "-CAcreateserial", "-days", "1", "-extfile", at("signer.ext"),
        "-out", at("signer.pem"))
    run("openssl", "pkcs12", "-export", "-inkey", at("signer.key"), "-in", at("signer.pem"),
        "-certfile", at("ca.pem"), "-out", at("signer.pfx"), "-passout", "env:PFX_PASSWORD",
        env=dict(ENV, PFX_PASSWORD=password))
    # A time-stamping authority's certificate from the same CA.
    run("openssl", "req", "-newkey", "rsa:2048", "-nodes", "-subj", "/CN=Veltrix test TSA",
        "-keyout", at("tsa.key"), "-out", at("tsa.csr"))
    with open(at("tsa.ext"), "w") as f:
        f.write("basicConstraints=CA:FALSE\nkeyUsage=critical,digitalSignature\n"
                "extendedKeyUsage=critical,timeStamping\n")
    run("openssl", "x509", "-req", "-in", at("tsa.csr"), "-CA", at("ca.pem"),
        "-CAkey", at("ca.key"), "-CAcreateserial", "-days", "1", "-extfile", at("tsa.ext"),
        "-out", at("tsa.pem"))
    return at("ca.pem"), at("signer.pfx")


class TimestampServer:
    """An RFC 3161 time-stamping server on this machine, answering with openssl ts and the TSA
    certificate throwaway_certificates made; its url."""

    CONFIG = """[ tsa ]
default_tsa = tsa_config
[ tsa_config ]
serial = {folder}/tsa.serial
signer_digest = sha256
default_policy = 1.2.3.4.1
digests = sha256, sha384, sha512
accuracy = secs:1
ess_cert_id_alg = sha256
"""

    def __init__(self, folder):
        import http.server
        import threading
        with open(os.path.join(folder, "tsa.cnf"), "w") as f:
            f.write(self.CONFIG.format(folder=folder))
        with open(os.path.join(folder, "tsa.serial"), "w") as f:
            f.write("01\n")

        class Handler(http.server.BaseHTTPRequestHandler):
            def do_POST(self):
                query = os.path.join(folder, "query.tsq")
                with open(query, "wb") as f:
                    f.write(self.rfile.read(int(self.headers["Content-Length"])))
                reply = subprocess.run(
                    ["openssl", "ts", "-reply", "-config", os.path.join(folder, "tsa.cnf"),
                     "-queryfile", query, "-inkey", os.path.join(folder, "tsa.key"),
                     "-signer", os.path.join(folder, "tsa.pem"),
                     "-chain", os.path.join(folder, "ca.pem"), "-out", "-"],
                    capture_output=True, timeout=30).stdout
                self.send_response(200)
                self.send_header("Content-Type", "application/timestamp-reply")
                self.send_header("Content-Length", str(len(reply)))
                self.end_headers()
                self.wfile.write(reply)

            def log_message(self, *args):
                pass

        self.server = http.server.HTTPServer(("127.0.0.1", 0), Handler)
        threading.Thread(target=self.server.serve_forever, daemon=True).start()
        self.url = f"http://127.0.0.1:{self.server.server_address[1]}/"


def verify(exe, ca):
    return subprocess.run(["osslsigncode", "verify", "-CAfile", ca, "-TSA-CAfile", ca, "-in", exe],
                          capture_output=True, text=True, timeout=60)


def case_signing(case):
    """make-disc --sign-cert signs Veltrix.exe on the disc (Authenticode, SHA-256) with a
    certificate from a throwaway CA, its password from SIGN_PASSWORD and never on osslsigncode's
    command line: the signature verifies against that CA, and no longer once a byte of the
    program changes; with --timestamp the signature carries a time-stamping server's timestamp
    (one the test runs, with openssl ts). The image's SHA-256 is beside it. A wrong password, a
    file that is no certificate or a timestamp server that does not answer stops it with the
    reason, and no image is written. The signed program is left for the Wine cases that run it
    (SIGNED_EXE)."""
    w = Work(case)
    password = "a throwaway's password"
    ca, pfx = throwaway_certificates(w, password)
    linux = stand_in(w, "veltrix", open(shutil.which("true"), "rb").read(), 0o755)
    # osslsigncode as the disc's maker finds it, recording what its command line holds.
    bin_dir = w.path("bin")
    os.makedirs(bin_dir)
    argv_log = w.path("osslsigncode-argv")
    with open(os.path.join(bin_dir, "osslsigncode"), "w") as f:
        f.write(f'#!/bin/sh\nprintf "%s\\n" "$*" >>"{argv_log}"\n'
                f'exec {shutil.which("osslsigncode")} "$@"\n')
    os.chmod(os.path.join(bin_dir, "osslsigncode"), 0o755)
    signing_env = dict(ENV, PATH=bin_dir + os.pathsep + ENV["PATH"], SIGN_PASSWORD=password)

    def make(out, certificate, env, *options):
        return make_disc(w, ENV["SAMPLE_PAYLOAD"], ENV["VELTRIX_EXE"], linux, out,
                         "--sign-cert", certificate, *options, env=env)

    image = w.path("out", "veltrix.iso")
    result = make(image, pfx, signing_env)
    check(result.returncode == 0, f"make-disc failed: {result.stderr}")
    check(password not in read_file(argv_log), "the password was on osslsigncode's command line")
    checked = subprocess.run(["sha256sum", "-c", "veltrix.iso.sha256"], cwd=os.path.dirname(image),
                             capture_output=True, text=True)
    check(checked.returncode == 0 and checked.stdout == "veltrix.iso: OK\n",
          f"the image's checksum: {checked.stdout} {checked.stderr}")

    signed = w.path("signed", "Veltrix.exe")
    run("xorriso", "-osirrox", "on", "-indev", image, "-extract", "/Veltrix.exe", signed)
    verified = verify(signed, ca)
    print(verified.stdout)
    check(verified.returncode == 0 and "Signature verification: ok" in verified.stdout and
          re.search(r"Message digest algorithm\s*:\s*SHA256", verified.stdout),
          f"the signature does not verify: {verified.stdout} {verified.stderr}")
    check(read_file(ENV["VELTRIX_EXE"], "rb") != read_file(signed, "rb"), "nothing was signed")
    changed = w.path("changed", "Veltrix.exe")
    os.makedirs(os.path.dirname(changed))
    data = bytearray(read_file(signed, "rb"))
    data[0x1000] ^= 0xFF  # in the code
    with open(changed, "wb") as f:
        f.write(data)
    check(verify(changed, ca).returncode != 0, "a changed program still verifies")

    # With a timestamp, the signature holds the time-stamping authority's word for its time.
    server = TimestampServer(os.path.dirname(ca))
    stamped_image = w.path("stamped", "veltrix.iso")
    result = make(stamped_image, pfx, signing_env, "--timestamp", server.url)
    check(result.returncode == 0, f"make-disc --timestamp failed: {result.stderr}")
    stamped = w.path("stamped", "Veltrix.exe")
    run("xorriso", "-osirrox", "on", "-indev", stamped_image, "-extract", "/Veltrix.exe", stamped)
    verified = verify(stamped, ca)
    check(verified.returncode == 0 and
          "Timestamp Server Signature verification: ok" in verified.stdout,
          f"the timestamp does not verify: {verified.stdout} {verified.stderr}")
    server.server.shutdown()
    server.server.server_close()

    not_a_certificate = stand_in(w, "not-a-certificate.pfx", b"nothing of the kind")
    for what, certificate, env, said in [
            ("a wrong password", pfx, dict(signing_env, SIGN_PASSWORD="wrong"), "Wrong password"),
            ("no password", pfx, {k: v for k, v in signing_env.items() if k != "SIGN_PASSWORD"},
             "(SIGN_PASSWORD is not set): Failed to parse PKCS#12 file"),
            ("no certificate", not_a_certificate, signing_env, "Failed to extract PKCS#12"),
            ("no such file", w.path("missing.pfx"), signing_env, "missing.pfx: no such file"),
            ("a timestamp server that does not answer", pfx, signing_env,
             f"HTTP failure: Failed to get data from {server.url} RFC 3161 timestamping failed")]:
        out = w.path(what, "veltrix.iso")
        os.makedirs(os.path.dirname(out))
        # The server above has shut down: its port no longer answers.
        options = ["--timestamp", server.url] if "timestamp" in what else []
        result = make(out, certificate, env, *options)
        check(result.returncode == 1 and said in result.stderr,
              f"{what}: {result.returncode} {result.stderr}")
        written = os.listdir(os.path.dirname(out))
        check(not written, f"{what}: something was written: {written}")
        print(f"{what}: {result.stderr.strip()}")

    if ENV.get("SIGNED_EXE"):
        os.makedirs(os.path.dirname(ENV["SIGNED_EXE"]), exist_ok=True)
        shutil.copy(signed, ENV["SIGNED_EXE"])


def read_file(path, mode="r"):
    with open(path, mode) as f:
        return f.read()


def case_payload_faults(case):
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
        ("add", ["extras/a:b"], True, "extras/a:b: the name holds ':'"),
        ("add", ["extras/\U0001F4BF.txt"], True,
         "extras/\U0001F4BF.txt: the name is not UTF-8 text of the characters Joliet can hold"),
        ("add", ["autorun.inf"], True, "autorun.inf: the disc puts its own 'autorun.inf' there"),
        ("add", ["VELTRIX.ICO"], True, "VELTRIX.ICO: the disc puts its own 'Veltrix.ico' there"),
        ("add", ["Extras/x", "extras/y"], True,
         "extras: another name in its folder differs only in case"),
    ]
    linux = ENV["VELTRIX"]
    for verb, paths, fails, message in cases:
        action = f"{verb} {paths}"
        w = Work(case)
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


def sample_copy(work):
    payload = work.path("payload")
    shutil.copytree(ENV["SAMPLE_PAYLOAD"], payload)
    return payload


def add_files(payload, paths):
    for path in paths:
        os.makedirs(os.path.dirname(os.path.join(payload, path)), exist_ok=True)
        open(os.path.join(payload, path), "w").close()


def check_refused(work, payload, faults):
    """make-disc refuses the payload, names each path with what is wrong with it and no other,
    and writes nothing."""
    image = work.path("out", "veltrix.iso")
    result = make_disc(work, payload, stand_in(work, "Veltrix.exe", b"MZ"), ENV["VELTRIX"], image)
    print(result.stderr, end="")
    check(result.returncode != 0, f"make-disc passed: {result.stdout}")
    for path, reason in faults:
        check(f"disc-check: {path}: {reason}" in result.stderr, f"{path}: not refused as {reason}")
    said = [line for line in result.stderr.splitlines() if line.startswith("disc-check: ")]
    check(len(said) == len(faults), f"refused more than {len(faults)}: {said}")
    check(not os.path.exists(work.path("out")), "make-disc wrote to the image's folder")


def case_payload_names(case):
    """Names Windows cannot open, and names Windows takes for one (its case rules are Unicode's,
    not ASCII's), are refused, each with its path."""
    cannot_hold = "which no name on the disc may hold"
    faults = [
        ('extras/q"uote', "the name holds '\"', " + cannot_hold),
        ("extras/a<b", "the name holds '<', " + cannot_hold),
        ("extras/p|ipe", "the name holds '|', " + cannot_hold),
        ("extras/gt>x", "the name holds '>', " + cannot_hold),
        ("extras/dot.", "the name ends in a dot"),
        ("extras/space ", "the name ends in a space"),
        ("extras/CON", "the name is one Windows keeps for a device"),
        ("extras/nul.txt", "the name is one Windows keeps for a device"),
        ("extras/Lpt1.tar.gz", "the name is one Windows keeps for a device"),
        # The folder Été and the file été.
        ("extras/été", "another name in its folder differs only in case"),
    ]
    w = Work(case)
    payload = sample_copy(w)
    # Names Windows takes: no device's, and one été alone in the folder Été.
    add_files(payload, [path for path, _ in faults] +
              ["extras/Été/inside", "extras/CONSOLE.txt", "extras/com10"])
    check_refused(w, payload, faults)


def case_payload_links(case):
    """Links that stay in the payload are followed: both trees hold what they point to, and a
    program folder or program that is a link starts from the disc. Links out of the payload or
    to nothing, and what neither tree can hold, are refused with their paths."""
    w = Work(case)
    payload = sample_copy(w)
    # The driver's folder and the navigator's program are links into the payload, the
    # manual a link by absolute path.
    os.makedirs(os.path.join(payload, "drivers"))
    os.rename(os.path.join(payload, "USB Driver"), os.path.join(payload, "drivers", "usb"))
    os.symlink("drivers/usb", os.path.join(payload, "USB Driver"))
    nav = PROGRAMS["BmpBtn1"]
    os.makedirs(os.path.join(payload, "bin"))
    os.rename(os.path.join(payload, nav), os.path.join(payload, "bin", "nav"))
    os.symlink("../bin/nav", os.path.join(payload, nav))
    os.makedirs(os.path.join(payload, "docs"))
    with open(os.path.join(payload, "docs", "manual.txt"), "w") as f:
        f.write("the manual\n")
    os.makedirs(os.path.join(payload, "extras"))
    os.symlink(os.path.join(payload, "docs", "manual.txt"),
               os.path.join(payload, "extras", "manual.txt"))
    linked = ["USB Driver", "USB Driver/installDriver.exe", nav, "extras/manual.txt"]
    extras = ["drivers", "drivers/usb", "drivers/usb/installDriver.exe", "bin", "bin/nav",
              "docs", "docs/manual.txt", "extras", "extras/manual.txt"]

    windows = stand_in(w, "Veltrix.exe", b"MZ")
    dry = make_disc(w, payload, windows, ENV["VELTRIX"], w.path("veltrix.iso"), "--dry-run")
    check(dry.returncode == 0, f"dry run failed: {dry.stderr}")
    predicted = int(re.search(r"would have (\d+) bytes", dry.stdout).group(1))
    tree = build_and_check_image(w, payload, windows, ENV["VELTRIX"], extras)
    image = w.path("veltrix.iso")
    check(os.path.getsize(image) == predicted,
          f"the dry run said {predicted} bytes, the image has {os.path.getsize(image)}")
    joliet = w.path("joliet")
    run("xorriso", "-read_fs", "norock", "-osirrox", "on", "-indev", image, "-extract", "/",
        joliet)
    for listing in (tree_listing(image, "any"), tree_listing(image, "norock")):
        check(not [p for p, mode in listing.items() if mode[0] == "l"], f"links: {listing}")
    for path in linked:
        for extracted in (tree, joliet):
            copy = os.path.join(extracted, path)
            check(not os.path.islink(copy), f"{copy} is a link")
            if not os.path.isdir(copy):
                with open(copy, "rb") as got, open(os.path.join(payload, path), "rb") as want:
                    check(got.read() == want.read(), f"{copy} differs from the payload's")

    # The buttons whose folder or program is a link start their programs from the disc.
    w.start_x()
    log = w.path("started.log")
    w.env["VELTRIX_STUB_LOG"] = log
    launcher = subprocess.Popen([os.path.join(tree, "veltrix")], env=w.env,
                                stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    w.procs.append(launcher)
    window = wait_for(lambda: w.window("^Veltrix$"), "the launcher", 30)
    disc = os.path.realpath(tree)
    for count, button in enumerate(["BmpBtn2", "BmpBtn1"], 1):
        w.click(window, button)
        wait_for(lambda: len(started(log)) == count, f"{button}'s program", 30)
        name = os.path.basename(PROGRAMS[button])
        check(started(log)[-1] == [name, disc], f"{button} started {started(log)[-1]}")

    w = Work(case)
    payload = sample_copy(w)
    outside = w.path("outside.txt")
    open(outside, "w").close()
    extras = os.path.join(payload, "extras")
    os.makedirs(extras)
    os.symlink(outside, os.path.join(extras, "absolute"))
    os.symlink("../../outside.txt", os.path.join(extras, "relative"))
    os.symlink("nowhere", os.path.join(extras, "dangling"))
    os.symlink("..", os.path.join(extras, "loop"))
    os.mkfifo(os.path.join(extras, "fifo"))
    check_refused(w, payload, [
        ("extras/absolute", f"a link to '{outside}', outside the payload"),
        ("extras/relative", "a link to '../../outside.txt', outside the payload"),
        ("extras/dangling", "a link to 'nowhere' that leads nowhere"),
        ("extras/loop", "a link to '..', a folder that holds the link"),
        ("extras/fifo", "neither a file nor a folder"),
    ])


def case_payload_sizes(case):
    """Sizes print in whole bytes; an image larger than a CD or a DVD gets a warning naming the
    medium it fits; a file of 4 GiB or more is refused unless level 3 is asked for. Dry runs on
    sparse files: xorriso sizes the image without writing it."""
    def dry_run(w, payload, *options):
        result = make_disc(w, payload, stand_in(w, "Veltrix.exe", b"MZ"), ENV["VELTRIX"],
                           w.path("out", "veltrix.iso"), "--dry-run", *options)
        print(result.stdout + result.stderr, end="")
        check(result.returncode == 0, f"dry run failed: {result.stderr}")
        check(not os.path.exists(w.path("out")), "the dry run wrote to the image's folder")
        return result

    def payload_bytes(payload):
        return sum(os.path.getsize(os.path.join(root, name))
                   for root, _, files in os.walk(payload) for name in files)

    def sparse(payload, path, size):
        full = os.path.join(payload, path)
        os.makedirs(os.path.dirname(full), exist_ok=True)
        with open(full, "wb") as f:
            f.truncate(size)

    level3 = 1 << 32
    w = Work(case)
    payload = sample_copy(w)
    # Just under 4 GiB fits one extent; with another file the image outgrows a DVD.
    sparse(payload, "video/part1.bin", level3 - 1)
    sparse(payload, "video/part2.bin", 600_000_000)
    result = dry_run(w, payload)
    image = int(re.search(r"would have (\d+) bytes \(not written\)", result.stdout).group(1))
    check(f"; payload {payload_bytes(payload)} bytes," in result.stdout, "payload size")
    check(f"warning: the image's {image} bytes are more than a single-layer DVD "
          "(4700372992 bytes) holds; it fits a double-layer DVD (8543666176 bytes)"
          in result.stderr, "no DVD warning")

    w = Work(case)
    payload = sample_copy(w)
    sparse(payload, "video/whole.bin", level3)
    check_refused(w, payload, [("video/whole.bin", f"{level3} bytes; a file of 4 GiB or more "
                                "needs ISO 9660 level 3")])
    result = dry_run(w, payload, "--iso-level3")
    check("more than a CD (737280000 bytes) holds; it fits a single-layer DVD (4700372992 "
          "bytes)" in result.stderr, "no CD warning")

    w = Work(case)
    result = dry_run(w, sample_copy(w))
    check("warning" not in result.stderr, "a warning for a small image")


# What every Linux desktop has: the X libraries, the C library, no newer than docs/disc.md states,
# and the GCC runtime the C library itself uses. Xft (with fontconfig and freetype) is loaded when
# the first text is drawn, not linked; zlib is inside the program.
SYSTEM_LIBRARIES = re.compile(r"^(libX11|libXext|libXrandr|libXinerama|libc|libm|libdl|libpthread|"
                              r"libgcc_s|ld-linux[-\w]*)\.so\.\d+$")
GLIBC_FLOOR = (2, 17)


def case_linux_launcher(case):
    """The disc's Linux launcher needs only the system's X and C libraries, and no C library
    newer than the floor docs/disc.md states."""
    dynamic = run("readelf", "-d", ENV["VELTRIX"])
    needed = re.findall(r"\(NEEDED\)\s+Shared library: \[(.*)\]", dynamic)
    print("needs:", " ".join(needed))
    check(needed and all(SYSTEM_LIBRARIES.match(n) for n in needed), f"needs {needed}")
    versions = {tuple(map(int, v.split("."))) for v in
                re.findall(r"\bGLIBC_(\d+\.\d+(?:\.\d+)?)\b", run("objdump", "-T", ENV["VELTRIX"]))}
    highest = max(versions)
    print("highest C library version imported: GLIBC_" + ".".join(map(str, highest)))
    check(highest <= GLIBC_FLOOR, f"imports GLIBC_{highest}, newer than {GLIBC_FLOOR}")


# The oldest Debian that debootstrap fetches from the Debian archive: 11 (glibc 2.31). Older ones
# have moved to archive.debian.org, which package mirrors do not carry. Its minimal system with
# the X libraries the launcher uses (fontconfig and a font come with Xft, which it loads).
OLD_SUITE = "bullseye"
OLD_PACKAGES = "libx11-6,libxft2,libxext6,libxrandr2,libxinerama1,fonts-dejavu-core"


def debian_mirror():
    """The Debian archive this machine's package sources name, as debootstrap takes it."""
    sources = ["/etc/apt/sources.list"]
    folder = "/etc/apt/sources.list.d"
    if os.path.isdir(folder):
        sources += [os.path.join(folder, n) for n in sorted(os.listdir(folder))
                    if n.endswith((".list", ".sources"))]
    for source in sources:
        if not os.path.exists(source):
            continue
        with open(source) as f:
            text = f.read()
        for uri in re.findall(r"^\s*(?:deb\s+(?:\[[^]]*\]\s+)?|URIs:\s*)(\S+)", text, re.M):
            if urllib.parse.urlparse(uri).path.rstrip("/").endswith("/debian"):
                return uri
    return "http://deb.debian.org/debian"


def old_root():
    """The older Debian's folder, made with debootstrap on the first run and kept for the next."""
    root = ENV["OLD_ROOT"]
    if os.path.exists(os.path.join(root, "etc", "debian_version")):
        return root
    partial = f"{root}.partial-{os.getpid()}"
    mirror = debian_mirror()
    print(f"debootstrap {OLD_SUITE} from {mirror} into {root}")
    started = time.monotonic()
    result = subprocess.run(["debootstrap", "--variant=minbase", "--include=" + OLD_PACKAGES,
                             OLD_SUITE, partial, mirror], capture_output=True, text=True,
                            timeout=900)
    if result.returncode != 0:
        shutil.rmtree(partial, ignore_errors=True)
        raise Failure(f"debootstrap failed: {result.stdout[-2000:]}{result.stderr[-2000:]}")
    # The downloaded packages are of no further use.
    shutil.rmtree(os.path.join(partial, "var", "cache", "apt", "archives"), ignore_errors=True)
    print(f"debootstrap took {time.monotonic() - started:.0f} s")
    try:
        os.rename(partial, root)
    except OSError:
        shutil.rmtree(partial, ignore_errors=True)  # another run made it first
    return root


# Started from the launcher, lists the descriptors it inherited (ls's own is the last), then
# records its start as the sample installer does.
DESCRIPTOR_STUB = """#!/bin/sh
ls /proc/self/fd | tr '\\n' ' ' >"$VELTRIX_FD_LOG"
exec "$(dirname -- "$0")/installer" "$@"
"""


def case_old_root(case):
    """The disc's Linux launcher in the oldest Debian debootstrap fetches, its C library and X
    libraries those of that system: the window opens, every button starts its program in the disc
    folder with none of the launcher's descriptors, and Exit ends it with 0."""
    if os.geteuid() != 0 or not shutil.which("debootstrap") or not shutil.which("unshare"):
        print("skipped: needs root (for chroot), debootstrap and unshare")
        sys.exit(SKIPPED)
    root = old_root()
    with open(os.path.join(root, "etc", "debian_version")) as f:
        print("Debian", f.read().strip(), "with",
              *(os.path.basename(p) for p in glob.glob(os.path.join(root, "lib/*/libc-*.so"))))
    w = Work(case)
    inside = tempfile.mkdtemp(prefix="veltrix-", dir=os.path.join(root, "tmp"))
    try:
        run_in_old_root(w, root, inside)
    finally:
        for base, dirs, _ in os.walk(inside):
            for d in dirs:
                os.chmod(os.path.join(base, d), 0o755)
        shutil.rmtree(inside, ignore_errors=True)


def run_in_old_root(w, root, inside):
    def seen(path):  # the path as the launcher sees it in its root
        return "/" + os.path.relpath(path, root)

    tree = build_and_check_image(w, ENV["SAMPLE_PAYLOAD"], stand_in(w, "Veltrix.exe", b"MZ"),
                                 ENV["VELTRIX"], into=os.path.join(inside, "disc"))
    bin_dir = os.path.join(inside, "bin")
    os.makedirs(bin_dir)
    shutil.copy(os.path.join(tree, PROGRAMS["BmpBtn1"]), os.path.join(bin_dir, "installer"))
    stand_in(w, "xdg-open", DESCRIPTOR_STUB.encode(), 0o755)
    shutil.copy(w.path("stand-in", "xdg-open"), os.path.join(bin_dir, "xdg-open"))
    log, fd_log = os.path.join(inside, "started.log"), os.path.join(inside, "fds.log")
    w.start_x()
    # A clean environment, as a session of that system would give; the X server is reached
    # through its abstract socket, which a changed root does not hide.
    env = ["env", "-i", "DISPLAY=" + w.env["DISPLAY"], "HOME=/root", "LANG=C.UTF-8",
           "PATH=" + seen(bin_dir) + ":/usr/bin:/bin", "VELTRIX_STUB_LOG=" + seen(log),
           "VELTRIX_FD_LOG=" + seen(fd_log)]
    # A mount namespace of its own, so that the root's /proc goes with the launcher.
    command = ["unshare", "--mount", "--fork", "--kill-child", "sh", "-c",
               'mount -t proc proc "$0/proc" && exec chroot "$0" "$@"', root, *env,
               seen(os.path.join(tree, "veltrix"))]
    # The launcher inherits a descriptor, as from a desktop that leaves one open: no program it
    # starts may get it, nor the launcher's own.
    inherited, other_end = os.pipe()
    launcher = subprocess.Popen(command, env=w.env, stdout=subprocess.DEVNULL,
                                stderr=subprocess.PIPE, pass_fds=(inherited,))
    os.close(inherited)
    os.close(other_end)
    w.procs.append(launcher)
    window = wait_for(lambda: launcher.poll() is not None or w.window("^Veltrix$"),
                      "the launcher window", 30)
    if launcher.poll() is not None:
        raise Failure(f"the launcher ended: {launcher.stderr.read().decode()}")
    w.screenshot("window")
    start_installers(w, window, log, seen(tree), boxes=False)
    w.click(window, "BmpBtn3")
    wait_for(lambda: len(started(log)) == 4, "the file browser")
    check(started(log)[-1] == ["installer", "/root", seen(tree)], f"browsed {started(log)[-1]}")
    with open(fd_log) as f:
        descriptors = f.read().split()
    check(descriptors == ["0", "1", "2", "3"], f"the file browser inherited {descriptors}")
    w.click(window, "BmpBtn4")
    status = launcher.wait(10)
    check(status == 0, f"exit status {status}: {launcher.stderr.read().decode()}")


def case_autorun(case):
    """autorun.sh starts the disc's launcher for the machine (uname -m) from the disc's folder,
    with the arguments it was given; for a machine the disc has no launcher for, it starts
    nothing, says so with the machines it has launchers for, and ends with 1. Copied onto a stick
    that took the run bits away, it starts the launcher through the loader; on a noexec medium it
    says what to do."""
    cases = [
        # (launchers on the disc, uname -m, started, what is said)
        (["veltrix", "veltrix-arm64"], "x86_64", "veltrix", ""),
        (["veltrix", "veltrix-arm64"], "aarch64", "veltrix-arm64", ""),
        (["veltrix", "veltrix-arm64"], "riscv64", None,
         "no launcher for this computer (riscv64).\n"
         "It has launchers for 64-bit PCs (x86-64) and 64-bit ARM (arm64).\n"),
        (["veltrix"], "aarch64", None,
         "no launcher for this computer (aarch64).\nIt has launchers for 64-bit PCs (x86-64).\n"),
    ]
    for launchers, machine, launched, said in cases:
        w = Work(case)
        disc = w.path("disc")
        os.makedirs(disc)
        shutil.copy(AUTORUN_SH, disc)
        for name in launchers:
            stand_in(w, name, b'#!/bin/sh\necho "$(basename "$0") $(pwd -P) $*"\n', 0o755)
            shutil.copy(w.path("stand-in", name), disc)
        fake = w.path("bin")
        os.makedirs(fake)
        with open(os.path.join(fake, "uname"), "w") as f:
            f.write(f"#!/bin/sh\necho {machine}\n")
        os.chmod(os.path.join(fake, "uname"), 0o755)
        env = {k: v for k, v in ENV.items() if k != "DISPLAY"}
        env["PATH"] = fake + os.pathsep + ENV.get("PATH", "")
        # Run as a program from elsewhere, and as GNOME's and KDE's autorun prompts run it: by
        # sh, in the medium's root, whatever its run bit (without arguments; here with them).
        for command, cwd in [([os.path.join(disc, "autorun.sh")], w.tmp),
                             (["sh", "autorun.sh"], disc)]:
            result = subprocess.run([*command, "--an", "argument"], cwd=cwd, env=env,
                                    capture_output=True, text=True, timeout=10)
            what = f"{launchers} on {machine}, {' '.join(command)} in {cwd}"
            if launched:
                check(result.returncode == 0 and
                      result.stdout == f"{launched} {os.path.realpath(disc)} --an argument\n",
                      f"{what}: {result.returncode} {result.stdout!r} {result.stderr!r}")
            else:
                check(result.returncode == 1 and result.stdout == "" and said in result.stderr,
                      f"{what}: {result.returncode} {result.stdout!r} {result.stderr!r}")
            print(f"{what}: {(result.stdout or result.stderr).splitlines()[0]}")

    # Copied onto a stick mounted with showexec, the launcher and autorun.sh lose their run bit;
    # the folder's name ends in a newline. The launcher here is a copy of the system's shell, a
    # real program the loader can start.
    launcher = {"x86_64": "veltrix", "aarch64": "veltrix-arm64"}.get(os.uname().machine)
    w = Work(case)
    disc = w.path("STICK\n")
    os.makedirs(disc)
    shutil.copy(AUTORUN_SH, disc)
    shutil.copy(os.path.realpath("/bin/sh"), os.path.join(disc, launcher))
    for name in ["autorun.sh", launcher]:
        os.chmod(os.path.join(disc, name), 0o644)
    script = 'pwd -P; echo "$0 $*"'

    def autorun():
        return subprocess.run(["sh", os.path.join(disc, "autorun.sh"), "-c", script, launcher,
                               "--an", "argument"], cwd=w.tmp, env=env, capture_output=True,
                              text=True, timeout=10)

    env = {k: v for k, v in ENV.items() if k != "DISPLAY"}
    result = autorun()
    check(result.returncode == 0 and
          result.stdout == f"{os.path.realpath(disc)}\n{launcher} --an argument\n",
          f"showexec: {result.returncode} {result.stdout!r} {result.stderr!r}")
    print(f"showexec: started through the loader in {os.path.realpath(disc)!r}")

    # Mounted noexec, nothing on it runs, run bit or not: autorun.sh says so and what to do.
    if os.geteuid() != 0:
        print("noexec: skipped: needs root, to mount")
        return
    for mode in [0o644, 0o755]:
        os.chmod(os.path.join(disc, launcher), mode)
        with noexec_mount(disc):
            result = autorun()
        check(result.returncode == 1 and result.stdout == "" and
              "this medium is mounted with noexec" in result.stderr and
              "Copy the disc's files to a folder of your own" in result.stderr,
              f"noexec, mode {mode:o}: {result.returncode} {result.stdout!r} {result.stderr!r}")
    print(f"noexec: {result.stderr.splitlines()[0]}")

def case_volume_icon(case):
    """The disc's name and icon as each Linux file manager reads them from the image's tree (in
    the system's python, with GLib's key files and GNOME's image loader): GNOME's from
    autorun.inf and from .xdg-volume-info, KDE's from the disc folder's .directory; each finds
    the window's icon, Veltrix.ico, which Windows reads from autorun.inf in its own tree."""
    w = Work(case)
    tree = build_and_check_image(w, ENV["SAMPLE_PAYLOAD"], stand_in(w, "Veltrix.exe", b"MZ"),
                                 ENV["VELTRIX"])
    with open(os.path.join(os.path.dirname(ENV["LAYOUT"]), "veltrix.ico"), "rb") as f:
        icon = f.read()
    joliet = w.path("joliet")
    run("xorriso", "-read_fs", "norock", "-osirrox", "on", "-indev", w.path("veltrix.iso"),
        "-extract", "/", joliet)
    for root in (tree, joliet):
        with open(os.path.join(root, "Veltrix.ico"), "rb") as f:
            check(f.read() == icon, f"{root}: Veltrix.ico is not the window's icon")
    found = json.loads(run(SYSTEM_PYTHON, "-B", VOLUME_ICON, tree))
    print(json.dumps(found, indent=1))
    for reader, what in found.items():
        check(what.get("file") == os.path.join(tree, "Veltrix.ico") and "error" not in what,
              f"{reader} does not find the disc's icon: {what}")
        check(min(what["size"]) >= 48, f"{reader}: an icon of {what['size']}")
    check(found["gnome_volume_info"]["name"] == "Veltrix", f"volume name: {found}")

    # An author's layout that names no icon has the launchers' own, on the disc as in the window.
    w = Work(case)
    folder = w.path("no-icon")
    shutil.copytree(ATLAS, folder)
    dfm = os.path.join(folder, "Main.dfm")
    with open(dfm) as f:
        text = re.sub(r"^\s*Icon = .*\n", "", f.read(), count=1, flags=re.M)
    with open(dfm, "w") as f:
        f.write(text)
    tree, _ = author_image(w, stand_in(w, "Veltrix.exe", b"MZ"), ENV["VELTRIX"], folder)
    with open(os.path.join(tree, "Veltrix.ico"), "rb") as f:
        check(f.read() == icon, "a layout without an icon: the disc's is not the launchers' own")
    print("no icon in the layout: the disc has the launchers' own")


class noexec_mount:
    """The folder mounted again over itself with noexec, as a medium mounted so is, until the
    block ends."""

    def __init__(self, folder):
        self.folder = folder

    def __enter__(self):
        run("mount", "--bind", self.folder, self.folder)
        run("mount", "-o", "remount,bind,noexec", self.folder)

    def __exit__(self, *_):
        # At once, even where a process the test left still works in it.
        run("umount", "--lazy", self.folder)


def case_stick(case):
    """The disc's files copied onto a stick: with the run bits a FAT mount with showexec gives
    (on .exe, .com and .bat files only), from a mount point whose name ends in a newline, `sh
    autorun.sh` opens the launcher, whose buttons start their programs in the stick's folder;
    Browse hands the stick's folder to the file browser from the home folder, and where none is
    installed says so in the error box. Mounted noexec, autorun.sh says in a window what to do."""
    w = Work(case)
    tree = build_and_check_image(w, ENV["SAMPLE_PAYLOAD"], stand_in(w, "Veltrix.exe", b"MZ"),
                                 ENV["VELTRIX"])
    stick = w.path("media", "STICK\n")
    shutil.copytree(tree, stick)
    for root, dirs, files in os.walk(stick):
        for d in dirs:
            os.chmod(os.path.join(root, d), 0o755)
        for name in files:
            runs = name.lower().endswith((".exe", ".com", ".bat"))
            os.chmod(os.path.join(root, name), 0o755 if runs else 0o644)
    w.start_x()
    home, bin_dir, log = w.path("home"), w.path("bin"), w.path("started.log")
    os.makedirs(home)
    os.makedirs(bin_dir)
    opened = os.path.join(home, "opened")
    # As xdg-open where no file browser is installed; it keeps the folder it was given.
    stand_in(w, "xdg-open", b'#!/bin/sh\nprintf %s "$1" >"$HOME/opened"\n'
             b'echo "xdg-open: no method available for opening $1" >&2\nexit 3\n', 0o755)
    shutil.copy(w.path("stand-in", "xdg-open"), os.path.join(bin_dir, "xdg-open"))
    w.env.update(VELTRIX_STUB_LOG=log, HOME=home, PATH=bin_dir + os.pathsep + ENV.get("PATH", ""))
    elsewhere = w.path("elsewhere")
    os.makedirs(elsewhere)

    def autorun():
        proc = subprocess.Popen(["sh", os.path.join(stick, "autorun.sh")], cwd=elsewhere,
                                env=w.env, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
        w.procs.append(proc)
        return proc

    launcher = autorun()
    window = wait_for(lambda: launcher.poll() is not None or w.window("^Veltrix$"),
                      "the launcher from the stick", 30)
    if launcher.poll() is not None:
        raise Failure(f"autorun.sh ended with {launcher.returncode}: "
                      f"{launcher.stderr.read().decode()}")
    start_installers(w, window, log, os.path.realpath(stick).rstrip("\n"), boxes=False)
    w.click(window, "BmpBtn3")
    def error_box():
        found = w.display.x("xdotool", "search", "--onlyvisible", "--name", "^Veltrix$",
                            check_rc=False)
        return next((b for b in found.split() if b != window), None)

    box = wait_for(error_box, "the error box", 10)
    w.screenshot("no-file-browser")
    with open(opened) as f:
        check(f.read() == os.path.realpath(stick), "the file browser was not given the stick")
    w.press_key(box, "Return")
    w.click(window, "BmpBtn4")
    status = launcher.wait(10)
    said = launcher.stderr.read().decode()
    check(status == 0, f"exit status {status}: {said}")
    check(f"veltrix: cannot open {os.path.realpath(stick)}: no file browser is installed" in said,
          f"said {said!r}")

    if os.geteuid() != 0:
        print("noexec: skipped: needs root, to mount")
        return
    with noexec_mount(stick):
        refused = autorun()
        box = wait_for(lambda: refused.poll() is not None or w.window("^STICK"),
                       "autorun.sh's window", 20)
        w.screenshot("noexec")
        if refused.poll() is None:
            w.press_key(box, "Return")
        status = refused.wait(10)
    said = refused.stderr.read().decode()
    check(status == 1 and "this medium is mounted with noexec" in said, f"{status}: {said!r}")
    print(f"noexec: {said.splitlines()[0]}")


def case_qemu(case):
    """The arm64 launcher from the disc, under qemu-user on the build machine's X server: its
    first frame is the build machine's launcher's, a button starts its program in the disc
    folder, and Exit ends it with 0."""
    w = Work(case)
    tree = build_and_check_image(w, ENV["SAMPLE_PAYLOAD"], stand_in(w, "Veltrix.exe", b"MZ"),
                                 ENV["VELTRIX_HOST"], arm64=ENV["VELTRIX"])
    w.start_x()
    log = w.path("started.log")
    w.env["VELTRIX_STUB_LOG"] = log
    frames = {}
    for how in [[os.path.join(tree, "veltrix")],
                [ENV["QEMU_USER"], os.path.join(tree, "veltrix-arm64")]]:
        name = os.path.basename(how[-1])
        w.x("xdotool", "mousemove", "0", "0")  # off the window, where the last Exit left it
        launcher = subprocess.Popen(how, cwd=w.tmp, env=w.env, stdout=subprocess.DEVNULL,
                                    stderr=subprocess.PIPE)
        w.procs.append(launcher)
        window = wait_for(lambda: w.window("^Veltrix$"), f"the window of {name}", 60)
        # The first frame, once it is all on the screen: two grabs in a row alike.
        last = [None]

        def settled():
            frame = w.grab_window(window, name)
            same, last[0] = frame == last[0], frame
            return same and frame

        frames[name] = wait_for(settled, f"the first frame of {name}", 60, 0.5)
        w.screenshot(name)
        if name == "veltrix-arm64":
            check(frames[name] == frames["veltrix"], "the arm64 launcher's first frame "
                  "differs from the x86-64 one's (see the screen grabs among the artifacts)")
            w.click(window, "BmpBtn1")
            wait_for(lambda: started(log), "BmpBtn1's program", 30)
            program = os.path.basename(PROGRAMS["BmpBtn1"])
            check(started(log) == [[program, os.path.realpath(tree)]], f"started {started(log)}")
            # The sample installer's box, where xmessage shows one, may lie over Exit.
            if shutil.which("xmessage"):
                title = f"^{re.escape(program)}$"
                w.press_key(wait_for(lambda: w.window(title), f"{program}'s box", 20), "Return")
                wait_for(lambda: not w.window(title), f"{program}'s box to close")
        w.click(window, "BmpBtn4")
        status = launcher.wait(30)
        check(status == 0, f"{name}: exit status {status}: {launcher.stderr.read().decode()}")
        wait_for(lambda: not w.window("^Veltrix$"), f"the window of {name} to close")
    print(f"first frames alike: {len(frames['veltrix'])} bytes of PPM")


# An author's disc ------------------------------------------------------------------------------

ATLAS = os.path.join(ROOT, "tests", "layouts", "atlas")
# What making a disc may run: the disc tools' own programs and the system's plain ones. No
# compiler, no build tool: an author's disc is made from the launchers as they are.
DISC_TOOLS = ["bash", "sh", "env", "mktemp", "rm", "mv", "mkdir", "dirname", "basename", "stat",
              "sed", "awk", "find", "cat", "chmod", "grep", "paste", "sha256sum", "strip",
              "xorriso", "lz4"]


def author_image(w, windows, linux, folder=ATLAS):
    """The atlas layout's disc (or that of a folder like it), made by make-disc.sh from the
    launchers with nothing on PATH but DISC_TOOLS; checks that the launchers are as they were, and
    that the image holds the pack; returns the extracted tree, read-only, and the layout."""
    layout = load(os.path.join(folder, "Main.dfm"))
    payload = w.path("payload")
    stub = os.path.join(ENV["SAMPLE_PAYLOAD"], next(iter(PROGRAMS.values())))
    for b in layout.buttons.values():
        if b.program or b.document:
            path = os.path.join(payload, b.program or b.document)
            os.makedirs(os.path.dirname(path), exist_ok=True)
            if b.program:
                shutil.copy(stub, path)
            else:
                with open(path, "w") as f:
                    f.write(b.hint + "\n")
    tools = w.path("tools")
    os.makedirs(tools)
    for name in DISC_TOOLS:
        found = shutil.which(name)
        check(found, f"{name} is not installed")
        os.symlink(found, os.path.join(tools, name))
    before = {path: open(path, "rb").read() for path in (windows, linux)}
    image = w.path("atlas.iso")
    result = subprocess.run([ENV["MAKE_DISC"], "--check", ENV["DISC_CHECK"], "--layout", folder,
                             "--windows", windows, "--linux", linux, "--payload", payload,
                             "--out", image], capture_output=True, text=True, timeout=120,
                            env=dict(ENV, TMPDIR=w.tmp, LC_ALL="C", PATH=tools))
    print(result.stdout, result.stderr, end="")
    check(result.returncode == 0, f"make-disc failed: {result.stderr}")
    check("warning: no double-size picture" in result.stderr, "the check did not warn of the "
          f"backdrop without its double-size twin: {result.stderr}")
    for path, content in before.items():
        check(open(path, "rb").read() == content, f"{path} changed")
    tree_paths = set(tree_listing(image, "any"))
    check({"/Veltrix.dat", "/Veltrix.exe", "/veltrix", "/Manual/manual.txt", "/readme.txt"} <=
          tree_paths, f"the image holds {sorted(tree_paths)}")
    pvd = run("xorriso", "-indev", image, "-pvd_info")
    check(re.search(r"^Volume Id\s*: Atlas Maps$", pvd, re.M), f"volume label: {pvd}")
    tree = w.path("disc")
    run("xorriso", "-osirrox", "on", "-indev", image, "-extract", "/", tree)
    run("chmod", "-R", "a-w", tree)
    return tree, layout


def author_click(w, window, layout, name):
    b = layout.buttons[name]
    w.x("xdotool", "mousemove", "--window", window, str(b.x + b.width // 2),
        str(b.y + b.height // 2), "click", "1")


def close_stub_box(w, name, shows=True):
    """Closes the box a sample installer shows (where it shows one), named as its file."""
    if not shows:
        return
    title = f"^{re.escape(name)}$"
    w.press_key(wait_for(lambda: w.window(title), f"{name}'s box", 20), "Return")
    wait_for(lambda: not w.window(title), f"{name}'s box to close")


def first_frame_is_the_preview(w, window, layout):
    """The client area, grabbed once it has settled, against veltrix-preview of the layout."""
    preview = w.path("preview.bmp")
    run(ENV["VELTRIX_PREVIEW"], "--layout", ATLAS, preview)
    x, y = (int(v) for v in w.display.geometry(window)[:2])
    count = None
    for _ in range(50):
        shot = w.display.grab("author-first", (x, y, layout.width, layout.height))
        count = differing_pixels(shot, preview)
        if count == 0:
            break
        time.sleep(0.1)
    w.display.keep(shot, "author-first")
    check(count == 0, f"{count} pixels differ from the preview")


def case_author_x11(case):
    """An author's disc, made with no compiler at hand: its Linux launcher, the one every disc
    has, shows the author's window as the preview does, starts its program from the disc, asks
    before the maps (Escape refuses, Enter accepts), opens a document with the desktop's opener
    from off the disc, and its Exit ends it with 0."""
    w = Work(case)
    tree, layout = author_image(w, stand_in(w, "Veltrix.exe", b"MZ"), ENV["VELTRIX"])
    w.start_x()
    log = w.path("started.log")
    bin_dir = w.path("bin")
    os.makedirs(bin_dir)
    shutil.copy(os.path.join(tree, layout.buttons["Setup"].program),
                os.path.join(bin_dir, "xdg-open"))
    w.env.update(VELTRIX_STUB_LOG=log, PATH=bin_dir + os.pathsep + ENV.get("PATH", ""))
    launcher = subprocess.Popen([os.path.join(tree, "veltrix")], cwd=w.path(), env=w.env,
                                stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
    w.procs.append(launcher)
    window = wait_for(lambda: w.window("^Atlas Maps$"), "the author's window", 30)
    first_frame_is_the_preview(w, window, layout)
    disc = os.path.realpath(tree)
    author_click(w, window, layout, "Setup")
    wait_for(lambda: len(started(log)) == 1, "the setup program")
    check(started(log)[-1] == ["setup.exe", disc], f"started {started(log)[-1]}")
    boxes = bool(shutil.which("xmessage"))
    close_stub_box(w, "setup.exe", boxes)
    for answer, starts in [("Escape", False), ("Return", True)]:
        author_click(w, window, layout, "Maps")
        w.press_key(wait_for(lambda: w.window("^Maps$"), "the maps' confirmation"), answer)
        wait_for(lambda: not w.window("^Maps$"), f"the confirmation to close on {answer}")
    wait_for(lambda: len(started(log)) == 2, "the maps on Return")
    check(started(log)[-1] == ["maps.exe", disc], f"started {started(log)[-1]}")
    close_stub_box(w, "maps.exe", boxes)
    author_click(w, window, layout, "Manual")
    wait_for(lambda: len(started(log)) == 3, "the manual")
    # From off the disc: the user's home, else the root.
    home = w.env.get("HOME", "")
    off_disc = os.path.realpath(home) if home.startswith("/") and os.path.isdir(home) else "/"
    check(started(log)[-1] == ["xdg-open", off_disc, os.path.join(disc, "Manual", "manual.txt")],
          f"opened {started(log)[-1]}")
    close_stub_box(w, "xdg-open", boxes)
    author_click(w, window, layout, "Leave")
    status = launcher.wait(10)
    check(status == 0, f"exit status {status}: {launcher.stderr.read().decode()}")


def case_author_wine(case):
    """The same disc's Veltrix.exe in drive D: under Wine: the author's window as the preview
    renders it, its program started from D:\\, the maps asked for first, the manual opened by
    the system's program for text (the system's own box where there is none), and Exit."""
    w = Work(case)
    linux = stand_in(w, "veltrix", open(shutil.which("true"), "rb").read(), 0o755)
    tree, layout = author_image(w, ENV["VELTRIX_EXE"], linux)
    w.start_x()
    prefix = w.path("prefix")
    w.env.update(WINEPREFIX=prefix, WINEARCH="win32", WINEDEBUG="-all",
                 WINEDLLOVERRIDES="winemenubuilder.exe=d;mscoree=d;mshtml=d")
    run("wineboot", "-i", env=w.env, timeout=240)
    run("wineserver", "-w", env=w.env, timeout=120)
    os.symlink(tree, os.path.join(prefix, "dosdevices", "d:"))
    log = w.path("started.log")
    w.env["VELTRIX_STUB_LOG"] = run("winepath", "-w", log, env=w.env).strip()
    launcher = subprocess.Popen(["wine", "D:\\Veltrix.exe"], cwd=w.path(), env=w.env,
                                stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    w.procs.append(launcher)
    window = wait_for(lambda: w.window("^Atlas Maps$"), "the author's window", 90)
    first_frame_is_the_preview(w, window, layout)
    author_click(w, window, layout, "Setup")
    wait_for(lambda: len(started(log)) == 1, "the setup program", 30)
    check(started(log)[-1][:2] == ["setup.exe", "D:\\"], f"started {started(log)[-1]}")
    close_stub_box(w, "setup.exe")
    for answer in ["Escape", "Return"]:
        author_click(w, window, layout, "Maps")
        w.press_key(wait_for(lambda: w.window("^Maps$"), "the maps' confirmation", 20), answer)
        wait_for(lambda: not w.window("^Maps$"), f"the confirmation to close on {answer}")
    wait_for(lambda: len(started(log)) == 2, "the maps on Return", 30)
    check(started(log)[-1][0] == "maps.exe", f"started {started(log)[-1]}")
    close_stub_box(w, "maps.exe")
    # With no program for text in the fresh prefix, the system says so in its own box, and
    # the launcher adds none of its own; then with Notepad for text, the manual opens in it.
    author_click(w, window, layout, "Manual")
    error = wait_for(lambda: w.window("^Error$"), "the system's box for a file of no program", 30)
    w.screenshot("no-program-for-text")
    w.press_key(error, "Return")
    wait_for(lambda: not w.window("^Error$"), "the system's box to close")
    for key, value in [(r"HKCR\.txt", "txtfile"),
                       (r"HKCR\txtfile\shell\open\command", "notepad.exe %1")]:
        run("wine", "reg", "add", key, "/ve", "/d", value, "/f", env=w.env)
    author_click(w, window, layout, "Manual")
    viewer = wait_for(lambda: w.window("manual"), "the manual in the system's viewer", 60)
    w.screenshot("manual")
    w.x("xdotool", "windowclose", viewer)
    author_click(w, window, layout, "Leave")
    status = wait_for(lambda: launcher.poll() is not None and [launcher.returncode],
                      "the launcher to end")[0]
    check(status == 0, f"exit status {status}")
    run("wineserver", "-k", env=w.env)


if __name__ == "__main__":
    main(__doc__, globals())

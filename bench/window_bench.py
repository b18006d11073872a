#!/usr/bin/env python3
"""The launcher in a real window on Xvfb: time to the first frame, the pointer's latency onto a
button, and memory, without and with an accessibility bus on the display.

    bench/window_bench.py VELTRIX [RUNS]

The first frame is the second whole-window copy the launcher reports (VELTRIX_TRACE_PRESENT):
the one the first expose asks for. The hover latency runs from xdotool's move onto a button to
the launcher's copy of that button. Memory is the launcher's resident set once it has served a
walk of its tree (with a bus) or the hover (without).
"""

import os
import select
import statistics
import subprocess
import sys
import tempfile
import time

BUS_LAUNCHER = "/usr/libexec/at-spi-bus-launcher"
WALK = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "e2e",
                    "atspi_walk.py")


def start_xvfb(tmp):
    read_end, write_end = os.pipe()
    xvfb = subprocess.Popen(["Xvfb", "-displayfd", str(write_end), "-screen", "0", "1024x768x24",
                             "-nolisten", "tcp", "-noreset"], pass_fds=(write_end,),
                            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    os.close(write_end)
    line = b""
    while not line.endswith(b"\n"):
        chunk = os.read(read_end, 64)
        if not chunk:  # the server ended before it named its display
            raise SystemExit("Xvfb did not start")
        line += chunk
    os.close(read_end)
    return xvfb, ":" + line.decode().strip()


def start_bus(env, tmp):
    env["XDG_RUNTIME_DIR"] = tempfile.mkdtemp(dir=tmp)
    daemon = subprocess.Popen(["dbus-daemon", "--session", "--nofork", "--print-address=1"],
                              env=env, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL,
                              text=True)
    env["DBUS_SESSION_BUS_ADDRESS"] = daemon.stdout.readline().strip()
    launcher = subprocess.Popen([BUS_LAUNCHER, "--launch-immediately", "--a11y=1"], env=env,
                                stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    while "AT_SPI_BUS(STRING)" not in subprocess.run(["xprop", "-root", "AT_SPI_BUS"], env=env,
                                                     capture_output=True, text=True).stdout:
        time.sleep(0.02)
    return [launcher, daemon]


def wait_line(proc, buffer, wanted, timeout=10):
    """Reads the launcher's stderr until a line equal to wanted; returns the time it came."""
    deadline = time.monotonic() + timeout
    while True:
        while b"\n" in buffer[0]:
            line, buffer[0] = buffer[0].split(b"\n", 1)
            if line.decode() == wanted:
                return time.monotonic()
        ready, _, _ = select.select([proc.stderr], [], [], max(0, deadline - time.monotonic()))
        if not ready:
            raise SystemExit(f"no {wanted!r}")
        buffer[0] += os.read(proc.stderr.fileno(), 65536)


def resident_kib(pid):
    with open(f"/proc/{pid}/status") as f:
        return int(next(line for line in f if line.startswith("VmRSS:")).split()[1])


def one_run(veltrix, with_bus, tmp):
    xvfb, display = start_xvfb(tmp)
    env = dict(os.environ, DISPLAY=display, VELTRIX_TRACE_PRESENT="1")
    for name in ("DBUS_SESSION_BUS_ADDRESS", "AT_SPI_BUS_ADDRESS"):
        env.pop(name, None)
    procs = start_bus(env, tmp) if with_bus else []
    subprocess.run(["xdotool", "mousemove", "0", "0"], env=env)
    try:
        start = time.monotonic()
        launcher = subprocess.Popen([veltrix], env=env, stderr=subprocess.PIPE)
        buffer = [b""]
        # The whole frame is presented once, on the window's first expose.
        first = wait_line(launcher, buffer, "veltrix: present 0 0 641 481") - start
        if with_bus:  # the tree is on the bus once a walk finds it; a launcher without the
            # bridge is given 3 seconds
            deadline = time.monotonic() + 3
            while subprocess.run(["/usr/bin/python3", "-B", WALK, "walk", "veltrix"], env=env,
                                 capture_output=True).returncode != 0:
                if time.monotonic() > deadline:
                    break
                time.sleep(0.05)
        # The window is centred on 1024 x 768: BmpBtn1 at (1, 179) in it.
        ox, oy = (1024 - 641) // 2, (768 - 481) // 2
        hovers = []
        for _ in range(10):
            moved = time.monotonic()
            subprocess.run(["xdotool", "mousemove", str(ox + 100), str(oy + 200)], env=env)
            hovers.append(wait_line(launcher, buffer, "veltrix: present 1 179 237 60") - moved)
            subprocess.run(["xdotool", "mousemove", "0", "0"], env=env)
            wait_line(launcher, buffer, "veltrix: present 1 179 237 60")
        memory = resident_kib(launcher.pid)
        launcher.terminate()
        launcher.wait()
        return first, statistics.median(hovers), memory
    finally:
        for proc in procs + [xvfb]:
            proc.terminate()
            proc.wait()


def main():
    veltrix, runs = sys.argv[1], int(sys.argv[2]) if len(sys.argv) > 2 else 10
    with tempfile.TemporaryDirectory(prefix="veltrix-window-bench-") as tmp:
        for with_bus in (False, True):
            results = [one_run(veltrix, with_bus, tmp) for _ in range(runs)]
            first, hover, memory = zip(*results)
            print(f"{'with' if with_bus else 'without'} an accessibility bus, {runs} runs: "
                  f"first frame median {statistics.median(first) * 1000:.1f} ms "
                  f"(min {min(first) * 1000:.1f}, max {max(first) * 1000:.1f}); "
                  f"hover median {statistics.median(hover) * 1000:.2f} ms; "
                  f"resident {statistics.median(memory) / 1024:.1f} MiB")


if __name__ == "__main__":
    main()

#!/usr/bin/python3
"""Benchmark of the running Linux saver on Xvfb: one 1920 x 1080 screen, a
3840 x 2160 screen at 200 % (Xft.dpi 192), and two 1920 x 1080 monitors
side by side (one wide screen split into two RandR monitors, which
Xinerama reports as two heads).

Reports, for the pet alone and for the pet with the scrolling clock, in the
saver's own full-screen window ("/s") and drawn in the screen's root window
as a saver daemon's hack ("-root"): CPU time of the program and of the X
server over a fixed run (as % of one core; the median of three runs, each of
a fresh start), the program's peak resident memory, and the time from start
to the window (a hack has none of its own) and to the first frame of the pet
on screen.

For scale it also reports two floors, measured the same way: a bare Xlib
client that draws what the walking pet draws at the pet's pace (every 70 ms,
the clock's steps riding along), with no toolkit and no rules, beside the X
server it wakes: the least any X client drawing this often can cost on this
machine; and a process that does nothing but wake as often.

  bench.py PROGRAM FIRST_FRAME WAKEUP_FLOOR X_FLOOR [SECONDS]
"""

import os
import shutil
import signal
import statistics
import subprocess
import sys
import tempfile
import time

WIDTH, HEIGHT = 1920, 1080
CLOCK = "[time]\nVal1=1\nVal3=1\n"


class Screen:
    def __init__(self, name, width, height, dpi=96, monitors=1):
        self.name, self.width, self.height, self.dpi, self.monitors = name, width, height, dpi, monitors

    @property
    def stage_width(self):
        return self.width // self.monitors

    def first_frame_place(self):
        """Where the pet's first frame lands: 50 twips left of and 20 below
        W - 5000, 0 on the primary (the left monitor), in pixels."""
        twips_per_pixel = 1440 / self.dpi
        x = round((self.stage_width * twips_per_pixel - 5000 - 50) / twips_per_pixel)
        return x, round(20 / twips_per_pixel) + 2, round(100 * self.dpi / 96)


SCREENS = [
    Screen("1920 x 1080", WIDTH, HEIGHT),
    Screen("3840 x 2160 at 200 %", 3840, 2160, dpi=192),
    Screen("two 1920 x 1080", 3840, 1080, monitors=2),
]


def cpu_seconds(pid):
    # Nanoseconds on a CPU, far finer than the clock ticks of /proc/PID/stat.
    with open(f"/proc/{pid}/schedstat") as f:
        return int(f.read().split()[0]) / 1e9


def peak_kib(pid):
    with open(f"/proc/{pid}/status") as f:
        for line in f:
            if line.startswith("VmHWM:"):
                return int(line.split()[1])
    return 0


def start_xvfb(screen=None):
    screen = screen or SCREENS[0]
    read_end, write_end = os.pipe()
    proc = subprocess.Popen(["Xvfb", "-displayfd", str(write_end), "-screen", "0",
                             f"{screen.width}x{screen.height}x24", "-noreset", "-nolisten", "tcp"],
                            pass_fds=[write_end], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    os.close(write_end)
    with os.fdopen(read_end) as f:
        display = ":" + f.readline().strip()
    env = dict(os.environ, DISPLAY=display)
    quiet = {"env": env, "check": True, "stdout": subprocess.DEVNULL, "stderr": subprocess.DEVNULL}
    if screen.monitors > 1:
        w = screen.stage_width
        for i in range(screen.monitors):
            name = ("*" if i == 0 else "") + f"m{i}"
            subprocess.run(["xrandr", "--setmonitor", name, f"{w}/508x{screen.height}/286+{i * w}+0",
                            "screen" if i == 0 else "none"], **quiet)
    if screen.dpi != 96:
        subprocess.run(["xrdb", "-merge"], input=f"Xft.dpi:\t{screen.dpi}\n".encode(), **quiet)
    return proc, display


def cpu_shares(pid, xserver_pid, seconds):
    """% of one core that a running client and the X server take over `seconds`, past start-up."""
    time.sleep(1.0)
    t0, p0, x0 = time.monotonic(), cpu_seconds(pid), cpu_seconds(xserver_pid)
    time.sleep(seconds)
    t1, p1, x1 = time.monotonic(), cpu_seconds(pid), cpu_seconds(xserver_pid)
    wall = t1 - t0
    return 100 * (p1 - p0) / wall, 100 * (x1 - x0) / wall


def bare_client(x_floor, seconds):
    """The bare X client's figures on the 1920 x 1080 screen, as for the saver: median of three runs."""
    xvfb, display = start_xvfb()
    try:
        runs = []
        for _ in range(3):
            client = subprocess.Popen([x_floor], env=dict(os.environ, DISPLAY=display))
            try:
                runs.append(cpu_shares(client.pid, xvfb.pid, seconds))
            finally:
                client.kill()
                client.wait()
        return sorted(runs, key=sum)[1]
    finally:
        xvfb.terminate()
        xvfb.wait()


def stop(pid):
    """Ends a saver that first_frame started (so not our child) and waits it out."""
    try:
        os.kill(pid, signal.SIGKILL)
    except ProcessLookupError:
        return
    while os.path.exists(f"/proc/{pid}"):
        time.sleep(0.02)


def first_frames(program, first_frame, screen, env, switches, starts=5):
    """Median times to the window and to the pet's first frame over several starts."""
    x, y, size = screen.first_frame_place()
    windows, frames = [], []
    for _ in range(starts):
        out = subprocess.run([first_frame, program, str(x), str(y), str(size), str(size), *switches], env=env,
                             capture_output=True, text=True, check=True).stdout.split()
        windows.append(float(out[0]))
        frames.append(float(out[1]))
        stop(int(out[2]))
    return statistics.median(windows), statistics.median(frames)


def run(program, first_frame, seconds, screen, settings, switches):
    temp = tempfile.mkdtemp(prefix="nupika-bench-")
    xvfb, display = start_xvfb(screen)
    saver = None
    try:
        copy = os.path.join(temp, "nupika")
        shutil.copy2(program, copy)
        if settings:
            with open(os.path.join(temp, "pelvo.ini"), "w") as f:
                f.write(settings)
        os.makedirs(os.path.join(temp, "run"), mode=0o700)
        env = dict(os.environ, DISPLAY=display, XDG_RUNTIME_DIR=os.path.join(temp, "run"))
        env.pop("XSCREENSAVER_WINDOW", None)
        window_ms, frame_ms = first_frames(copy, first_frame, screen, env, switches)
        x, y, size = screen.first_frame_place()
        runs, peaks = [], []
        for _ in range(3):
            out = subprocess.run([first_frame, copy, str(x), str(y), str(size), str(size), *switches], env=env,
                                 capture_output=True, text=True, check=True).stdout.split()
            saver = int(out[2])
            runs.append(cpu_shares(saver, xvfb.pid, seconds))
            peaks.append(peak_kib(saver) / 1024)
            stop(saver)
            saver = None
        program, xserver = sorted(runs, key=sum)[1]
        return {
            "program": program,
            "xserver": xserver,
            "peak_mib": max(peaks),
            "window_ms": window_ms,
            "frame_ms": frame_ms,
        }
    finally:
        if saver:
            stop(saver)
        xvfb.terminate()
        xvfb.wait()
        shutil.rmtree(temp, ignore_errors=True)


def wayland(program, seconds):
    """The saver on headless sway (1920 x 1080), pet and pet + clock, beside a
    bare Wayland client that damages and commits the same 100 x 100 area
    every 70 ms: CPU of the client and of the compositor together (median
    of three runs), peak RSS, and the time from connecting to the commit of
    the pet's first frame (from the protocol log, median of five starts).
    Sway will not run as root: it and its clients run as nobody. The floor
    comes from NUPIKA_WAYLAND_FLOOR; without it, or without sway, nothing."""
    floor = os.environ.get("NUPIKA_WAYLAND_FLOOR")
    if not floor or not shutil.which("sway"):
        return
    floor = os.path.abspath(floor)
    nobody = ["setpriv", "--reuid=65534", "--regid=65534", "--clear-groups"]
    temp = tempfile.mkdtemp(prefix="nupika-bench-wayland-")
    os.chmod(temp, 0o755)
    run_dir, home = os.path.join(temp, "run"), os.path.join(temp, "home")
    for folder in (run_dir, home):
        os.makedirs(folder, mode=0o700)
        os.chown(folder, 65534, 65534)
    with open(os.path.join(temp, "sway.config"), "w") as f:
        f.write(f"output HEADLESS-1 mode {WIDTH}x{HEIGHT}\nxwayland disable\n")
    env = {"PATH": os.environ.get("PATH", "/usr/bin:/bin"), "HOME": home, "XDG_RUNTIME_DIR": run_dir,
           "LANG": "C.UTF-8"}
    sway = subprocess.Popen(nobody + ["sway", "-c", os.path.join(temp, "sway.config")],
                            env=dict(env, WLR_BACKENDS="headless", WLR_LIBINPUT_NO_DEVICES="1",
                                     WLR_RENDERER="pixman"),
                            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    try:
        for _ in range(100):
            sockets = [n for n in os.listdir(run_dir) if n.startswith("wayland-") and not n.endswith(".lock")]
            if sockets:
                break
            time.sleep(0.05)
        env["WAYLAND_DISPLAY"] = sockets[0]
        time.sleep(0.5)
        copy = os.path.join(temp, "nupika")
        shutil.copy2(program, copy)
        os.chmod(copy, 0o755)

        def figures(command, settings=None):
            ini = os.path.join(temp, "pelvo.ini")
            if settings:
                with open(ini, "w") as f:
                    f.write(settings)
            elif os.path.exists(ini):
                os.remove(ini)
            runs, peaks = [], []
            for _ in range(3):
                proc = subprocess.Popen(nobody + command, env=env, cwd=temp)
                try:
                    runs.append(cpu_shares(proc.pid, sway.pid, seconds))
                    peaks.append(peak_kib(proc.pid) / 1024)
                finally:
                    proc.kill()
                    proc.wait()
            starts = []
            for _ in range(5 if settings is not None or command[0] == copy else 0):
                log = os.path.join(run_dir, "protocol.log")
                proc = subprocess.Popen(nobody + ["sh", "-c", f'exec "$0" /s 2>"{log}"', copy], cwd=temp,
                                        env=dict(env, WAYLAND_DEBUG="client"))
                time.sleep(1.0)
                proc.kill()
                proc.wait()
                stamps = []
                with open(log, errors="replace") as f:
                    for line in f:
                        if line.startswith("["):
                            stamp = float(line[1:line.index("]")])
                            stamps.append(stamp)
                            # The first commit of a small area: the pet's first frame.
                            if ".damage_buffer(" in line and int(line.rsplit(",", 2)[1]) <= 400:
                                starts.append(stamp - stamps[0])
                                break
            program_cpu, sway_cpu = sorted(runs, key=sum)[1]
            return program_cpu, sway_cpu, max(peaks), statistics.median(starts) if starts else None

        print(f"headless sway {WIDTH} x {HEIGHT} (pixman), median of three {seconds:.0f} s runs")
        for name, command, settings in [("Wayland, pet", [copy, "/s"], ""),
                                        ("Wayland, pet + clock", [copy, "/s"], CLOCK),
                                        ("floor: a bare Wayland client", [floor], None)]:
            cpu, compositor, peak, first = figures(command, settings)
            shown = f"{first:8.0f} ms" if first is not None else ""
            rss = f"{peak:7.1f} MiB" if settings is not None else ""
            print(f"{name:36}{cpu:8.2f}%{compositor:9.2f}%{cpu + compositor:9.2f}%{rss}{'':9}{shown}")
    finally:
        sway.kill()
        sway.wait()
        shutil.rmtree(temp, ignore_errors=True)


def main():
    sys.stdout.reconfigure(line_buffering=True)
    program, first_frame, floor, x_floor = sys.argv[1:5]
    seconds = float(sys.argv[5]) if len(sys.argv) > 5 else 20
    print(f"Xvfb, median of three {seconds:.0f} s runs")
    print(f"{'':36}{'program':>9}{'X server':>10}{'together':>10}{'peak RSS':>10}{'window':>9}{'1st frame':>11}")
    runs = [(screen, name, settings, []) for screen in SCREENS for name, settings in [("pet", None), ("pet + clock", CLOCK)]]
    # The hack drawn in the root window, as a daemon starts it.
    runs += [(SCREENS[0], "hosted " + name, settings, ["-root"]) for name, settings in [("pet", None), ("pet + clock", CLOCK)]]
    for screen, name, settings, switches in runs:
        r = run(program, first_frame, seconds, screen, settings, switches)
        label = f"{screen.name}, {name}"
        window = f"{r['window_ms']:6.0f} ms" if r["window_ms"] >= 0 else f"{'-':>9}"
        print(f"{label:36}{r['program']:8.2f}%{r['xserver']:9.2f}%{r['program'] + r['xserver']:9.2f}%"
              f"{r['peak_mib']:7.1f} MiB{window}{r['frame_ms']:8.0f} ms")
    client, xserver = bare_client(x_floor, seconds)
    print(f"{'floor: a bare X client, same drawing':36}{client:8.2f}%{xserver:9.2f}%{client + xserver:9.2f}%")
    cost = subprocess.run([floor, str(seconds), "70"], capture_output=True, text=True, check=True).stdout.strip()
    print(f"floor: a process that only wakes every 70 ms: {cost}% of one core")
    wayland(program, seconds)


if __name__ == "__main__":
    main()

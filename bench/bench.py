#!/usr/bin/python3
"""Benchmark of the running Linux saver, each run beside a floor of its own.

Runs the saver on Xvfb (one 1920 x 1080 screen, a 3840 x 2160 screen at
200 % with Xft.dpi 192, two 1920 x 1080 monitors side by side: one wide
screen split into two RandR monitors), with the pet alone and with the
scrolling clock, in its own full-screen window ("/s") and drawn in the
screen's root window as a saver daemon's hack ("-root").

Each run has a floor: a bare client (bench/x_floor.cpp, no toolkit, no rules)
drawing what that run draws at its pace, in the same kind of window, on the
same kind of screen. Saver and floor run at the same moment, each on an X
server of its own, so both see the same load of a shared machine; three such
pairs, each from a fresh start. A row gives the saver's CPU time and its X
server's (as % of one core, the median of the three), the floor's client
and X server and their sum (the median, its spread beside it: half the
distance between its least and greatest run) and the ratio of the two sums.
Then the program's peak resident memory, the time from start to its window
(a hack has none of its own) and to the pet's first frame on screen, and how
long after the first step that frame came (medians of five starts; the timers
start just before the window maps, so the first step is due 70 ms after the
window, or for a hack 70 ms after the start, which makes its figure an upper
bound).

RUNS is the table of runs; a run names the floor it is measured against and
the kind of display server both use (SERVERS), so another display server's
runs are rows of their own.

  bench.py PROGRAM FIRST_FRAME WAKEUP_FLOOR X_FLOOR [SECONDS] [--only REGEX]
"""

import os
import re
import shutil
import signal
import statistics
import subprocess
import sys
import tempfile
import time
from dataclasses import dataclass

CLOCK = "[time]\nVal1=1\nVal3=1\n"
STEP_MS = 70  # the pet's step: the saver's first one comes this long after its timers start


@dataclass
class Screen:
    name: str
    width: int
    height: int
    dpi: int = 96
    monitors: int = 1

    @property
    def stage_width(self):
        return self.width // self.monitors

    @property
    def twips_per_pixel(self):
        return 1440 / self.dpi

    def first_frame_place(self):
        """Where the pet's first frame lands: 50 twips left of and 20 below
        W - 5000, 0 on the primary (the left monitor), in pixels."""
        tpp = self.twips_per_pixel
        x = round((self.stage_width * tpp - 5000 - 50) / tpp)
        return x, round(20 / tpp) + 2, round(100 * self.dpi / 96)


HD = Screen("1920 x 1080", 1920, 1080)
UHD = Screen("3840 x 2160 at 200 %", 3840, 2160, dpi=192)
TWO = Screen("two 1920 x 1080", 3840, 1080, monitors=2)
WIDTH, HEIGHT = HD.width, HD.height  # the Wayland runs' output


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


def start_xvfb(screen, temp):
    """An Xvfb with `screen`; returns its process and the environment for its clients."""
    read_end, write_end = os.pipe()
    proc = subprocess.Popen(["Xvfb", "-displayfd", str(write_end), "-screen", "0",
                             f"{screen.width}x{screen.height}x24", "-noreset", "-nolisten", "tcp"],
                            pass_fds=[write_end], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    os.close(write_end)
    with os.fdopen(read_end) as f:
        display = ":" + f.readline().strip()
    env = dict(os.environ, DISPLAY=display, XDG_RUNTIME_DIR=temp)
    env.pop("XSCREENSAVER_WINDOW", None)
    env.pop("WAYLAND_DISPLAY", None)
    quiet = {"env": env, "check": True, "stdout": subprocess.DEVNULL, "stderr": subprocess.DEVNULL}
    if screen.monitors > 1:
        w = screen.stage_width
        for i in range(screen.monitors):
            name = ("*" if i == 0 else "") + f"m{i}"
            subprocess.run(["xrandr", "--setmonitor", name, f"{w}/508x{screen.height}/286+{i * w}+0",
                            "screen" if i == 0 else "none"], **quiet)
    if screen.dpi != 96:
        subprocess.run(["xrdb", "-merge"], input=f"Xft.dpi:\t{screen.dpi}\n".encode(), **quiet)
    return proc, env


# How to start each kind of display server: (screen, private folder) -> (process, client environment).
SERVERS = {"x": start_xvfb}


@dataclass
class Run:
    screen: Screen
    name: str
    settings: str | None  # pelvo.ini beside the program; None: none at all
    switches: list[str]  # the saver's; empty: "/s"
    floor: list[str]  # the floor's command after the floor program
    server: str = "x"
    floor_program: str = "x_floor"  # which of the programs given on the command line

    @property
    def label(self):
        return f"{self.screen.name}, {self.name}"


def clock_floor(screen):
    return ["--clock", str(screen.twips_per_pixel)]


RUNS = [
    Run(HD, "pet", None, [], ["--picture", "100"]),
    Run(HD, "pet + clock", CLOCK, [], ["--picture", "100", *clock_floor(HD)]),
    Run(UHD, "pet", None, [], ["--picture", "200"]),
    Run(UHD, "pet + clock", CLOCK, [], ["--picture", "200", *clock_floor(UHD)]),
    Run(TWO, "pet", None, [], ["--picture", "100"]),
    Run(TWO, "pet + clock", CLOCK, [], ["--picture", "100", *clock_floor(TWO)]),
    Run(HD, "hack (-root), pet", None, ["-root"], ["--picture", "100", "--root"]),
    Run(HD, "hack (-root), pet + clock", CLOCK, ["-root"], ["--picture", "100", "--root", *clock_floor(HD)]),
]


def stop(proc_or_pid):
    """Ends a client (a child, or a saver first_frame started) and waits it out."""
    if isinstance(proc_or_pid, subprocess.Popen):
        proc_or_pid.kill()
        proc_or_pid.wait()
        return
    try:
        os.kill(proc_or_pid, signal.SIGKILL)
    except ProcessLookupError:
        return
    while os.path.exists(f"/proc/{proc_or_pid}"):
        time.sleep(0.02)


class Display:
    """A display server of the run's kind, with a private folder holding a copy of the program and its settings."""

    def __init__(self, run, program=None):
        self.temp = tempfile.mkdtemp(prefix="nupika-bench-")
        self.server, self.env = SERVERS[run.server](run.screen, self.temp)
        self.program = None
        if program:
            self.program = os.path.join(self.temp, "nupika")
            shutil.copy2(program, self.program)
            if run.settings:
                with open(os.path.join(self.temp, "pelvo.ini"), "w") as f:
                    f.write(run.settings)

    def close(self):
        self.server.terminate()
        self.server.wait()
        shutil.rmtree(self.temp, ignore_errors=True)


def start_saver(first_frame, display, run):
    """Starts the saver by first_frame: (window ms, first frame ms, pid)."""
    x, y, size = run.screen.first_frame_place()
    out = subprocess.run([first_frame, display.program, str(x), str(y), str(size), str(size), *run.switches],
                         env=display.env, capture_output=True, text=True, check=True).stdout.split()
    return float(out[0]), float(out[1]), int(out[2])


def measure(pairs, seconds):
    """% of one core that each (client pid, server pid) pair takes over `seconds`, past start-up, all at once."""
    time.sleep(1.0)
    t0 = time.monotonic()
    before = [(cpu_seconds(c), cpu_seconds(s)) for c, s in pairs]
    time.sleep(seconds)
    after = [(cpu_seconds(c), cpu_seconds(s)) for c, s in pairs]
    wall = time.monotonic() - t0
    return [(100 * (c1 - c0) / wall, 100 * (s1 - s0) / wall) for (c0, s0), (c1, s1) in zip(before, after)]


def cpu_shares(pid, server_pid, seconds):
    """% of one core that a client and its display server take over `seconds`, past start-up."""
    return measure([(pid, server_pid)], seconds)[0]


def bench_run(programs, run, seconds):
    saver_display = Display(run, programs["nupika"])
    floor_display = Display(run)
    saver = floor = None
    try:
        starts = []
        for _ in range(5):
            starts.append(start_saver(programs["first_frame"], saver_display, run))
            stop(starts[-1][2])
        savers, floors, peaks = [], [], []
        for _ in range(3):
            saver = start_saver(programs["first_frame"], saver_display, run)[2]
            floor = subprocess.Popen([programs[run.floor_program], *run.floor], env=floor_display.env)
            (s, f) = measure([(saver, saver_display.server.pid), (floor.pid, floor_display.server.pid)], seconds)
            savers.append(s)
            floors.append(f)
            peaks.append(peak_kib(saver) / 1024)
            stop(saver)
            stop(floor)
            saver = floor = None
        window_ms = statistics.median(w for w, _, _ in starts)
        frame_ms = statistics.median(f for _, f, _ in starts)
        floor_sums = [sum(f) for f in floors]
        program, xserver = sorted(savers, key=sum)[1]
        floor_client, floor_xserver = sorted(floors, key=sum)[1]
        return {
            "program": program,
            "xserver": xserver,
            "floor_client": floor_client,
            "floor_xserver": floor_xserver,
            "floor": statistics.median(floor_sums),
            "floor_spread": (max(floor_sums) - min(floor_sums)) / 2,
            "peak_mib": max(peaks),
            "window_ms": window_ms,
            "frame_ms": frame_ms,
            "late_ms": statistics.median(f - ((w if w >= 0 else 0) + STEP_MS) for w, f, _ in starts),
        }
    finally:
        if saver:
            stop(saver)
        if floor:
            stop(floor)
        saver_display.close()
        floor_display.close()


def wayland(program, seconds):
    """The saver on headless sway (1920 x 1080), pet and pet + clock, beside a
    bare Wayland client that walks a 100 x 100 square at the pet's pace,
    damaging and committing its old and new place every 70 ms: CPU of the
    client and of the compositor together (median of three rounds, each
    running the floor and both saver runs one after the other, so that a
    change in the machine's load meets them alike), each saver run's ratio
    to the floor, peak RSS, and the time from connecting to the commit of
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

        def prepare(settings):
            ini = os.path.join(temp, "pelvo.ini")
            if settings:
                with open(ini, "w") as f:
                    f.write(settings)
            elif os.path.exists(ini):
                os.remove(ini)

        def measure(command, settings):
            prepare(settings)
            proc = subprocess.Popen(nobody + command, env=env, cwd=temp)
            try:
                return cpu_shares(proc.pid, sway.pid, seconds), peak_kib(proc.pid) / 1024
            finally:
                proc.kill()
                proc.wait()

        def first_frame(settings):
            prepare(settings)
            starts = []
            for _ in range(5):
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
            return statistics.median(starts) if starts else None

        entries = [("floor: a bare Wayland client", [floor], None),
                   ("Wayland, pet", [copy, "/s"], ""),
                   ("Wayland, pet + clock", [copy, "/s"], CLOCK)]
        results = {name: [] for name, _, _ in entries}
        for _ in range(3):
            for name, command, settings in entries:
                results[name].append(measure(command, settings))
        floor_total = sum(sorted((cpu for cpu, _ in results[entries[0][0]]), key=sum)[1])
        print(f"headless sway {WIDTH} x {HEIGHT} (pixman), median of three {seconds:.0f} s rounds")
        print(f"{'':36}{'program':>9}{'sway':>9}{'together':>9}{'x floor':>9}{'peak RSS':>11}{'1st frame':>11}")
        for name, command, settings in entries[1:] + entries[:1]:
            cpu, compositor = sorted((cpu for cpu, _ in results[name]), key=sum)[1]
            saver = settings is not None
            ratio = f"{(cpu + compositor) / floor_total:8.2f}x" if saver and floor_total > 0 else f"{'':9}"
            rss = f"{max(peak for _, peak in results[name]):7.1f} MiB" if saver else ""
            first = first_frame(settings) if saver else None
            shown = f"{first:8.0f} ms" if first is not None else ""
            print(f"{name:36}{cpu:8.2f}%{compositor:8.2f}%{cpu + compositor:8.2f}%{ratio}{rss:>11}{shown:>11}")
    finally:
        sway.kill()
        sway.wait()
        shutil.rmtree(temp, ignore_errors=True)


def main():
    sys.stdout.reconfigure(line_buffering=True)
    args = sys.argv[1:]
    only = None
    if "--only" in args:
        i = args.index("--only")
        only = re.compile(args[i + 1])
        del args[i:i + 2]
    programs = dict(zip(["nupika", "first_frame", "wakeup_floor", "x_floor"], args[:4]))
    seconds = float(args[4]) if len(args) > 4 else 20
    print(f"Xvfb; saver and its floor at once, three {seconds:.0f} s pairs, medians")
    print(f"{'':38}{'program':>8}{'X':>7}{'saver':>7}{'client':>8}{'X':>7}{'floor':>14}{'ratio':>7}{'RSS':>9}"
          f"{'window':>8}{'frame':>7}{'late':>6}")
    for run in RUNS:
        if only and not only.search(run.label):
            continue
        try:
            r = bench_run(programs, run, seconds)
        except (OSError, subprocess.SubprocessError, ValueError, IndexError) as e:
            # A benchmark reports; it does not fail the build.
            print(f"{run.label:38}not measured: {e}")
            continue
        window = f"{r['window_ms']:5.1f}ms" if r["window_ms"] >= 0 else f"{'-':>7}"
        print(f"{run.label:38}{r['program']:7.2f}%{r['xserver']:6.2f}%{r['program'] + r['xserver']:6.2f}%"
              f"{r['floor_client']:7.2f}%{r['floor_xserver']:6.2f}%{r['floor']:6.2f}% ±{r['floor_spread']:4.2f}%"
              f"{(r['program'] + r['xserver']) / r['floor']:6.2f}x{r['peak_mib']:5.1f}MiB"
              f"{window:>8}{r['frame_ms']:5.0f}ms{r['late_ms']:4.0f}ms")
    if not only:
        cost = subprocess.run([programs["wakeup_floor"], str(seconds), str(STEP_MS)], capture_output=True,
                              text=True).stdout.strip()
        print(f"a process that only wakes every {STEP_MS} ms: {cost or '?'}% of one core")
        try:
            wayland(programs["nupika"], seconds)
        except (OSError, subprocess.SubprocessError, ValueError, IndexError) as e:
            print(f"Wayland: not measured: {e}")


if __name__ == "__main__":
    main()

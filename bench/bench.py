#!/usr/bin/python3
"""Benchmark of the running Linux saver, each run beside a floor of its own.

Runs the saver on Xvfb (one 1920 x 1080 screen, a 3840 x 2160 screen at
200 % with Xft.dpi 192, two 1920 x 1080 monitors side by side: one wide
screen split into two RandR monitors), with the pet alone and with the
scrolling clock, in its own full-screen window ("/s") and drawn in the
screen's root window as a saver daemon's hack ("-root"); and on headless
sway (1920 x 1080, pixman), pet and pet + clock.

Each run has a floor: a bare client drawing what that run draws at its pace,
in the same kind of window, on the same kind of display: on X
bench/x_floor.cpp (no toolkit, no rules), on Wayland bench/wayland_floor.cpp
(a 100 x 100 square walking at the pet's pace, its old and new place damaged
and committed every 70 ms; its path is given by NUPIKA_WAYLAND_FLOOR). Saver
and floor run at the same moment, each on a display server of its own, so
both see the same load of a shared machine; three such pairs, each from a
fresh start. A row gives the saver's CPU time and its display server's (as %
of one core, the median of the three), the floor's client and server and
their sum (the median, its spread beside it: half the distance between its
least and greatest run) and the ratio of the two sums. Then the program's
peak resident memory, the time from start to its window (a hack has none of
its own, and on Wayland none is timed) and to the pet's first frame, and how
long after the first step that frame came (medians of five starts; the
timers start just before the window maps, so the first step is due 70 ms
after the window, or for a hack 70 ms after the start, which makes its
figure an upper bound). On X the first frame is the moment its pixels are
on the screen; on Wayland, the commit of the first small damaged area in the
protocol log, from the first request.

RUNS is the table of runs; a run names the floor it is measured against and
the kind of display server both use (SERVERS), so another display server's
runs are rows of their own. Sway will not run as root: on Wayland the
compositor and its clients run as nobody, started as the end-to-end tests
start them.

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
from types import SimpleNamespace

# Where the end-to-end tests' harnesses are: the Wayland runs' sway is theirs.
E2E = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "e2e")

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


@dataclass
class Run:
    screen: Screen
    name: str
    settings: str | None  # pelvo.ini beside the program; None: none at all
    switches: list[str]  # the saver's; empty: "/s"
    floor: list[str]  # the floor's command after the floor program
    server: str = "x"
    floor_program: str = "x_floor"  # which of the programs given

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
    Run(HD, "Wayland, pet", None, ["/s"], [], server="wayland", floor_program="wayland_floor"),
    Run(HD, "Wayland, pet + clock", CLOCK, ["/s"], [], server="wayland", floor_program="wayland_floor"),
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


class XDisplay:
    """An Xvfb of the run's screen, with a private folder holding a copy of
    the program and its settings."""

    def __init__(self, run, program):
        self.temp = tempfile.mkdtemp(prefix="nupika-bench-")
        self.server, self.env = start_xvfb(run.screen, self.temp)
        self.server_pid = self.server.pid
        self.program = os.path.join(self.temp, "nupika")
        shutil.copy2(program, self.program)
        if run.settings:
            with open(os.path.join(self.temp, "pelvo.ini"), "w") as f:
                f.write(run.settings)

    def start(self, command):
        return subprocess.Popen(command, env=self.env)

    def _first_frame(self, programs, run):
        """Starts the saver by first_frame: (window ms, first frame ms, pid)."""
        x, y, size = run.screen.first_frame_place()
        out = subprocess.run([programs["first_frame"], self.program, str(x), str(y), str(size), str(size),
                              *run.switches], env=self.env, capture_output=True, text=True, check=True).stdout.split()
        return float(out[0]), float(out[1]), int(out[2])

    def timed_start(self, programs, run):
        """One start's (window ms, first frame ms); the saver is ended after."""
        window, frame, pid = self._first_frame(programs, run)
        stop(pid)
        return window, frame

    def start_saver(self, programs, run):
        # Started as the timed starts are: measured from the same point on.
        return self._first_frame(programs, run)[2]

    def close(self):
        self.server.terminate()
        self.server.wait()
        shutil.rmtree(self.temp, ignore_errors=True)


class WaylandDisplay:
    """Headless sway with an output of the run's screen and a copy of the
    program beside its settings, as the end-to-end tests have it."""

    def __init__(self, run, program):
        if not shutil.which("sway"):
            raise OSError("no sway")
        if E2E not in sys.path:
            sys.path.insert(0, E2E)
        from wayland_harness import Sway  # the X runs need none of it (nor its imaging library)
        self.temp = tempfile.mkdtemp(prefix="nupika-bench-wayland-")
        args = SimpleNamespace(program=program, artifacts=self.temp, pointer=None)
        self.sway = Sway(args, run.screen.width, run.screen.height)
        self.server_pid = self.sway.sway.pid
        self.program = self.sway.program
        if run.settings:
            self.sway.write_settings(run.settings)

    def start(self, command):
        return self.sway.start(command=command)

    def timed_start(self, programs, run):
        """One start's (-1: no window timed, first frame ms), from the
        protocol log; the saver is ended after."""
        log = os.path.join(self.sway.run_dir, "protocol.log")
        proc = self.sway.start(command=["sh", "-c", f'exec "$0" "$@" 2>"{log}"', self.program, *run.switches],
                               extra_env={"WAYLAND_DEBUG": "client"})
        time.sleep(1.0)
        stop(proc)
        stamps = []
        with open(log, errors="replace") as f:
            for line in f:
                if line.startswith("["):
                    stamp = float(line[1:line.index("]")])
                    stamps.append(stamp)
                    # The first commit of a small area: the pet's first frame.
                    if ".damage_buffer(" in line and int(line.rsplit(",", 2)[1]) <= 400:
                        return -1.0, stamp - stamps[0]
        raise ValueError("no first frame in the protocol log")

    def start_saver(self, programs, run):
        return self.start([self.program, *run.switches])

    def close(self):
        self.sway.close()
        shutil.rmtree(self.temp, ignore_errors=True)


# Each kind of display server: (run, program to copy beside its settings) -> display.
SERVERS = {"x": XDisplay, "wayland": WaylandDisplay}


def measure(pairs, seconds):
    """% of one core that each (client pid, server pid) pair takes over `seconds`, past start-up, all at once."""
    time.sleep(1.0)
    t0 = time.monotonic()
    before = [(cpu_seconds(c), cpu_seconds(s)) for c, s in pairs]
    time.sleep(seconds)
    after = [(cpu_seconds(c), cpu_seconds(s)) for c, s in pairs]
    wall = time.monotonic() - t0
    return [(100 * (c1 - c0) / wall, 100 * (s1 - s0) / wall) for (c0, s0), (c1, s1) in zip(before, after)]


def pid_of(proc_or_pid):
    return proc_or_pid.pid if isinstance(proc_or_pid, subprocess.Popen) else proc_or_pid


def bench_run(programs, run, seconds):
    if run.floor_program not in programs:
        raise ValueError(f"no {run.floor_program} given")
    saver_display = floor_display = None
    saver = floor = None
    try:
        saver_display = SERVERS[run.server](run, programs["nupika"])
        floor_display = SERVERS[run.server](run, programs["nupika"])
        starts = [saver_display.timed_start(programs, run) for _ in range(5)]
        savers, floors, peaks = [], [], []
        for _ in range(3):
            saver = saver_display.start_saver(programs, run)
            floor = floor_display.start([programs[run.floor_program], *run.floor])
            (s, f) = measure([(pid_of(saver), saver_display.server_pid), (floor.pid, floor_display.server_pid)],
                             seconds)
            savers.append(s)
            floors.append(f)
            peaks.append(peak_kib(pid_of(saver)) / 1024)
            stop(saver)
            stop(floor)
            saver = floor = None
        window_ms = statistics.median(w for w, _ in starts)
        frame_ms = statistics.median(f for _, f in starts)
        floor_sums = [sum(f) for f in floors]
        program, server = sorted(savers, key=sum)[1]
        floor_client, floor_server = sorted(floors, key=sum)[1]
        return {
            "program": program,
            "server": server,
            "floor_client": floor_client,
            "floor_server": floor_server,
            "floor": statistics.median(floor_sums),
            "floor_spread": (max(floor_sums) - min(floor_sums)) / 2,
            "peak_mib": max(peaks),
            "window_ms": window_ms,
            "frame_ms": frame_ms,
            "late_ms": statistics.median(f - ((w if w >= 0 else 0) + STEP_MS) for w, f in starts),
        }
    finally:
        if saver:
            stop(saver)
        if floor:
            stop(floor)
        for display in (saver_display, floor_display):
            if display:
                display.close()


def main():
    sys.stdout.reconfigure(line_buffering=True)
    args = sys.argv[1:]
    only = None
    if "--only" in args:
        i = args.index("--only")
        only = re.compile(args[i + 1])
        del args[i:i + 2]
    programs = dict(zip(["nupika", "first_frame", "wakeup_floor", "x_floor"], args[:4]))
    if os.environ.get("NUPIKA_WAYLAND_FLOOR"):
        programs["wayland_floor"] = os.path.abspath(os.environ["NUPIKA_WAYLAND_FLOOR"])
    seconds = float(args[4]) if len(args) > 4 else 20
    print(f"Saver and its floor at once, each on a display server of its own (Xvfb; headless sway for Wayland),"
          f" three {seconds:.0f} s pairs, medians")
    print(f"{'':38}{'program':>8}{'server':>7}{'saver':>7}{'client':>8}{'server':>7}{'floor':>14}{'ratio':>7}"
          f"{'RSS':>9}{'window':>8}{'frame':>7}{'late':>6}")
    for run in RUNS:
        if only and not only.search(run.label):
            continue
        try:
            r = bench_run(programs, run, seconds)
        except Exception as e:  # a display that would not start, a program missing, a failed read
            # A benchmark reports; it does not fail the build.
            print(f"{run.label:38}not measured: {type(e).__name__}: {e}")
            continue
        window = f"{r['window_ms']:5.1f}ms" if r["window_ms"] >= 0 else f"{'-':>7}"
        print(f"{run.label:38}{r['program']:7.2f}%{r['server']:6.2f}%{r['program'] + r['server']:6.2f}%"
              f"{r['floor_client']:7.2f}%{r['floor_server']:6.2f}%{r['floor']:6.2f}% ±{r['floor_spread']:4.2f}%"
              f"{(r['program'] + r['server']) / r['floor']:6.2f}x{r['peak_mib']:5.1f}MiB"
              f"{window:>8}{r['frame_ms']:5.0f}ms{r['late_ms']:4.0f}ms")
    if not only:
        cost = subprocess.run([programs["wakeup_floor"], str(seconds), str(STEP_MS)], capture_output=True,
                              text=True).stdout.strip()
        print(f"a process that only wakes every {STEP_MS} ms: {cost or '?'}% of one core")


if __name__ == "__main__":
    main()

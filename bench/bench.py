#!/usr/bin/python3
"""Benchmark of the running Linux saver, each run beside a floor of its own.

Runs the saver on Xvfb (one 1920 x 1080 screen, a 3840 x 2160 screen at
200 % with Xft.dpi 192, two 1920 x 1080 monitors side by side: one wide
screen split into two RandR monitors), with the pet alone and with the
scrolling clock, in its own full-screen window ("/s") and drawn in the
screen's root window as a saver daemon's hack ("-root"); on headless sway
(1920 x 1080, pixman), pet and pet + clock; and nupika.scr under Wine on
Xvfb (1920 x 1080, and 3840 x 2160 at 192 dpi), pet and pet + clock.

Each run has a floor: a bare client drawing what that run draws at its pace,
in the same kind of window, on the same kind of display: on X
bench/x_floor.cpp (no toolkit, no rules), on Wayland bench/wayland_floor.cpp
(a 100 x 100 square walking at the pet's pace, its old and new place damaged
and committed every 70 ms; its path is given by NUPIKA_WAYLAND_FLOOR), under
Wine bench/win32/win32_floor.cpp (a bare top-most Win32 popup drawing what
x_floor draws, with GDI; NUPIKA_WIN32_FLOOR, beside NUPIKA_SCR, the saver's
Windows build). Saver
and floor run at the same moment, each on a display server of its own, so
both see the same load of a shared machine; three such pairs, each from a
fresh start. A row gives the saver's CPU time and its display server's (as %
of one core, the median of the three), the floor's client and server and
their sum (the median, its spread beside it: half the distance between its
least and greatest run) and the ratio of the two sums. Then the program's
private memory (USS, Private_Clean + Private_Dirty of smaps_rollup, read at
the end of each pair; the median) with its proportional share (PSS) and
peak resident memory (RSS, which counts every page of the shared libraries
it maps) beside it, the time from start to its window (a hack has none of
its own, and on Wayland none is timed) and to the pet's first frame, and how
long after the first step that frame came (medians of five starts; the
timers start just before the window maps, so the first step is due 70 ms
after the window, or for a hack 70 ms after the start, which makes its
figure an upper bound). On X the first frame is the moment its pixels are
on the screen; on Wayland, the commit of the first small damaged area in the
protocol log, from the first request. Under Wine each program runs in a
fresh copy of one template prefix (made once, so no run pays wineboot), is
left 10 s to settle, and its client side is every process of its prefix
(the program, wineserver and Wine's helpers), summed over their threads;
the row's peak memory is the program's process's and a line under the row
gives the saver's and the floor's split and the floor's peak. Wine's starts
are not timed.

RUNS is the table of runs; a run names the floor it is measured against and
the kind of display server both use (SERVERS), so another display server's
runs are rows of their own. Sway will not run as root: on Wayland the
compositor and its clients run as nobody, started as the end-to-end tests
start them.

With NUPIKA_COMPARE_PROGRAM naming another build of the saver (one with its
libraries linked in, say), its 1080p rows follow, from the same run.

Then the waiting mode (nupika --idle) on Xvfb and on headless sway at once,
an idle session of a minute with no inhibit changes and an idle time far
beyond it: how many times it was run on a CPU (schedstat's count) and its
private memory (Private_Clean + Private_Dirty of smaps_rollup), each beside a
process on the same display that only sleeps.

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


def thread_seconds(pid):
    """{thread id: seconds on a CPU} of a process's threads, from schedstat:
    nanoseconds, far finer than the clock ticks of /proc/PID/stat."""
    times = {}
    try:
        tasks = os.listdir(f"/proc/{pid}/task")
    except FileNotFoundError:
        return times
    for task in tasks:
        try:
            with open(f"/proc/{pid}/task/{task}/schedstat") as f:
                times[int(task)] = int(f.read().split()[0]) / 1e9
        except (FileNotFoundError, ProcessLookupError):
            pass  # a thread that ended meanwhile
    return times


class CpuMeter:
    """The CPU time a set of processes spends from start() on, all their
    threads. A thread's time goes when it ends, so the threads are read
    every `sample` call: one that ends loses only what it spent since the
    last; one that comes counts from its start."""

    def __init__(self, pids, part=lambda pid: ""):
        self.pids, self.part = pids, part  # pids(): the processes now; part(pid): what a process is
        self.last = {}  # (pid, thread) -> seconds at the last reading
        self.spent = {}  # part -> seconds since start()

    def _read(self, pids):
        return {(pid, t): v for pid in pids for t, v in thread_seconds(pid).items()}

    def start(self):
        self.known = self.pids()
        self.last = self._read(self.known)
        self.spent = {}

    def sample(self, rescan=False):
        if rescan:
            self.known = self.pids()
        now = self._read(self.known)
        for key, v in now.items():
            part = self.part(key[0])
            self.spent[part] = self.spent.get(part, 0.0) + v - self.last.get(key, 0.0)
        self.last.update(now)

    def total(self):
        return sum(self.spent.values())


def private_kib(pid):
    """The process's private memory (USS: the pages no other process maps,
    Private_Clean + Private_Dirty) and its proportional share (PSS: its
    own pages and its share of each page it shares), from smaps_rollup."""
    fields = {}
    with open(f"/proc/{pid}/smaps_rollup") as f:
        for line in f:
            words = line.split()
            if len(words) >= 2 and words[0].endswith(":") and words[1].isdigit():
                fields[words[0][:-1]] = int(words[1])
    return fields.get("Private_Clean", 0) + fields.get("Private_Dirty", 0), fields.get("Pss", 0)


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
    program: str = "nupika"  # which of them is the saver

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
    *(Run(screen, name, settings, ["/s"], floor, server="wine", floor_program="win32_floor", program="scr")
      for screen in (HD, UHD)
      for name, settings, floor in (("Wine, pet", None, []), ("Wine, pet + clock", CLOCK, ["--clock"]))),
]

# Another build of the saver to set beside this one (NUPIKA_COMPARE_PROGRAM,
# such as one with its libraries linked in instead of shared): its 1080p
# rows, measured in the same run, after this build's.
COMPARED = [Run(HD, f"{run.name}, compared build", run.settings, run.switches, run.floor, program="compare")
            for run in RUNS[:2]]


def stop(proc_or_pid):
    """Ends a client (a child, a saver first_frame started, or a program
    under Wine with its prefix) and waits it out."""
    if isinstance(proc_or_pid, WineProgram):
        proc_or_pid.end()
        return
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


def e2e_harness():
    """The end-to-end tests' harness, whose Wine prefix and environment the
    Wine runs share; the other runs need none of it (nor its imaging library)."""
    if E2E not in sys.path:
        sys.path.insert(0, E2E)
    import harness
    return harness


WINE_TEMPLATES = {}  # dpi -> a prefix made once, copied for every program started


def wine_template(dpi):
    """A prefix as the end-to-end tests make theirs (their font stand-ins),
    at `dpi`; made on first use and kept until the bench ends."""
    if dpi not in WINE_TEMPLATES:
        prefix = tempfile.mkdtemp(prefix=f"nupika-bench-wine-{dpi}-")
        e2e_harness().create_prefix(prefix)
        if dpi != 96:
            env = dict(os.environ, WINEPREFIX=prefix, DISPLAY="", **e2e_harness().WINE_ENV)
            subprocess.run(["wine", "reg", "add", r"HKCU\Control Panel\Desktop", "/v", "LogPixels", "/t",
                            "REG_DWORD", "/d", str(dpi), "/f"], env=env, check=True, stdout=subprocess.DEVNULL,
                           stderr=subprocess.DEVNULL, timeout=120)
            subprocess.run(["wineserver", "-w"], env=env, timeout=120)
        WINE_TEMPLATES[dpi] = prefix
    return WINE_TEMPLATES[dpi]


def remove_wine_templates():
    for prefix in WINE_TEMPLATES.values():
        shutil.rmtree(prefix, ignore_errors=True)
    WINE_TEMPLATES.clear()


def environ_has(pid, entry):
    try:
        with open(f"/proc/{pid}/environ", "rb") as f:
            return entry in f.read().split(b"\0")
    except OSError:
        return False


def command_name(pid):
    """argv[0] as the process shows it (Wine's: the Windows program's path)."""
    try:
        with open(f"/proc/{pid}/cmdline", "rb") as f:
            return f.read().split(b"\0")[0].decode(errors="replace")
    except OSError:
        return ""


class WineProgram:
    """A Windows program under Wine in a fresh copy of the template prefix;
    its client side is every process of that prefix."""

    def __init__(self, display, command):
        self.prefix = os.path.join(tempfile.mkdtemp(prefix="nupika-bench-prefix-", dir=display.temp), "prefix")
        shutil.copytree(wine_template(display.dpi), self.prefix, symlinks=True)
        self.env = dict(display.env, WINEPREFIX=self.prefix, **e2e_harness().WINE_ENV)
        self.name = command[0].replace("\\", "/").rsplit("/", 1)[-1].lower()
        self.proc = subprocess.Popen(["wine", *command], env=self.env, cwd=os.path.dirname(command[0]),
                                     stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                                     stderr=subprocess.DEVNULL)
        self._pid = None

    def processes(self):
        mark = f"WINEPREFIX={self.prefix}".encode()
        return [int(p) for p in os.listdir("/proc") if p.isdigit() and environ_has(p, mark)]

    @property
    def pid(self):
        """The program's own process (Wine shows its Windows path as argv[0])."""
        if self._pid is None:
            for p in self.processes():
                if command_name(p).replace("\\", "/").lower().endswith("/" + self.name):
                    self._pid = p
                    break
            else:
                raise RuntimeError(f"no {self.name} running under Wine")
        return self._pid

    def part(self, pid):
        """What a process of the prefix is, for the split of its CPU time."""
        if pid == self._pid:
            return "program"
        return "wineserver" if os.path.basename(command_name(pid)).startswith("wineserver") else "helpers"

    def end(self):
        subprocess.run(["wineserver", "-k"], env=self.env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                       timeout=60)
        subprocess.run(["wineserver", "-w"], env=self.env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                       timeout=60)
        if self.proc.poll() is None:
            self.proc.kill()
        self.proc.wait()
        shutil.rmtree(os.path.dirname(self.prefix), ignore_errors=True)


class WineDisplay:
    """An Xvfb of the run's screen for Windows programs under Wine, the
    system's dpi the screen's, with a folder holding a copy of the saver and
    its settings. Each program started gets a prefix of its own."""

    TIMED = False  # Wine's own start-up would be most of any time taken
    WARM_UP = 10  # s: Wine's helpers start and settle

    def __init__(self, run, program):
        self.temp = tempfile.mkdtemp(prefix="nupika-bench-wine-")
        self.dpi = run.screen.dpi
        wine_template(self.dpi)  # made before the server, which then starts no sooner than its pair's
        self.server, self.env = start_xvfb(run.screen, self.temp)
        self.server_pid = self.server.pid
        self.program = os.path.join(self.temp, os.path.basename(program))
        shutil.copy2(program, self.program)
        if run.settings:
            with open(os.path.join(self.temp, "pelvo.ini"), "w", newline="\r\n") as f:
                f.write(run.settings)

    def start(self, command):
        return WineProgram(self, command)

    def start_saver(self, programs, run):
        return self.start([self.program, *run.switches])

    def close(self):
        self.server.terminate()
        self.server.wait()
        shutil.rmtree(self.temp, ignore_errors=True)


# Each kind of display server: (run, program to copy beside its settings) -> display.
SERVERS = {"x": XDisplay, "wayland": WaylandDisplay, "wine": WineDisplay}


def client_meter(client):
    """A client's processes: one, or under Wine every process of its prefix, each by its part."""
    if isinstance(client, WineProgram):
        pid_of(client)  # known before the parts are told apart
        return CpuMeter(client.processes, client.part)
    return CpuMeter(lambda: [pid_of(client)])


SAMPLE_S = 0.25  # how often the threads are read
RESCAN_S = 2.0  # how often a prefix's processes are looked for anew


def measure(pairs, seconds, warm_up):
    """% of one core that each (client, server pid) pair takes over `seconds`,
    `warm_up` s past start-up, all at once: (client, server, {part: client's
    share}), the parts only for a client of several processes."""
    time.sleep(warm_up)
    meters = [(client_meter(c), CpuMeter(lambda s=s: [s])) for c, s in pairs]
    t0 = time.monotonic()
    for client, server in meters:
        client.start()
        server.start()
    rescanned = t0
    while (now := time.monotonic()) < t0 + seconds:
        time.sleep(min(SAMPLE_S, t0 + seconds - now))
        rescan = time.monotonic() - rescanned >= RESCAN_S
        rescanned = time.monotonic() if rescan else rescanned
        for client, server in meters:
            client.sample(rescan)
            server.sample()
    wall = time.monotonic() - t0
    results = []
    for client, server in meters:
        parts = {k: 100 * v / wall for k, v in client.spent.items() if k}
        results.append((100 * client.total() / wall, 100 * server.total() / wall, parts))
    return results


def pid_of(proc_or_pid):
    return getattr(proc_or_pid, "pid", proc_or_pid)


def bench_run(programs, run, seconds):
    for name in (run.program, run.floor_program):
        if name not in programs:
            raise ValueError(f"no {name} given")
    saver_display = floor_display = None
    saver = floor = None
    try:
        saver_display = SERVERS[run.server](run, programs[run.program])
        floor_display = SERVERS[run.server](run, programs[run.program])
        timed = getattr(saver_display, "TIMED", True)
        starts = [saver_display.timed_start(programs, run) for _ in range(5 if timed else 0)]
        savers, floors, peaks, floor_peaks, private, proportional = [], [], [], [], [], []
        for _ in range(3):
            saver = saver_display.start_saver(programs, run)
            floor = floor_display.start([programs[run.floor_program], *run.floor])
            (s, f) = measure([(saver, saver_display.server_pid), (floor, floor_display.server_pid)], seconds,
                             getattr(saver_display, "WARM_UP", 1.0))
            savers.append(s)
            floors.append(f)
            peaks.append(peak_kib(pid_of(saver)) / 1024)
            uss, pss = private_kib(pid_of(saver))
            private.append(uss / 1024)
            proportional.append(pss / 1024)
            floor_peaks.append(peak_kib(pid_of(floor)) / 1024)
            stop(saver)
            stop(floor)
            saver = floor = None
        floor_sums = [f[0] + f[1] for f in floors]
        program, server, parts = sorted(savers, key=lambda r: r[0] + r[1])[1]
        floor_client, floor_server, floor_parts = sorted(floors, key=lambda r: r[0] + r[1])[1]
        return {
            "program": program,
            "server": server,
            "parts": parts,
            "floor_client": floor_client,
            "floor_server": floor_server,
            "floor_parts": floor_parts,
            "floor": statistics.median(floor_sums),
            "floor_spread": (max(floor_sums) - min(floor_sums)) / 2,
            "peak_mib": max(peaks),
            "private_mib": statistics.median(private),
            "pss_mib": statistics.median(proportional),
            "floor_peak_mib": max(floor_peaks),
            "window_ms": statistics.median(w for w, _ in starts) if starts else -1.0,
            "frame_ms": statistics.median(f for _, f in starts) if starts else -1.0,
            "late_ms": statistics.median(f - ((w if w >= 0 else 0) + STEP_MS) for w, f in starts) if starts else None,
        }
    finally:
        if saver:
            stop(saver)
        if floor:
            stop(floor)
        for display in (saver_display, floor_display):
            if display:
                display.close()


WAITING = "[idle]\nseconds=600\n"  # far beyond the measured minute: no saver starts
WAITING_SECONDS = 60


def run_count(pid):
    """How many times a process's threads have been run on a CPU
    (schedstat's third field), all its threads."""
    count = 0
    for task in os.listdir(f"/proc/{pid}/task"):
        with open(f"/proc/{pid}/task/{task}/schedstat") as f:
            count += int(f.read().split()[2])
    return count


def bench_waiting(programs, seconds=WAITING_SECONDS):
    """nupika --idle on Xvfb and on headless sway at once, an idle session
    with no inhibit changes: how often it ran over `seconds` and its private
    memory, beside a floor on the same display that only sleeps (sleep(1))."""
    displays = {}
    procs = []
    try:
        for name, server in (("X11 (Xvfb)", "x"), ("Wayland (sway)", "wayland")):
            try:
                displays[name] = SERVERS[server](Run(HD, "waiting", WAITING, ["--idle"], [], server=server),
                                                 programs["nupika"])
            except Exception as e:  # a display that would not start
                print(f"waiting mode, {name:26}not measured: {type(e).__name__}: {e}")
        started = {}
        for name, display in displays.items():
            waiting = display.start([display.program, "--idle"])
            floor = display.start(["sleep", str(seconds * 3)])
            procs += [waiting, floor]
            started[name] = (waiting, floor)
        time.sleep(3)  # connected, the start's pages given back: asleep
        before = {name: [run_count(p.pid) for p in pair] for name, pair in started.items()}
        time.sleep(seconds)
        for name, (waiting, floor) in started.items():
            if waiting.poll() is not None:
                print(f"waiting mode, {name:26}not measured: it ended with {waiting.returncode}")
                continue
            runs = run_count(waiting.pid) - before[name][0]
            floor_runs = run_count(floor.pid) - before[name][1]
            memory, floor_memory = private_kib(waiting.pid)[0] / 1024, private_kib(floor.pid)[0] / 1024
            print(f"waiting mode, {name:26}runs in {seconds:.0f} s: {runs} (floor {floor_runs}, target at most 1);"
                  f" private memory {memory:.2f} MiB (floor {floor_memory:.2f}, {memory / floor_memory:.1f}x;"
                  f" target at most 2 MiB)")
    finally:
        for proc in procs:
            stop(proc)
        for display in displays.values():
            display.close()


def main():
    sys.stdout.reconfigure(line_buffering=True)
    # Ended from outside, it still ends what it started (servers, prefixes).
    signal.signal(signal.SIGTERM, lambda *_: sys.exit(1))
    args = sys.argv[1:]
    only = None
    if "--only" in args:
        i = args.index("--only")
        only = re.compile(args[i + 1])
        del args[i:i + 2]
    programs = dict(zip(["nupika", "first_frame", "wakeup_floor", "x_floor"], args[:4]))
    for name, variable in (("wayland_floor", "NUPIKA_WAYLAND_FLOOR"), ("scr", "NUPIKA_SCR"),
                           ("win32_floor", "NUPIKA_WIN32_FLOOR"), ("compare", "NUPIKA_COMPARE_PROGRAM")):
        if os.path.isfile(os.environ.get(variable, "")):
            programs[name] = os.path.abspath(os.environ[variable])
    seconds = float(args[4]) if len(args) > 4 else 20
    print(f"Saver and its floor at once, each on a display server of its own (Xvfb; headless sway for Wayland;"
          f" Xvfb and a prefix of its own under Wine), three {seconds:.0f} s pairs, medians")
    print(f"{'':38}{'program':>8}{'server':>7}{'saver':>7}{'client':>8}{'server':>7}{'floor':>14}{'ratio':>7}"
          f"{'USS':>9}{'PSS':>9}{'RSS':>9}{'window':>8}{'frame':>7}{'late':>6}")
    try:
        for run in RUNS + (COMPARED if "compare" in programs else []):
            if only and not only.search(run.label):
                continue
            try:
                r = bench_run(programs, run, seconds)
            except Exception as e:  # a display that would not start, a program missing, a failed read
                # A benchmark reports; it does not fail the build.
                print(f"{run.label:38}not measured: {type(e).__name__}: {e}")
                continue
            window = f"{r['window_ms']:5.1f}ms" if r["window_ms"] >= 0 else f"{'-':>7}"
            frame = f"{r['frame_ms']:5.0f}ms{r['late_ms']:4.0f}ms" if r["late_ms"] is not None else f"{'-':>7}{'-':>6}"
            print(f"{run.label:38}{r['program']:7.2f}%{r['server']:6.2f}%{r['program'] + r['server']:6.2f}%"
                  f"{r['floor_client']:7.2f}%{r['floor_server']:6.2f}%{r['floor']:6.2f}% ±{r['floor_spread']:4.2f}%"
                  f"{(r['program'] + r['server']) / r['floor']:6.2f}x{r['private_mib']:6.2f}MiB{r['pss_mib']:6.2f}MiB"
                  f"{r['peak_mib']:5.1f}MiB{window:>8}{frame}")
            if r["parts"]:
                split = lambda parts: ", ".join(f"{k} {v:.2f}%" for k, v in sorted(parts.items()))
                print(f"{'':4}saver: {split(r['parts'])}; floor: {split(r['floor_parts'])};"
                      f" floor's peak {r['floor_peak_mib']:.1f}MiB ({r['peak_mib'] - r['floor_peak_mib']:+.1f})")
        if not only or only.search("waiting mode"):
            bench_waiting(programs)
    finally:
        remove_wine_templates()
    if not only:
        cost = subprocess.run([programs["wakeup_floor"], str(seconds), str(STEP_MS)], capture_output=True,
                              text=True).stdout.strip()
        print(f"a process that only wakes every {STEP_MS} ms: {cost or '?'}% of one core")


if __name__ == "__main__":
    main()

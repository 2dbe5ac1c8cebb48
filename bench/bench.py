#!/usr/bin/python3
"""Benchmark of the running Linux saver on a 1920 x 1080 Xvfb.

Reports, for the pet alone and for the pet with the scrolling clock, in the
saver's own full-screen window ("/s") and drawn in the screen's root window
as a saver daemon's hack ("-root"): CPU time of the program and of the X
server over a fixed run (as % of one core; the median of three runs, each of
a fresh start), the program's peak resident memory, and the time from start
to the window (a hack has none of its own) and to the first frame of the pet
on screen.

For scale it also reports what a process costs here that does nothing but
wake up as often as the saver does (every 70 ms, the clock's steps riding
along): the floor beneath the program's figure, and roughly beneath the X
server's, which wakes as often.

  bench.py PROGRAM FIRST_FRAME WAKEUP_FLOOR [SECONDS]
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


def start_xvfb():
    read_end, write_end = os.pipe()
    proc = subprocess.Popen(["Xvfb", "-displayfd", str(write_end), "-screen", "0", f"{WIDTH}x{HEIGHT}x24",
                             "-noreset", "-nolisten", "tcp"], pass_fds=[write_end],
                            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    os.close(write_end)
    with os.fdopen(read_end) as f:
        return proc, ":" + f.readline().strip()


def stop(pid):
    """Ends a saver that first_frame started (so not our child) and waits it out."""
    try:
        os.kill(pid, signal.SIGKILL)
    except ProcessLookupError:
        return
    while os.path.exists(f"/proc/{pid}"):
        time.sleep(0.02)


def first_frames(program, first_frame, display, temp, env, switches, starts=5):
    """Median times to the window and to the pet's first frame over several starts."""
    # The pet's first frame lands 50 twips left of and 20 below W - 5000, 0.
    x = round((WIDTH * 15 - 5000 - 50) / 15)
    windows, frames = [], []
    for _ in range(starts):
        out = subprocess.run([first_frame, program, str(x), "3", "100", "100", *switches], env=env,
                             capture_output=True, text=True, check=True).stdout.split()
        windows.append(float(out[0]))
        frames.append(float(out[1]))
        stop(int(out[2]))
    return statistics.median(windows), statistics.median(frames)


def run(program, first_frame, seconds, settings, switches):
    temp = tempfile.mkdtemp(prefix="nupika-bench-")
    xvfb, display = start_xvfb()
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
        window_ms, frame_ms = first_frames(copy, first_frame, display, temp, env, switches)
        x = round((WIDTH * 15 - 5000 - 50) / 15)
        runs, peaks = [], []
        for _ in range(3):
            out = subprocess.run([first_frame, copy, str(x), "3", "100", "100", *switches], env=env,
                                 capture_output=True, text=True, check=True).stdout.split()
            saver = int(out[2])
            time.sleep(1.0)  # past start-up
            t0, p0, x0 = time.monotonic(), cpu_seconds(saver), cpu_seconds(xvfb.pid)
            time.sleep(seconds)
            t1, p1, x1 = time.monotonic(), cpu_seconds(saver), cpu_seconds(xvfb.pid)
            wall = t1 - t0
            runs.append((100 * (p1 - p0) / wall, 100 * (x1 - x0) / wall))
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


def main():
    sys.stdout.reconfigure(line_buffering=True)
    program, first_frame, floor = sys.argv[1], sys.argv[2], sys.argv[3]
    seconds = float(sys.argv[4]) if len(sys.argv) > 4 else 20
    print(f"{WIDTH} x {HEIGHT} Xvfb, median of three {seconds:.0f} s runs")
    print(f"{'':20}{'program':>9}{'X server':>10}{'together':>10}{'peak RSS':>10}{'window':>9}{'1st frame':>11}")
    runs = [("pet", None, []), ("pet + clock", CLOCK, []),
            ("hosted pet", None, ["-root"]), ("hosted pet + clock", CLOCK, ["-root"])]
    for name, settings, switches in runs:
        r = run(program, first_frame, seconds, settings, switches)
        window = f"{r['window_ms']:6.0f} ms" if r["window_ms"] >= 0 else f"{'-':>9}"
        print(f"{name:20}{r['program']:8.2f}%{r['xserver']:9.2f}%{r['program'] + r['xserver']:9.2f}%"
              f"{r['peak_mib']:7.1f} MiB{window}{r['frame_ms']:8.0f} ms")
    cost = subprocess.run([floor, str(seconds), "70"], capture_output=True, text=True, check=True).stdout.strip()
    print(f"floor: a process that only wakes every 70 ms: {cost}% of one core")


if __name__ == "__main__":
    main()

#!/usr/bin/python3
"""Soak run: the saver with the scrolling clock, left running for a stated
time (10 minutes by default) on a 1920 x 1080 Xvfb, natively and under Wine
side by side. Every minute it samples what the program holds:

  linux  resident memory (VmRSS) and the X server's pixmaps, windows and
         GCs of the program's connection (X-Resource extension)
  wine   the same for the Wine process, and the GDI and USER object counts
         of nupika.scr through GetGuiResources

and reports the first sample (5 s after the start), the one at one minute
and the last, with the growth after the first minute.

  soak.py --minutes M --program nupika --x-resources TOOL [--scr nupika.scr --gui-resources TOOL.exe]
"""

import argparse
import os
import shutil
import subprocess
import sys
import tempfile
import threading
import time

from bench import HD, command_name, e2e_harness, environ_has, start_xvfb

CLOCK = "[time]\r\nVal1=1\r\nVal3=1\r\n"


def rss_kib(pid):
    try:
        with open(f"/proc/{pid}/status") as f:
            for line in f:
                if line.startswith("VmRSS:"):
                    return int(line.split()[1])
    except FileNotFoundError:
        pass
    return None


def process_of(name, prefix):
    """The pid of the process of Wine prefix `prefix` whose command line
    names `name`: other prefixes (a soak beside this one, a test) may run
    a program of the same name."""
    mark = f"WINEPREFIX={prefix}".encode()
    for entry in os.listdir("/proc"):
        if entry.isdigit() and command_name(entry).endswith(name) and environ_has(entry, mark):
            return int(entry)
    return None


def words_of(text):
    """'pixmaps 3 windows 2' -> {'pixmaps': '3', 'windows': '2'}"""
    parts = text.split()
    return dict(zip(parts[::2], parts[1::2]))


class Soak:
    def __init__(self, backend, args):
        self.backend, self.args = backend, args
        self.samples = []  # (seconds since start, {figure: value})
        self.error = None

    def sample(self, env, pid, started):
        figures = {"RSS MiB": (rss_kib(pid) or 0) / 1024}
        out = subprocess.run([self.args.x_resources, str(pid)], env=env, capture_output=True, text=True,
                             timeout=30).stdout
        figures.update(words_of(out))
        if self.backend == "wine":
            out = subprocess.run(["wine", self.args.gui_resources, "nupika.scr"], env=env, capture_output=True,
                                 text=True, timeout=120).stdout
            figures.update(words_of(out))
        self.samples.append((time.monotonic() - started, figures))

    def run(self):
        temp = tempfile.mkdtemp(prefix=f"nupika-soak-{self.backend}-")
        os.makedirs(os.path.join(temp, "run"), mode=0o700)
        xvfb, env = start_xvfb(HD, os.path.join(temp, "run"))
        proc = None
        try:
            if self.backend == "wine":
                env.update(e2e_harness().WINE_ENV, WINEPREFIX=os.path.join(temp, "prefix"))
                subprocess.run(["wineboot", "-i"], env=dict(env, DISPLAY=""), check=True,
                               stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=300)
                subprocess.run(["wineserver", "-w"], env=env, timeout=120)
                program = os.path.join(temp, "nupika.scr")
                shutil.copy2(self.args.scr, program)
                command = ["wine", program, "/s"]
            else:
                program = os.path.join(temp, "nupika")
                shutil.copy2(self.args.program, program)
                command = [program, "/s"]
            with open(os.path.join(temp, "pelvo.ini"), "w", newline="") as f:
                f.write(CLOCK)
            proc = subprocess.Popen(command, env=env, cwd=temp, stdout=subprocess.DEVNULL,
                                    stderr=subprocess.DEVNULL)
            started = time.monotonic()
            time.sleep(5 if self.backend == "linux" else 20)
            pid = proc.pid if self.backend == "linux" else process_of("nupika.scr", env["WINEPREFIX"])
            if pid is None or proc.poll() is not None:
                raise RuntimeError("the saver is not running")
            end = started + self.args.minutes * 60
            next_sample = time.monotonic()
            while True:
                if proc.poll() is not None:
                    raise RuntimeError(f"the saver ended by itself after {time.monotonic() - started:.0f} s")
                self.sample(env, pid, started)
                if time.monotonic() >= end:
                    break
                next_sample = min(end, max(next_sample + 60, started + 60))
                time.sleep(max(0, next_sample - time.monotonic()))
        except Exception as e:  # reported with the figures
            self.error = str(e)
        finally:
            if proc and proc.poll() is None:
                proc.kill()
                proc.wait()
            if self.backend == "wine":
                subprocess.run(["wineserver", "-k"], env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            xvfb.terminate()
            xvfb.wait()
            shutil.rmtree(temp, ignore_errors=True)

    def report(self):
        print(f"\n{self.backend}: saver with the scrolling clock, {self.args.minutes:g} min")
        if self.error:
            print(f"  stopped: {self.error}")
        if not self.samples:
            return
        names = list(self.samples[0][1])
        print("  " + f"{'at':>8}" + "".join(f"{n:>10}" for n in names))
        for t, figures in self.samples:
            print("  " + f"{t:7.0f}s" + "".join(f"{fmt(figures.get(n)):>10}" for n in names))
        minute = next((f for t, f in self.samples if t >= 59), None)
        if minute:
            last = self.samples[-1][1]
            growth = []
            for n in names:
                try:
                    growth.append(f"{n} {float(last[n]) - float(minute[n]):+g}")
                except (KeyError, ValueError):
                    growth.append(f"{n} ?")
            print("  growth after the first minute: " + ", ".join(growth))


def fmt(value):
    if isinstance(value, float):
        return f"{value:.1f}"
    return "-" if value is None else str(value)


def main():
    sys.stdout.reconfigure(line_buffering=True)
    parser = argparse.ArgumentParser()
    parser.add_argument("--minutes", type=float, default=10)
    parser.add_argument("--program", required=True)
    parser.add_argument("--x-resources", required=True)
    parser.add_argument("--scr")
    parser.add_argument("--gui-resources")
    parser.add_argument("--backends", default="linux,wine")
    args = parser.parse_args()
    backends = args.backends.split(",")
    if "wine" in backends and not (args.scr and os.path.exists(args.scr) and args.gui_resources
                                    and os.path.exists(args.gui_resources)):
        print("wine: skipped (build the win32 preset first)")
        backends.remove("wine")
    soaks = [Soak(b, args) for b in backends]
    print(f"{HD.width} x {HD.height} Xvfb; {args.minutes:g} min for {', '.join(backends)}, side by side")
    threads = [threading.Thread(target=s.run) for s in soaks]
    for t in threads:
        t.start()
    for t in threads:
        t.join()
    for s in soaks:
        s.report()
    return 1 if any(s.error for s in soaks) else 0


if __name__ == "__main__":
    sys.exit(main())

"""The program in the sessions users have: which display a Linux start
takes, a compositor that never answers, a display that is not there; a
pointer resting away from the origin as the saver shows; a screen whose
mode changes under a standing clock."""

import contextlib
import glob
import os
import socket
import subprocess
import threading
import time

from harness import Session, check, wait_for
from clock_cases import clock_rect, pixels_of, settings
from saver_cases import PLACES, check_ended, started_saver
from screens_cases import covers, set_mode
from registry import case


@contextlib.contextmanager
def silent_compositor(folder):
    """A Unix socket in `folder` that takes connections and never writes a
    byte; yields its name, for WAYLAND_DISPLAY."""
    name = "wayland-silent"
    listener = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
    listener.bind(os.path.join(folder, name))
    listener.listen(8)
    taken = []

    def take():
        with contextlib.suppress(OSError):
            while True:
                taken.append(listener.accept()[0])

    threading.Thread(target=take, daemon=True).start()
    try:
        yield name
    finally:
        listener.close()
        for connection in taken:
            connection.close()


def run_dir(session):
    return session.env["XDG_RUNTIME_DIR"]


def lock_files(session):
    """The instance locks in every folder a start may keep them in."""
    return [os.path.basename(p) for folder in (run_dir(session), os.path.join(session.temp, ".cache", "nupika"))
            for p in glob.glob(os.path.join(folder, "nupika*.lock"))]


def run_to_end(session, switch, env, seconds):
    return subprocess.run([session.program, switch], env=env, cwd=session.temp, capture_output=True, text=True,
                          timeout=seconds)


@case("linux")
def silent_compositor_beside_x(args):
    """WAYLAND_DISPLAY names a compositor that never answers and an X
    server is there too: the saver shows on X within 2 s and a key ends it."""
    with Session(args) as session, silent_compositor(run_dir(session)) as name:
        session.env["WAYLAND_DISPLAY"] = name
        session.xdotool("mousemove", 0, 0)
        proc = session.start("/s")
        check(wait_for(lambda: session.saver_ready(proc), 2), "the saver did not show on X within 2 s")
        session.xdotool("key", "a")
        check(session.ends_within(proc, 5), "a key did not end the saver")


@case("linux")
def silent_compositor_alone(args):
    """The compositor never answers and there is no X server: the start
    ends within 2 s as it does without a display, and leaves no lock."""
    with Session(args) as session, silent_compositor(run_dir(session)) as name:
        env = {k: v for k, v in session.env.items() if k != "DISPLAY"}
        env["WAYLAND_DISPLAY"] = name
        try:
            out = run_to_end(session, "/s", env, 2)
        except subprocess.TimeoutExpired:
            check(False, "the saver did not end within 2 s of a compositor that never answers")
        check(out.returncode == 1, f"it ended with {out.returncode}")
        check("Can't open display" in out.stderr, f"it said {out.stderr!r}")
        check(not lock_files(session), f"lock files left: {lock_files(session)}")


@case("linux")
def x11_start_says_nothing(args):
    """An X11 session that names no compositor and has no runtime folder:
    the saver runs and ends without a word on standard error (no look for a
    compositor that is not there)."""
    with Session(args) as session:
        env = {k: v for k, v in session.env.items() if k not in ("WAYLAND_DISPLAY", "XDG_RUNTIME_DIR")}
        errors = os.path.join(session.temp, "stderr")
        session.xdotool("mousemove", 0, 0)
        with open(errors, "w") as f:
            proc = subprocess.Popen([session.program, "/s"], env=env, cwd=session.temp, stdin=subprocess.DEVNULL,
                                    stdout=subprocess.DEVNULL, stderr=f, start_new_session=True)
        session.procs.append(proc)
        session.wait_ready(proc)
        session.xdotool("key", "a")
        check(session.ends_within(proc, 5), "a key did not end the saver")
        with open(errors) as f:
            said = f.read()
        check(said == "", f"the saver said {said!r} on standard error")


def dead_display():
    """A display name no server answers at: far above the numbers the
    cases' servers take (-displayfd gives the lowest free one), so that no
    server started beside this case takes it meanwhile."""
    number = 5000 + os.getpid() % 1000
    while os.path.exists(f"/tmp/.X11-unix/X{number}"):
        number += 1
    return f":{number}"


@case("linux")
def no_lock_without_display(args):
    """A start that cannot open its display says so, ends with 1 and leaves
    no lock file; one that can makes its lock in the same folder."""
    with Session(args) as session:
        env = dict(session.env, DISPLAY=dead_display())
        for switch in ("/s", "/c"):
            out = run_to_end(session, switch, env, 10)
            check(out.returncode == 1 and "Can't open display" in out.stderr,
                  f"{switch} on a dead display ended with {out.returncode}, saying {out.stderr!r}")
            check(not lock_files(session), f"{switch} on a dead display left {lock_files(session)}")
        session.xdotool("mousemove", 0, 0)
        proc = session.start("/s")
        session.wait_ready(proc)
        check(lock_files(session) == [f"nupika-{session.x.display}.lock"],
              f"the saver on {session.x.display} keeps {lock_files(session)}")


@case("linux", "wine")
def moves_from_a_resting_place(args):
    """The pointer rests away from the origin as the saver shows: the place
    it is first seen at counts, and the user's second move ends the saver."""
    first, second, third = PLACES
    with started_saver(args, pointer_at=first) as (session, proc):
        time.sleep(0.6)  # apart in time: Wine merges moves in quick succession
        session.xdotool("mousemove", *second)
        time.sleep(0.5)
        check(proc.poll() is None, "the first move ended the saver")
        session.xdotool("mousemove", *third)
        check_ended(session, proc, "the second move")


# The clock's ten colours, palette entries 6 to 15.
PALETTE_COLOURS = [(128, 128, 0), (192, 192, 192), (128, 128, 128), (0, 0, 255), (0, 255, 0), (0, 255, 255),
                   (255, 0, 0), (255, 0, 255), (255, 255, 0), (255, 255, 255)]


def clock_pixels(shot, box):
    return sum(len(pixels_of(shot, colour, box)) for colour in PALETTE_COLOURS)


@case("linux")
def standing_clock_follows_mode_change(args):
    """The screen grows from 1024 x 768 to 1920 x 1080 under a centre clock
    and under a lower-right one: each stands at its place on the new stage,
    as it would have, started there, and nothing is left at the old place."""
    for chosen, before, after in ((7, (6380, 4760), (13100, 7100)), (9, (12710, 10520), (26150, 15200))):
        with Session(args, 1920, 1080) as session:
            set_mode(session, 1024, 768)
            session.write_settings(settings(1, chosen))
            session.xdotool("mousemove", 0, 0)
            proc = session.start("/s")
            check(wait_for(lambda: covers(session, 1024, 768) and session.cursor_hidden(), 5),
                  "the saver did not cover the 1024 x 768 screen")
            old = clock_rect(session, *before)
            check(wait_for(lambda: clock_pixels(session.screenshot(f"Val{chosen}-before"), old) > 30, 10, 0.2),
                  f"no clock at {old} on the 1024 x 768 screen")
            set_mode(session, 1920, 1080)
            check(wait_for(lambda: covers(session, 1920, 1080), 5), "the saver did not take the new size of the screen")
            # Where its letters may lie: its box, or to the screen's edge for
            # a time wider than the box.
            x0, y0, x1, y1 = clock_rect(session, *after)
            new = (x0 - 5, y0 - 5, min(1920, x1 + 60), min(1080, y1 + 15))
            shots = []
            check(wait_for(lambda: shots.append(session.screenshot(f"Val{chosen}-after")) or
                           clock_pixels(shots[-1], new) > 30, 5, 0.2),
                  f"no clock at {new} on the 1920 x 1080 screen")
            check(clock_pixels(shots[-1], old) == 0, f"clock pixels left at the old place {old}")
            check(proc.poll() is None, "the saver ended by itself")

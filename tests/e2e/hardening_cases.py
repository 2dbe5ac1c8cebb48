"""The saver where things go wrong around it: many copies at once, a copy
started while one ends, being killed outright or closed by the system, the X
server going away, another client holding the keyboard, and settings files
that are no plain file or hundreds of megabytes long."""

import os
import signal
import subprocess
import time

from clock_cases import DARK_YELLOW, clock_rect, pixels_of, settings
from harness import Session, check, wait_for
from saver_cases import check_ended, started_saver
from registry import case


def limit(args, linux, wine):
    return linux if args.backend == "linux" else wine


def grabs(session):
    return session.probe("eachgrab").strip()


def check_released(session, what):
    """After the saver is gone: the pointer shows and nobody holds keyboard or pointer."""
    check(wait_for(lambda: not session.cursor_hidden(), 5), f"the pointer stayed hidden after {what}")
    check(wait_for(lambda: grabs(session) == "keyboard free pointer free", 5),
          f"after {what}: {grabs(session)}")


def full_screen_windows(session):
    wanted = f"0 0 {session.x.width} {session.x.height}"
    return sum(line.strip() == wanted for line in session.probe("windows").splitlines())


@case("linux", "wine")
def eight_at_once(args):
    """Eight copies started together: exactly one becomes the saver."""
    with Session(args) as session:
        session.xdotool("mousemove", 0, 0)
        procs = [session.start("/s") for _ in range(8)]
        check(wait_for(lambda: sum(p.poll() is None for p in procs) <= 1, limit(args, 10, 90)),
              f"{sum(p.poll() is None for p in procs)} copies still running")
        running = [p for p in procs if p.poll() is None]
        check(len(running) == 1, "no copy kept running")
        session.wait_ready(running[0])
        time.sleep(0.5)
        check(full_screen_windows(session) == 1, f"{full_screen_windows(session)} saver windows")
        check(sum(p.poll() is None for p in procs) == 1, "a second copy ran on")
        session.xdotool("key", "a")
        check_ended(session, running[0], "a key")


@case("linux", "wine")
def started_while_ending(args):
    """A copy started just as the saver ends neither hangs nor leaves the
    lock behind: the copy after it runs the saver as usual."""
    with Session(args) as session:
        session.xdotool("mousemove", 0, 0)
        for _ in range(limit(args, 3, 1)):
            first = session.start("/s")
            session.wait_ready(first)
            session.xdotool("key", "a")
            second = session.start("/s")
            check(session.ends_within(first, 5), "a key did not end the saver")
            # The second copy either found the first still there and ended,
            # or came after it and runs the saver itself.
            settled = wait_for(lambda: second.poll() is not None or session.saver_ready(second),
                               limit(args, 5, 30))
            check(settled, "the copy started while the saver ended neither ended nor showed the saver")
            if second.poll() is None:
                session.xdotool("key", "b")
                check_ended(session, second, "a key")
            third = session.start("/s")
            session.wait_ready(third)
            session.xdotool("key", "c")
            check_ended(session, third, "a key")


@case("linux", "wine")
def killed_outright(args):
    """Killed with no chance to clean up (SIGKILL; TerminateProcess under
    Wine): the pointer shows again and keyboard and pointer are free."""
    with started_saver(args) as (session, proc):
        if args.backend == "linux":
            check(grabs(session) == "keyboard held pointer held", f"while running: {grabs(session)}")
            os.kill(proc.pid, signal.SIGKILL)
        else:
            subprocess.run(["wine", "taskkill", "/f", "/im", os.path.basename(session.program)],
                           env=session.env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=60)
        check(session.ends_within(proc, limit(args, 5, 20)), "the killed saver did not go")
        check_released(session, "the saver was killed")


@case("wine")
def closed_by_the_system(args):
    """Windows asks the saver window to close (WM_CLOSE, as taskkill without
    /f sends): the saver ends with the pointer back."""
    with started_saver(args) as (session, proc):
        subprocess.run(["wine", "taskkill", "/im", os.path.basename(session.program)], env=session.env,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=60)
        check_ended(session, proc, "a close request")


@case("wine")
def session_ends(args):
    """The session ends (WM_QUERYENDSESSION, then WM_ENDSESSION, as at
    log-off): the saver ends and the pointer comes back."""
    tell = os.path.join(os.path.dirname(args.program), "nupika_end_session.exe")
    with started_saver(args) as (session, proc):
        out = subprocess.run(["wine", tell], env=session.env, capture_output=True, text=True, timeout=60)
        check(out.stdout.strip() == "sent", f"the end of the session was not sent: {out.stdout!r}")
        check_ended(session, proc, "the end of the session")


def cpu_seconds(pid):
    try:
        with open(f"/proc/{pid}/stat") as f:
            fields = f.read().rsplit(")", 1)[1].split()
        return (int(fields[11]) + int(fields[12])) / os.sysconf("SC_CLK_TCK")
    except (FileNotFoundError, ProcessLookupError, IndexError):
        return None


def ignores_sigpipe(pid):
    with open(f"/proc/{pid}/status") as status:
        mask = next(int(line.split()[1], 16) for line in status if line.startswith("SigIgn:"))
    return bool(mask & (1 << (signal.SIGPIPE - 1)))


def check_ends_with_the_display(session, proc, what):
    # A write that meets the server just gone raises SIGPIPE; only ignored
    # does the program see the error and end quietly. The race is too narrow
    # to provoke, so the disposition is what is checked.
    if session.backend == "linux":
        check(ignores_sigpipe(proc.pid), f"{what} would end by SIGPIPE on a write to the server gone")
    before = cpu_seconds(proc.pid)
    session.x.proc.terminate()
    session.x.proc.wait(10)
    gone = time.monotonic()
    ended = session.ends_within(proc, 1.0)
    spent = f" ({cpu_seconds(proc.pid) - before:.2f} s of CPU since)" if not ended else ""
    check(ended, f"{what} still running a second after the X server stopped{spent}")
    check(proc.returncode == 0, f"{what} ended with {proc.returncode}")
    print(f"{what} ended {time.monotonic() - gone:.3f} s after the X server")


@case("linux")
def display_lost(args):
    """The X server stops under a running saver, or under the saver drawn in
    the root window for a daemon: the program ends within a second, without
    spinning, and reports nothing."""
    with started_saver(args) as (session, proc):
        check_ends_with_the_display(session, proc, "the saver")
    with Session(args) as session:
        proc = session.start("-root")
        time.sleep(1.0)
        check(proc.poll() is None, "the saver in the root window did not run")
        check_ends_with_the_display(session, proc, "the saver in the root window")


# The native backend grabs the keyboard; under Wine the saver is the
# foreground window instead.
@case("linux")
def keyboard_held_elsewhere(args):
    """Another client holds the keyboard when the saver starts: the saver
    still shows; keys go to that client meanwhile, a click or the third
    move still ends it, and it takes the keyboard once the other lets go."""
    def holder(session):
        hold = subprocess.Popen([args.probe, "holdkeyboard"], env=session.env, stdout=subprocess.PIPE,
                                text=True, start_new_session=True)
        session.procs.append(hold)
        check(hold.stdout.readline().strip() == "held", "the other client could not take the keyboard")
        return hold

    # Keys go elsewhere until the other client lets go; then a key ends it.
    with Session(args) as session:
        hold = holder(session)
        session.xdotool("mousemove", 0, 0)
        proc = session.start("/s")
        session.wait_ready(proc)
        session.xdotool("key", "a")
        # Longer than the saver's first round of tries at start.
        time.sleep(3.0)
        check(proc.poll() is None, "a key held by another client ended the saver")
        hold.kill()
        hold.wait()
        check(wait_for(lambda: grabs(session).startswith("keyboard held"), 5),
              "the saver did not take the keyboard once it was free")
        session.xdotool("key", "a")
        check_ended(session, proc, "a key after the other client let go")

    # While it is held, a click still ends the saver; so does the third move.
    for way in ("click", "moves"):
        with Session(args) as session:
            holder(session)
            session.xdotool("mousemove", 300, 600)
            proc = session.start("/s")
            session.wait_ready(proc)
            time.sleep(0.5)
            if way == "click":
                session.xdotool("click", "1")
            else:
                for x in (360, 420, 480):
                    session.xdotool("mousemove", x, 620)
                    time.sleep(0.2)
            check_ended(session, proc, f"the {way} while another client held the keyboard")


@case("linux", "wine")
def settings_no_plain_file(args):
    """A pelvo.ini that is a folder (natively also a pipe nobody writes to,
    a link to an endless device) reads as no file: the saver starts as
    usual, and the thing is left as it was."""
    makers = {"folder": os.mkdir}
    if args.backend == "linux":
        makers["pipe"] = os.mkfifo
        makers["endless device"] = lambda path: os.symlink("/dev/zero", path)
    for name, make in makers.items():
        with Session(args) as session:
            path = os.path.join(session.folder, "pelvo.ini")
            make(path)
            kind = os.lstat(path).st_mode
            session.xdotool("mousemove", 0, 0)
            proc = session.start("/s")
            session.wait_ready(proc)
            session.xdotool("key", "a")
            check_ended(session, proc, f"a key (settings file a {name})")
            check(os.lstat(path).st_mode == kind, f"the {name} was changed")


@case("linux", "wine")
def large_settings_file(args):
    """A settings file of 15 MiB, near the 16 MiB limit (millions of empty
    lines, the settings at the end), is read once: the saver starts and
    shows the clock the settings ask for, and the file is left untouched."""
    with Session(args) as session:
        path = os.path.join(session.folder, "pelvo.ini")
        with open(path, "wb") as f:
            block = b"\n" * (1 << 20)
            for _ in range(15):
                f.write(block)
            f.write(settings(1, 6).encode())
        before = os.stat(path)
        session.xdotool("mousemove", 0, 0)
        proc = session.start("/s")
        session.wait_ready(proc, timeout=30)
        print(f"covered the screen {time.monotonic() - proc.started:.2f} s after the start")
        # Read for the start and let go: the saver keeps none of it.
        with open(f"/proc/{proc.pid}/status") as f:
            rss = next(int(line.split()[1]) for line in f if line.startswith("VmRSS:"))
        check(rss < 100 * 1024, f"the saver holds {rss // 1024} MiB after reading a 15 MiB settings file")
        box = clock_rect(session, session.x.width * 15 - 2650, 20)
        check(wait_for(lambda: len(pixels_of(session.screenshot("clock"), DARK_YELLOW, box)) > 30, 10, 0.5),
              f"no clock in {box}")
        session.xdotool("key", "a")
        check_ended(session, proc, "a key")
        after = os.stat(path)
        check((after.st_size, after.st_mtime_ns, after.st_ino) == (before.st_size, before.st_mtime_ns, before.st_ino),
              "the settings file was rewritten")

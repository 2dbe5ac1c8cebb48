"""The saver as a hack of a saver daemon: run by the real XScreenSaver, and
drawn in windows the test makes the way a daemon does (small, of another
depth, covered and uncovered, resized). The host keeps the input and the
pointer; SIGTERM ends the hack at once. Texts near the daemon's requests,
and on Windows the requests themselves, start nothing."""

import collections
import contextlib
import os
import shlex
import shutil
import signal
import subprocess
import time

from PIL import Image

from doc_snippets import PACKAGE_PROGRAM, manual_example, page_block
from clock_cases import DARK_YELLOW, clock_rect, pixels_of, settings
from harness import NOBODY, Session, as_user, check, wait_for, write_settings
from pet_cases import lit_box, matching_tick
from registry import case

def running_copies(program):
    """Live processes running this program file (zombies have no exe)."""
    pids = []
    for entry in os.listdir("/proc"):
        if entry.isdigit():
            try:
                if os.readlink(f"/proc/{entry}/exe") == program:
                    pids.append(int(entry))
            except OSError:
                pass
    return pids


def other_hacks(daemon_pid, program):
    """The programs the daemon runs beside its own helpers and this hack."""
    found = []
    for pid in descendants(daemon_pid):
        try:
            exe = os.readlink(f"/proc/{pid}/exe")
        except OSError:
            continue
        name = os.path.basename(exe)
        if exe != program and not name.startswith("xscreensaver") and name not in ("sh", "dash", "bash"):
            found.append(exe)
    return found


def running(pid, name):
    """Whether process `pid` lives (a zombie has no exe) and runs a file of that name."""
    try:
        return os.path.basename(os.readlink(f"/proc/{pid}/exe")) == name
    except OSError:
        return False


def descendants(pid):
    children = {}
    for entry in os.listdir("/proc"):
        if entry.isdigit():
            try:
                with open(f"/proc/{entry}/stat") as f:
                    ppid = int(f.read().rsplit(")", 1)[1].split()[1])
                children.setdefault(ppid, []).append(int(entry))
            except (OSError, ValueError, IndexError):
                pass
    found, todo = [], [pid]
    while todo:
        for child in children.get(todo.pop(), []):
            found.append(child)
            todo.append(child)
    return found


def window_shot(session, window, name):
    """The window's own pixels, read through its id."""
    session.shots += 1
    path = os.path.join(session.args.artifacts, f"{session.shots:02d}-{name}.png")
    os.makedirs(session.args.artifacts, exist_ok=True)
    subprocess.run(["import", "-display", session.x.display, "-window", window, path],
                   check=True, timeout=20, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    return Image.open(path).convert("RGB")


def host_window(session, x, y, w, h, depth=24):
    """A window painted in HOST_COLOUR, with no background of its own, made
    and kept by the probe; returns its id and the probe."""
    proc = subprocess.Popen([session.args.probe, "saverhost", str(x), str(y), str(w), str(h), str(depth)],
                            env=session.env, stdout=subprocess.PIPE, text=True, start_new_session=True)
    session.procs.append(proc)
    window = proc.stdout.readline().strip()
    check(window.startswith("0x"), f"no {w} x {h} window of depth {depth}")
    return window, proc


HOST_COLOUR = (0x12, 0xF0, 0x34)  # what the probe paints its windows with


def old_pixels(shot):
    return [p for p in shot.getdata() if p == HOST_COLOUR]


# -- the real daemon ----------------------------------------------------

# What a test daemon needs beyond the manual page's lines: no locking,
# fading or splash, and no power saving on the test's server. The page's
# timeout stands: the cases end long before it.
DAEMON_QUIET = """\
cycle: 0
lock: False
fade: False
unfade: False
splash: False
dpmsEnabled: False
"""


def install_as_the_pages_say(session, settings_text=None, idle=None):
    """Installs the program into a HOME of an unprivileged user with
    `cmake --install --prefix ~/.local`, as the README does, with the
    manual page's ~/.xscreensaver (the package's path replaced by the
    installed program's) and the test daemon's quiet lines; the settings
    file beside the installed program holds `settings_text` when given, and
    `idle` (H:MM:SS) replaces the page's timeout when given. Returns the
    HOME, the installed program and the user's command prefix."""
    # That user must reach its HOME.
    os.chmod(session.temp, 0o755)
    home = os.path.join(session.temp, "home")
    os.makedirs(home)
    build = os.path.dirname(session.args.program)
    installed = subprocess.run(["cmake", "--install", build, "--prefix", os.path.join(home, ".local")],
                               check=True, capture_output=True, text=True, timeout=60).stdout
    program = os.path.join(home, ".local", "lib", "nupika", "nupika")
    # The path the install printed, absolute, as the daemon's tools need it.
    lines = manual_example("xscreensaver-file").replace(PACKAGE_PROGRAM, program)
    check(f"Installing: {program}\n" in installed, f"the install did not print {program}")
    check(f'"Nupika" {program} --root \\n' in lines, f"the manual page's lines do not name {program}")
    for line in lines.splitlines():
        check(line in installed.splitlines(), f"the install does not print the manual page's line {line!r}")
    timeouts = [line for line in lines.splitlines() if line.startswith("timeout:")]
    check(len(timeouts) == 1, "the manual page's lines give no timeout: the daemon would wait ten hours")
    if idle is not None:
        lines = lines.replace(timeouts[0], f"timeout: {idle}")
    with open(os.path.join(home, ".xscreensaver"), "w") as f:
        f.write(lines + DAEMON_QUIET)
    if settings_text is not None:
        write_settings(os.path.dirname(program), settings_text)
    subprocess.run(["chown", "-R", f"{NOBODY}:{NOBODY}", home], check=True)
    as_nobody = as_user(NOBODY, ["env", "-i", f"DISPLAY={session.x.display}", f"HOME={home}", "PATH=/usr/bin:/bin"])
    return home, program, as_nobody


def stop_keeping_log(args, proc, log_path):
    """Ends a daemon's tool and everything it started (its helpers and the
    hack have process groups of their own), keeping its log."""
    for pid in descendants(proc.pid):
        with contextlib.suppress(ProcessLookupError):
            os.kill(pid, signal.SIGKILL)
    with contextlib.suppress(ProcessLookupError):
        os.killpg(proc.pid, signal.SIGKILL)
    proc.wait()
    os.makedirs(args.artifacts, exist_ok=True)
    shutil.copy(log_path, args.artifacts)


@contextlib.contextmanager
def daemon(args, idle=None, log_name="xscreensaver.log"):
    """XScreenSaver on the session's Xvfb, run by an unprivileged user whose
    HOME holds the program as the README installs it and a ~/.xscreensaver
    of the manual page's lines, which list only this hack (its timeout
    `idle` when given). Yields the
    session, the installed program, a runner of xscreensaver-command and the
    daemon's process id."""
    with Session(args) as session:
        # As the settings dialog leaves it beside the installed program: the
        # clock on, standing still at the upper left.
        _, program, as_nobody = install_as_the_pages_say(session, settings(1, 5), idle)

        def command(*words):
            return subprocess.run([*as_nobody, "xscreensaver-command", *words], capture_output=True,
                                  text=True, timeout=20)

        log_path = os.path.join(session.temp, log_name)
        with open(log_path, "w") as log:
            proc = subprocess.Popen([*as_nobody, "xscreensaver", "-no-splash", "-verbose"],
                                    stdin=subprocess.DEVNULL, stdout=log, stderr=subprocess.STDOUT,
                                    start_new_session=True)
        try:
            check(wait_for(lambda: command("-time").returncode == 0, 20), "the daemon did not come up")
            yield session, program, command, proc.pid
        finally:
            stop_keeping_log(args, proc, log_path)


@case("linux", name="hosted_xscreensaver")
def xscreensaver_blanks_with_the_pet(args):
    """-activate shows the pet, and the clock as the settings beside the
    installed program ask; -deactivate ends the hack within a second of the
    daemon's helper ending it."""
    with daemon(args) as (session, program, command, daemon_pid):
        check(not running_copies(program), "the hack runs before the screen is blanked")
        check(command("-activate").returncode == 0, "xscreensaver-command -activate failed")
        check(wait_for(lambda: running_copies(program), 10), "the daemon did not start the hack")
        others = other_hacks(daemon_pid, program)
        check(not others, f"the daemon runs other hacks too: {others}")
        shots = []
        clock = clock_rect(session, 20, 20)

        # The pet can be shown a step before the clock's first text on a busy
        # machine, and by the time a shot shows both, the clock may have
        # taken its next colour: its text in any one colour counts.
        def pet_and_clock_shown():
            shots.append(session.screenshot("activated"))
            text = collections.Counter(p for p in shots[-1].crop(clock).getdata() if p != (0, 0, 0))
            return (matching_tick(args, session, shots[-1]) is not None
                    and bool(text) and text.most_common(1)[0][1] > 30)

        check(wait_for(pet_and_clock_shown, 10, interval=0.3),
              f"no pet where the walker puts it, or no clock text at the upper left {clock}, on the blanked screen")
        beside_clock = shots[-1].copy()
        beside_clock.paste((0, 0, 0), clock)
        box = lit_box(beside_clock)
        check(box[2] - box[0] <= 100 and box[3] - box[1] <= 100, f"lit pixels span {box}, more than the pet")
        hack = running_copies(program)
        check(len(hack) == 1, f"{len(hack)} copies of the hack run")
        # The daemon has its helper end the hack: on a busy machine the helper
        # itself may take seconds to get to it, so the hack's time is counted
        # from the helper's end, which comes just after it sent SIGTERM.
        helpers = [pid for pid in descendants(daemon_pid) if running(pid, "xscreensaver-gfx")]
        check(helpers, "no xscreensaver-gfx runs the hack")
        sent = time.monotonic()
        check(command("-deactivate").returncode == 0, "xscreensaver-command -deactivate failed")
        gone = {}

        def ended():
            now = time.monotonic()
            if not any(running(pid, "xscreensaver-gfx") for pid in helpers):
                gone.setdefault("helper", now)
            if not running_copies(program):
                gone.setdefault("hack", now)
            return len(gone) == 2

        check(wait_for(ended, 15, interval=0.05), f"after -deactivate still running: {sorted({'helper', 'hack'} - set(gone))}")
        took = gone["hack"] - gone["helper"]
        print(f"the hack ended {gone['hack'] - sent:.2f} s after -deactivate, {took:.2f} s after the daemon's helper")
        check(took < 1.0, f"the hack took {took:.2f} s to end after the daemon's helper ended it")


@case("linux", name="hosted_xscreensaver_on_idle")
def xscreensaver_starts_it_on_idle(args):
    """With the manual page's lines and a short timeout in place of theirs, the
    daemon blanks with the pet once the screen has been idle that long, and
    a key ends the hack."""
    with daemon(args, idle=IDLE_TIMEOUT, log_name="xscreensaver-idle.log") as (session, program, command, _):
        started = time.monotonic()
        check(wait_for(lambda: running_copies(program), IDLE_SECONDS + 30, interval=0.2),
              f"the daemon did not start the hack after {IDLE_SECONDS + 30} s idle")
        print(f"the hack started {time.monotonic() - started:.1f} s after the daemon came up idle")
        places = []

        def pet_shown():
            places.append(matching_tick(args, session, session.screenshot("idle")))
            return places[-1] is not None

        check(wait_for(pet_shown, 10, interval=0.3), "no pet on the screen the daemon blanked on idle")
        session.xdotool("key", "shift")
        check(wait_for(lambda: not running_copies(program), 15), "the hack still runs after a key")


# The least timeout the daemon takes: below it, it counts as none (ten hours).
IDLE_TIMEOUT, IDLE_SECONDS = "0:00:05", 5


SYSTEM_DESCRIPTIONS = "/usr/share/xscreensaver/config"


def preview_shows_the_pet(args, session, program, tool_pid):
    """The settings tool (process `tool_pid`) starts `program` for its preview
    pane with --root --window-id, and the pane shows the pet. Only the tool's
    own children count: another case may run the same program meanwhile."""
    def preview_args():
        ours = set(descendants(tool_pid))
        for pid in (pid for pid in running_copies(program) if pid in ours):
            with open(f"/proc/{pid}/cmdline") as f:
                return f.read().split("\0")[1:-1]
        return None

    check(wait_for(preview_args, 20, interval=0.2), "the settings tool started no preview of the hack")
    words = preview_args()
    check(len(words) == 3 and words[:2] == ["--root", "--window-id"], f"the preview was started with {words}")
    window = words[2]
    shots = []

    def pet_shown():
        shots.append(window_shot(session, window, "preview"))
        return matching_tick(args, session, shots[-1], shots[-1].size) is not None

    check(wait_for(pet_shown, 10, interval=0.3), f"no pet in the settings tool's preview pane {window}")
    session.screenshot("settings-tool")


@case("linux", name="hosted_settings_tool_preview")
def settings_tool_previews_the_pet(args):
    """xscreensaver-settings, with the installed nupika.xml copied among the
    system's descriptions as the X11 page says (a folder of the test's own
    bound over the system's in a mount namespace of its own) and the manual page's
    ~/.xscreensaver: it starts the hack for its preview pane with
    --root --window-id, and the pane shows the pet."""
    with Session(args) as session:
        home, program, as_nobody = install_as_the_pages_say(session)
        descriptions = os.path.join(session.temp, "config")
        shutil.copytree(SYSTEM_DESCRIPTIONS, descriptions)
        # The X11 page's copy into the system's folder, run as printed (by
        # root already, so without its sudo) once that folder is the test's.
        copy = page_block("docs/linux-x11.md", "description-copy").strip()
        words = shlex.split(copy)
        check(words[0] == "sudo" and words[-1].rstrip("/") == SYSTEM_DESCRIPTIONS,
              f"the X11 page copies the description with {copy!r}")
        tool = [f"mount --bind {descriptions} {SYSTEM_DESCRIPTIONS} && HOME={shlex.quote(home)} && "
                f"{copy.removeprefix('sudo ')} && exec {shlex.join(as_nobody)} LANG=C.UTF-8 xscreensaver-settings"]
        log_path = os.path.join(session.temp, "settings.log")
        with open(log_path, "w") as log:
            proc = subprocess.Popen(["unshare", "--mount", "--propagation", "private", "sh", "-c", *tool],
                                    stdin=subprocess.DEVNULL, stdout=log, stderr=subprocess.STDOUT,
                                    start_new_session=True)
        try:
            preview_shows_the_pet(args, session, program, proc.pid)
        finally:
            stop_keeping_log(args, proc, log_path)


# -- windows of the test's own --------------------------------------------

@case("linux", name="hosted_small_windows")
def small_windows_keep_the_input(args):
    """A hack for a window that does not exist ends at once. Two hacks at
    once (no instance lock between them) in small windows, one of them of
    depth 32: each is blackened whole and shows the pet by the walker's rules
    at its window's size; the pointer stays, nothing is grabbed, input ends
    neither; SIGTERM and SIGINT end them at once."""
    with Session(args) as session:
        gone = session.start("-window-id", "0x7ffffff")
        check(session.ends_within(gone, 1), "a hack for a window that does not exist did not end at once")
        size = (320, 240)
        deep, _ = host_window(session, 500, 100, *size, depth=32)
        plain, _ = host_window(session, 100, 100, *size)
        hacks = [session.start("-window-id", plain), session.start("--window-id", deep)]
        for window, name in ((plain, "depth-24"), (deep, "depth-32")):
            shots = []

            def pet_shown():
                shots.append(window_shot(session, window, name))
                return matching_tick(args, session, shots[-1], size) is not None

            check(wait_for(pet_shown, 10, interval=0.3), f"no pet where the walker puts it in the {name} window")
            check(not old_pixels(shots[-1]), f"the {name} window keeps pixels of its own")
        check(session.probe("cursor").strip() == "visible", "the pointer was hidden")
        check(session.probe("grabs").strip() == "free", "keyboard or pointer is grabbed")
        for place in ((150, 150), (200, 180), (250, 200), (600, 150)):
            session.xdotool("mousemove", *place)
            time.sleep(0.1)
        session.xdotool("click", "1", "key", "a")
        time.sleep(0.5)
        check(all(h.poll() is None for h in hacks), "input ended a hack")
        for hack, sig in zip(hacks, (signal.SIGTERM, signal.SIGINT)):
            sent = time.monotonic()
            hack.send_signal(sig)
            check(session.ends_within(hack, 2), f"{sig.name} did not end the hack")
            took = time.monotonic() - sent
            check(took < 0.5, f"{sig.name} took {took:.2f} s to end the hack")
            # An ordinary end by the signal, as the daemon expects of a hack.
            check(hack.returncode == -sig, f"after {sig.name} the hack ended with {hack.returncode}")


@case("linux", name="hosted_exposed_and_resized")
def exposed_and_resized_window_is_redrawn(args):
    """Where a window above the host's went away, and where the host grew
    over another window, no old pixels stay; the clock keeps its place by
    the window's size (lower right)."""
    with Session(args) as session:
        session.write_settings(settings(1, 9))
        host, _ = host_window(session, 100, 100, 320, 240)
        hack = session.start("-window-id", host)
        # The clock's first colour: it is drawn by the first clock step.
        time.sleep(1.0)
        shot = window_shot(session, host, "small")
        box = clock_rect(session, 320 * 15 - 2650, 240 * 15 - 1000)
        check(len(pixels_of(shot, DARK_YELLOW, box)) > 30, f"no clock text at the lower right, {box}")
        # Left beside it, under it when it grows: pixels of another window,
        # which only the hack's drawing can cover.
        beside, _ = host_window(session, 420, 100, 200, 300)
        subprocess.run(["xdotool", "windowraise", host], env=session.env, check=True, timeout=10)
        _, cover = host_window(session, 150, 150, 100, 80)
        cover.kill()
        cover.wait()
        check(wait_for(lambda: not old_pixels(window_shot(session, host, "uncovered")), 5),
              "pixels of the window that covered it stay")
        session.xdotool("windowsize", host, 480, 320)
        check(wait_for(lambda: not old_pixels(window_shot(session, host, "grown")), 5),
              "pixels of the window it grew over stay")
        shot = window_shot(session, host, "grown")
        check(shot.size == (480, 320), f"the window is {shot.size}")
        check(hack.poll() is None, "the hack ended")


@case("linux", "wine", name="hosted_other_texts_end_at_once")
def other_texts_end_at_once(args):
    """Texts near the daemon's requests start nothing, and on Windows, which
    has no such daemons, the requests themselves start nothing either."""
    named = {"XSCREENSAVER_WINDOW": "0x1e00004"}
    cases = [(["-root", "x"], {}), (["-window-id", "junk"], named), (["--window-id"], {}), (["-s"], named),
             (["-root", "/s"], {}), (["--root", "--window-id", "123", "x"], {}), (["-window-id", "12", "-root", "x"], {})]
    if args.backend == "wine":
        cases += [(["-root"], {}), (["--root"], named), (["-window-id", "123"], {}), ([], named),
                  (["--root", "--window-id", "123"], {}), (["--help"], {}), (["-h"], {})]
    with Session(args) as session:
        plain = session.env
        for switches, extra in cases:
            session.env = dict(plain, **extra)
            session.check_ends_unseen(session.start(*switches),
                                      " ".join(switches) + (" with XSCREENSAVER_WINDOW" if extra else ""))

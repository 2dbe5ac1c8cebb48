"""The waiting mode, nupika --idle, on the session's own idle time: under
Xvfb with openbox, on headless sway and on KWin; held back by input, by
players that keep the screen on, by another saver host; and its faults."""

import contextlib
import os
import shutil
import subprocess
import sys
import tempfile
import time

from PIL import Image

from doc_snippets import manual_example, page_block
from harness import NOBODY, Session, as_user, check, end_all, ends_within, wait_for, write_settings
from hosted_cases import daemon, descendants, running
from registry import case
from wayland_harness import Sway, as_nobody

IDLE = 5  # seconds: the cases' idle time


def start_waiting(session, seconds=IDLE, settings_text=None):
    """nupika --idle in `session`, its settings file giving `seconds` (or
    `settings_text`), its lines kept in a log."""
    if settings_text is None:
        # The manual page's example, with the cases' time.
        settings_text = manual_example("idle-seconds").replace("seconds=300", f"seconds={seconds}")
        check(f"seconds={seconds}" in settings_text, "the manual page's idle example names no seconds=300")
    session.write_settings(settings_text)
    log_path = os.path.join(session.temp, f"idle-{len(session.procs)}.log")
    with open(log_path, "w") as log:
        proc = subprocess.Popen([session.program, "--idle"], env=session.env, cwd=session.temp,
                                stdin=subprocess.DEVNULL, stdout=log, stderr=log, start_new_session=True)
    proc.started = time.monotonic()
    proc.log_path = log_path
    session.procs.append(proc)
    return proc


def said(proc):
    with open(proc.log_path) as f:
        return [line.rstrip("\n") for line in f if line.strip()]


def savers(proc, program):
    """The savers the waiting process runs now."""
    return [pid for pid in descendants(proc.pid) if running(pid, os.path.basename(program))]


def showing(session):
    return session.full_screen_window() and session.cursor_hidden()


def check_sleeping(session, proc):
    """The waiting process waits: it lives and shows nothing."""
    check(proc.poll() is None, f"the waiting process ended with {proc.returncode}: {said(proc)}")
    check(not showing(session), "the saver showed")


def first_shown(session, proc, since, timeout=IDLE + 10):
    """Seconds from `since` until the saver shows; fails where it does not."""
    check(wait_for(lambda: showing(session) or proc.poll() is not None, timeout, interval=0.1),
          f"the saver did not show within {timeout} s of no input")
    check(proc.poll() is None, f"the waiting process ended: {said(proc)}")
    return time.monotonic() - since


def input_now(session):
    session.xdotool("mousemove_relative", "--", "1", "1")
    return time.monotonic()


@case("linux", timeout=120)
def idle_shows_after_the_time_and_a_key_ends_it(args):
    """With openbox: no saver before the idle time, the saver after it; a key
    ends it, and it shows again after the next idle time."""
    with Session(args) as session:
        session.window_manager()
        proc = start_waiting(session)
        for spell in ("first", "second"):
            since = input_now(session)
            elapsed = first_shown(session, proc, since)
            check(elapsed >= IDLE - 0.3, f"the {spell} saver showed {elapsed:.1f} s after input, before {IDLE} s")
            shot = session.screenshot(f"{spell}-idle")
            black = sum(1 for c in shot.getdata() if c == (0, 0, 0))
            check(black > 0.9 * shot.width * shot.height, "the screen is not the saver's black")
            shown = savers(proc, session.program)
            check(len(shown) == 1, f"the waiting process runs {len(shown)} savers")
            session.xdotool("key", "a")
            check(wait_for(lambda: not showing(session) and not savers(proc, session.program), 5),
                  f"a key did not end the {spell} saver")
        check(said(proc) == [], f"the waiting process said {said(proc)}")


def xresetscreensaver_client(session):
    """A player keeping the screen on as mpv does: XResetScreenSaver every 2 s."""
    code = ("import ctypes, time\n"
            "x = ctypes.CDLL('libX11.so.6'); x.XOpenDisplay.restype = ctypes.c_void_p\n"
            "d = ctypes.c_void_p(x.XOpenDisplay(None))\n"
            "while True:\n"
            "    x.XResetScreenSaver(d); x.XFlush(d); time.sleep(2)\n")
    proc = subprocess.Popen([sys.executable, "-c", code], env=session.env, start_new_session=True)
    session.procs.append(proc)
    return proc


def mover(session):
    """A user moving the mouse a little every second."""
    code = ("import subprocess, time\n"
            "while True:\n"
            "    subprocess.run(['xdotool', 'mousemove_relative', '--', '3', '0']); time.sleep(1)\n")
    proc = subprocess.Popen([sys.executable, "-c", code], env=session.env, start_new_session=True)
    session.procs.append(proc)
    return proc


@case("linux", timeout=150)
def idle_kept_away_by_input_and_by_xresetscreensaver(args):
    """Steady pointer moves, and a client calling XResetScreenSaver every
    2 s, keep the saver away for three idle times; once they stop, the
    saver shows."""
    for name, keeper in (("moves", mover), ("XResetScreenSaver", xresetscreensaver_client)):
        with Session(args) as session:
            session.window_manager()
            proc = start_waiting(session)
            keeping = keeper(session)
            input_now(session)
            deadline = time.monotonic() + 3 * IDLE
            while time.monotonic() < deadline:
                check_sleeping(session, proc)
                time.sleep(0.25)
            os.killpg(keeping.pid, 9)
            keeping.wait()
            elapsed = first_shown(session, proc, time.monotonic())
            check(elapsed <= IDLE + 5, f"after {name} ended the saver took {elapsed:.1f} s")


@case("linux", timeout=150)
def idle_stands_down_for_xscreensaver(args):
    """XScreenSaver's daemon running: the waiting process says so in one line
    and ends with 0. Once the daemon has exited it waits; when the daemon
    comes back, it stands down again."""
    with daemon(args) as (session, program, command, _):
        proc = start_waiting(session)
        check(session.ends_within(proc, 5), "the waiting process did not stand down for XScreenSaver")
        check(proc.returncode == 0, f"it stood down with {proc.returncode}")
        lines = said(proc)
        check(len(lines) == 1 and "XScreenSaver" in lines[0], f"it said {lines}")
        check(command("-exit").returncode == 0, "xscreensaver-command -exit failed")
        check(wait_for(lambda: command("-time").returncode != 0, 10), "XScreenSaver did not exit")
        proc = start_waiting(session, seconds=600)
        time.sleep(1)
        check_sleeping(session, proc)
        home = os.path.join(session.temp, "home")
        again = subprocess.Popen(as_user(NOBODY, ["env", "-i", f"DISPLAY={session.x.display}", f"HOME={home}",
                                                  "PATH=/usr/bin:/bin", "xscreensaver", "-no-splash"]),
                                 stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, start_new_session=True)
        session.procs.append(again)
        check(session.ends_within(proc, 15), "the waiting process did not stand down when XScreenSaver came")
        check(proc.returncode == 0 and "XScreenSaver" in " ".join(said(proc)), f"it said {said(proc)}")


@case("linux", timeout=120)
def idle_faults(args):
    """A second waiting process for the session is refused; an idle time of
    0, negative, text or huge is named in one line and the default used;
    the X server gone ends the waiting with its saver."""
    with contextlib.ExitStack() as stack:
        bad = {}
        for text in ("0", "-5", "ten", "99999999999999999999"):
            session = stack.enter_context(Session(args, 320, 240))
            bad[text] = (session, start_waiting(session, settings_text=f"[idle]\nseconds={text}\n"))
        first_session, first = bad["0"]
        check(wait_for(lambda: os.path.exists(os.path.join(first_session.env["XDG_RUNTIME_DIR"],
                                                           f"nupika-{first_session.x.display}+idle.lock")), 5),
              "the waiting process keeps no lock")
        second = start_waiting(first_session, settings_text="[idle]\nseconds=0\n")
        check(first_session.ends_within(second, 5), "a second waiting process for the session ran on")
        check(second.returncode == 0, f"the second waiting process ended with {second.returncode}")
        check(any("already waits" in line for line in said(second)), f"the second said {said(second)}")
        time.sleep(IDLE + 1.5)
        for text, (session, proc) in bad.items():
            check_sleeping(session, proc)
            # The server's own blanking, at Xvfb's ten minutes, is said too
            # where the default comes with it.
            lines = [line for line in said(proc) if "xset s" not in line]
            check(len(lines) == 1 and f'"{text}"' in lines[0] and "600 seconds" in lines[0],
                  f"for {text!r} it said {lines}")

    with Session(args) as session:
        proc = start_waiting(session, seconds=1)
        input_now(session)
        first_shown(session, proc, time.monotonic())
        shown = savers(proc, session.program)
        session.x.proc.kill()
        check(session.ends_within(proc, 5), "the waiting process outlived its X server")
        check(proc.returncode != 0, "the waiting process ended as if nothing was wrong")
        check(wait_for(lambda: not any(running(pid, os.path.basename(session.program)) for pid in shown), 5),
              "the saver outlived the X server")


@case("linux", timeout=120)
def idle_saver_that_cannot_start(args):
    """The program file gone from under the waiting process (the package
    removed): the failed start is said once, with no loop of starts, and the
    waiting goes on; not said again at the next idle time."""
    with Session(args) as session:
        proc = start_waiting(session, seconds=2)
        input_now(session)
        check(wait_for(lambda: proc.poll() is not None or os.path.exists(
            os.path.join(session.env["XDG_RUNTIME_DIR"], f"nupika-{session.x.display}+idle.lock")), 5),
            "the waiting process did not start")
        os.unlink(session.program)
        check(wait_for(lambda: said(proc), 8), "the failed start was not said")
        time.sleep(3)
        input_now(session)
        time.sleep(4)
        check(proc.poll() is None, f"the waiting process ended: {said(proc)}")
        lines = said(proc)
        check(len(lines) == 1 and "could not be started" in lines[0], f"it said {lines}")


# -- Wayland ---------------------------------------------------------------
def start_waiting_on(desktop, seconds=IDLE):
    """nupika --idle as the desktop's user, its lines kept in a log."""
    desktop.write_settings(f"[idle]\nseconds={seconds}\n")
    log_path = os.path.join(desktop.temp, f"idle-{len(desktop.procs)}.log")
    with open(log_path, "w") as log:
        proc = subprocess.Popen(as_nobody([desktop.program, "--idle"]), env=desktop.env, cwd=desktop.temp,
                                stdin=subprocess.DEVNULL, stdout=log, stderr=log, start_new_session=True)
    proc.log_path = log_path
    desktop.procs.append(proc)
    return proc


def check_not_covered_for(desktop, proc, seconds):
    deadline = time.monotonic() + seconds
    check(proc.poll() is None, f"the waiting process ended: {said(proc)}")
    while time.monotonic() < deadline:
        check(proc.poll() is None, f"the waiting process ended: {said(proc)}")
        check(not desktop.covered(), "the saver showed")
        time.sleep(0.3)


@case("wayland", timeout=120)
def idle_waiting_on_sway(args):
    """Headless sway (org_kde_kwin_idle): the saver shows after the idle
    time and a key ends it; the compositor gone ends the waiting."""
    with Sway(args) as sway:
        # Its first frame drawn: until then a screenshot is all black.
        check(wait_for(lambda: not sway.covered(), 5, interval=0.2), "sway shows no desktop")
        sway.move(0, 0)
        proc = start_waiting_on(sway, seconds=3)
        check_not_covered_for(sway, proc, 2)
        check(wait_for(sway.covered, 10, interval=0.2), f"the saver did not show on idle: {said(proc)}")
        sway.key("a")
        check(wait_for(lambda: not sway.covered(), 5, interval=0.2), "a key did not end the saver")
        check(wait_for(sway.covered, 10, interval=0.2), "the saver did not show at the next idle time")
        sway.key("a")
        check(wait_for(lambda: not sway.covered(), 5, interval=0.2), "a key did not end the second saver")
        sway.kill_sway()
        check(ends_within(proc, 5), "the waiting process outlived its compositor")
        check(any("compositor has gone" in line for line in said(proc)), f"it said {said(proc)}")


@case("wayland", timeout=120)
def idle_inhibitor_keeps_it_away(args):
    """A window holding an idle inhibitor (as a video player's does) keeps
    the saver away for twice the idle time; once it lets go, the saver
    shows."""
    with Sway(args) as sway:
        player = subprocess.Popen(as_nobody([args.inhibitor]), env=sway.env, stdin=subprocess.PIPE,
                                  stdout=subprocess.PIPE, text=True, start_new_session=True)
        sway.procs.append(player)
        check(player.stdout.readline().strip() == "held",
              f"the player could not hold an inhibitor (it ended with {player.poll()})")
        check(wait_for(lambda: not sway.covered(), 5, interval=0.2), "sway shows no desktop")
        sway.move(0, 0)
        proc = start_waiting_on(sway, seconds=3)
        check_not_covered_for(sway, proc, 7)
        player.stdin.write("release\n")
        player.stdin.flush()
        check(player.stdout.readline().strip() == "released", "the player did not let go")
        check(wait_for(sway.covered, 10, interval=0.2), f"the saver did not show once the player let go: {said(proc)}")


class KWin:
    """KDE Plasma's compositor for one test: kwin_wayland --virtual on a
    private session bus, run as another user; screenshots through its
    ScreenShot2 service and keys through its fake input, by the tests'
    KWin probe (let in by a desktop entry, as KWin asks of such clients)."""

    def __init__(self, args, width=800, height=600):
        self.args = args
        self.temp = tempfile.mkdtemp(prefix="nupika-e2e-kwin-")
        os.chmod(self.temp, 0o755)
        self.folder = os.path.join(self.temp, "ヌピカ saver")
        self.run_dir = os.path.join(self.temp, "run")
        self.home = os.path.join(self.temp, "home")
        applications = os.path.join(self.home, ".local", "share", "applications")
        os.makedirs(self.folder)
        os.makedirs(applications)
        os.makedirs(self.run_dir, mode=0o700)
        self.program = os.path.join(self.folder, os.path.basename(args.program))
        shutil.copy2(args.program, self.program)
        self.probe = os.path.join(self.temp, "kwin_probe")
        shutil.copy2(args.kwin_probe, self.probe)
        # A copy without the file capability the package gives KWin, which a
        # process of another user may not take up here.
        kwin = os.path.join(self.temp, "kwin_wayland")
        shutil.copyfile(shutil.which("kwin_wayland"), kwin)
        os.chmod(kwin, 0o755)
        with open(os.path.join(applications, "nupika-kwin-probe.desktop"), "w") as f:
            f.write("[Desktop Entry]\nType=Application\nName=KWin probe\nNoDisplay=true\n"
                    f"Exec={self.probe}\nX-KDE-Wayland-Interfaces=org_kde_kwin_fake_input\n")
        self.bus_file = os.path.join(self.run_dir, "bus")
        inner = (f'echo "$DBUS_SESSION_BUS_ADDRESS" > "{self.bus_file}.part" && mv "{self.bus_file}.part" '
                 f'"{self.bus_file}" && KWIN_SCREENSHOT_NO_PERMISSION_CHECKS=1 exec "{kwin}" --virtual '
                 f'--width {width} --height {height} --socket kwin-0 --no-lockscreen --no-global-shortcuts')
        subprocess.run(["chown", "-R", f"{NOBODY}:{NOBODY}", self.folder, self.home, self.run_dir], check=True)
        self.env = {"PATH": os.environ.get("PATH", "/usr/bin:/bin"), "HOME": self.home,
                    "XDG_RUNTIME_DIR": self.run_dir, "LANG": "C.UTF-8"}
        self.procs = []
        self.shots = 0
        self.log = open(os.path.join(self.temp, "kwin.log"), "w")
        self.kwin = subprocess.Popen(as_nobody(["dbus-run-session", "sh", "-c", inner]), env=self.env,
                                     stdin=subprocess.DEVNULL, stdout=self.log, stderr=self.log,
                                     start_new_session=True)
        try:
            check(wait_for(lambda: os.path.exists(self.bus_file) and os.path.exists(
                os.path.join(self.run_dir, "kwin-0")), 20), "kwin_wayland did not start")
            with open(self.bus_file) as f:
                self.env["DBUS_SESSION_BUS_ADDRESS"] = f.read().strip()
            self.env["WAYLAND_DISPLAY"] = "kwin-0"
            tries = []
            check(wait_for(lambda: tries.append(self.command(self.probe, "shot", os.path.join(self.run_dir, "s.ppm")))
                           or tries[-1].returncode == 0, 20, interval=0.3),
                  f"KWin takes no screenshots: {tries[-1].stderr.strip() if tries else ''}")
        except BaseException:
            self.close()
            raise

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.close()

    def close(self):
        end_all(self.procs)
        if self.kwin.poll() is None:
            os.killpg(self.kwin.pid, 9)
            self.kwin.wait()
        self.log.close()
        shutil.rmtree(self.temp, ignore_errors=True)

    def command(self, *words):
        return subprocess.run(as_nobody(list(words)), env=self.env, capture_output=True, text=True, timeout=20)

    def write_settings(self, text):
        write_settings(self.folder, text)
        os.chown(os.path.join(self.folder, "pelvo.ini"), NOBODY, NOBODY)

    def screenshot(self, name):
        self.shots += 1
        inside = os.path.join(self.run_dir, "shot.ppm")
        result = self.command(self.probe, "shot", inside)
        check(result.returncode == 0, f"KWin's screenshot failed: {result.stderr.strip()}")
        os.makedirs(self.args.artifacts, exist_ok=True)
        path = os.path.join(self.args.artifacts, f"{self.shots:02d}-{name}.png")
        shot = Image.open(inside).convert("RGB")
        shot.save(path)
        return shot

    def key(self):
        result = self.command(self.probe, "key")
        check(result.returncode == 0, f"KWin took no key: {result.stderr.strip()}")


PLAYER_GREY = (128, 128, 128)  # the player's window


@case("wayland", timeout=150)
def idle_waiting_on_kwin(args):
    """KDE Plasma's KWin (ext_idle_notifier_v1): a window shows; after the
    idle time the saver covers the whole screen, window and all, with the
    pet on black; a key ends it and the window shows again."""
    with KWin(args) as kwin:
        window = subprocess.Popen(as_nobody([args.inhibitor]), env=kwin.env, stdin=subprocess.PIPE,
                                  stdout=subprocess.PIPE, text=True, start_new_session=True)
        kwin.procs.append(window)
        check(window.stdout.readline().strip() == "held", "the window did not show")
        window.stdin.write("release\n")
        window.stdin.flush()
        check(window.stdout.readline().strip() == "released", "the window kept its inhibitor")

        def window_shows():
            return PLAYER_GREY in set(kwin.screenshot("desktop").getdata())

        def saver_covers():
            shot = kwin.screenshot("saver")
            colours = shot.getcolors(shot.width * shot.height)
            black = dict((c, n) for n, c in colours).get((0, 0, 0), 0)
            return PLAYER_GREY not in (c for _, c in colours) and black > 0.8 * shot.width * shot.height \
                and len(colours) > 10  # the pet's colours on it

        check(wait_for(window_shows, 10, interval=0.3), "the window does not show")
        proc = start_waiting_on(kwin, seconds=3)
        check(wait_for(saver_covers, 15, interval=0.3), f"the saver did not cover the screen: {said(proc)}")
        kwin.key()
        check(wait_for(window_shows, 5, interval=0.3), "a key did not end the saver")
        check(proc.poll() is None, f"the waiting process ended: {said(proc)}")


def readme_autostart_step():
    """The one command the README gives for desktops that start autostart entries."""
    commands = [line.strip() for line in page_block("README.md", "autostart-step").splitlines() if line.strip()]
    check(len(commands) == 1, f"the README's autostart step is not one command: {commands}")
    return commands[0]


@case("linux", timeout=120)
def idle_turned_on_as_the_readme_says(args):
    """Installed in ~/.local, turned on by the README's one step: the
    autostart entry names the installed program with --idle, --help names the
    entry to copy, and the entry's command, run as a desktop runs it at login,
    shows the saver after the idle time."""
    with Session(args) as session:
        home = session.temp
        build = os.path.dirname(args.program)
        subprocess.run(["cmake", "--install", build, "--prefix", os.path.join(home, ".local")], check=True,
                       capture_output=True, timeout=60)
        installed = os.path.join(home, ".local", "bin", "nupika")
        entry = os.path.join(home, ".local", "share", "nupika", "nupika-idle.desktop")
        usage = subprocess.run([installed, "--help"], env=session.env, capture_output=True, text=True, timeout=10)
        check(entry in usage.stdout, f"--help does not name {entry}:\n{usage.stdout}")
        step = readme_autostart_step().replace("/usr/share/nupika/", os.path.dirname(entry) + "/")
        subprocess.run(["sh", "-c", step], env=session.env, check=True, timeout=10)
        autostart = os.path.join(home, ".config", "autostart", "nupika-idle.desktop")
        with open(autostart) as f:
            fields = dict(line.rstrip("\n").split("=", 1) for line in f if "=" in line)
        check(fields.get("Exec") == f"{installed} --idle", f"the entry starts {fields.get('Exec')!r}")
        check(fields.get("Type") == "Application" and "Hidden" not in fields, f"the entry is not one to start: {fields}")
        write_settings(os.path.join(home, ".local", "lib", "nupika"), "[idle]\nseconds=3\n")
        proc = subprocess.Popen(fields["Exec"].split(), env=session.env, stdin=subprocess.DEVNULL,
                                stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, start_new_session=True)
        proc.log_path = os.devnull
        session.procs.append(proc)
        input_now(session)
        first_shown(session, proc, time.monotonic())
        session.xdotool("key", "a")
        check(wait_for(lambda: not showing(session), 5), "a key did not end the saver")

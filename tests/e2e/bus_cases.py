"""The waiting mode on the session bus: a private dbus-daemon per case, a
player's inhibit holding the saver back under Xvfb with openbox, and GNOME's
Mutter as the X11 window manager and headless on Wayland, whose idle monitor
tells the idle time."""

import os
import shutil
import socket
import subprocess
import sys
import tempfile
import time

from harness import Session, check, end_all, wait_for, write_settings
from idle_cases import IDLE, check_sleeping, input_now, said, savers, showing, start_waiting
from registry import case

HERE = os.path.dirname(os.path.abspath(__file__))


def session_bus(session):
    """A private session bus for `session`, named in its environment."""
    bus = subprocess.Popen(["dbus-daemon", "--session", "--nofork", "--nopidfile", "--print-address=1"],
                           stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True, start_new_session=True)
    session.procs.append(bus)
    address = bus.stdout.readline().strip()
    check(address, "dbus-daemon gave no address")
    session.env["DBUS_SESSION_BUS_ADDRESS"] = address
    return bus


def inhibit(session, path):
    """A player holding an inhibit through `path`; returns it once it holds."""
    client = subprocess.Popen([sys.executable, os.path.join(HERE, "inhibit_client.py"), path], env=session.env,
                              stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True, start_new_session=True)
    session.procs.append(client)
    cookie = client.stdout.readline().strip()
    check(cookie.isdigit() and int(cookie) != 0, f"the player got no cookie ({cookie!r})")
    return client


def check_kept_away(session, proc, seconds):
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        check_sleeping(session, proc)
        time.sleep(0.25)


def check_shows_and_a_key_ends_it(session, proc, within, name):
    check(wait_for(lambda: showing(session) or proc.poll() is not None, within, interval=0.1),
          f"the saver did not show within {within} s {name}")
    check(proc.poll() is None, f"the waiting process ended: {said(proc)}")
    shot = session.screenshot(name.replace(" ", "-"))
    black = sum(1 for c in shot.getdata() if c == (0, 0, 0))
    check(black > 0.9 * shot.width * shot.height, f"the screen {name} is not the saver's black")
    session.xdotool("key", "a")
    check(wait_for(lambda: not showing(session), 5), f"a key did not end the saver shown {name}")


@case("linux", timeout=150)
def idle_held_back_by_a_players_inhibit(args):
    """A player on the session bus holding an inhibit keeps the saver away
    for twice the idle time; once it calls UnInhibit, and once it is killed
    outright, the saver shows at once (the session has long been idle)."""
    with Session(args) as session:
        session.window_manager()
        session_bus(session)
        proc = start_waiting(session)
        for path, ending in (("/org/freedesktop/ScreenSaver", "UnInhibit"), ("/ScreenSaver", "kill")):
            input_now(session)
            player = inhibit(session, path)
            check_kept_away(session, proc, 2 * IDLE + 1)
            if ending == "UnInhibit":
                player.stdin.write("release\n")
                player.stdin.flush()
                check(player.stdout.readline().strip() == "released", "UnInhibit did not return")
            else:
                os.killpg(player.pid, 9)
                player.wait()
            check_shows_and_a_key_ends_it(session, proc, 3, f"after {ending}")
        check(said(proc) == [], f"the waiting process said {said(proc)}")


def mutter_x11(session):
    """Mutter as the X11 window manager of `session`, on its bus; waits until
    its idle monitor is on the bus."""
    wm = subprocess.Popen(["mutter", "--x11", "--replace"], env=session.env, stdout=subprocess.DEVNULL,
                          stderr=subprocess.DEVNULL, start_new_session=True)
    session.procs.append(wm)
    check(wait_for(lambda: has_owner(session.env, "org.gnome.Mutter.IdleMonitor"), 20),
          "Mutter's idle monitor did not come on the bus")
    return wm


def has_owner(env, name):
    out = subprocess.run(["dbus-send", "--session", "--print-reply", "--dest=org.freedesktop.DBus",
                          "/org/freedesktop/DBus", "org.freedesktop.DBus.NameHasOwner", f"string:{name}"],
                         env=env, capture_output=True, text=True, timeout=10)
    return "boolean true" in out.stdout


@case("linux", timeout=150)
def idle_on_gnome_x11_from_mutters_idle_monitor(args):
    """Mutter as the X11 window manager, its idle monitor on the session
    bus: the saver shows over the whole screen after the idle time, a key
    ends it, and it shows again after the next idle time."""
    with Session(args, width=1280, height=720) as session:
        session_bus(session)
        mutter_x11(session)
        proc = start_waiting(session)
        for spell in ("first", "second"):
            since = input_now(session)
            check(wait_for(lambda: showing(session) or proc.poll() is not None, IDLE + 10, interval=0.1),
                  f"the {spell} saver did not show")
            elapsed = time.monotonic() - since
            check(elapsed >= IDLE - 0.3, f"the {spell} saver showed {elapsed:.1f} s after input")
            check_shows_and_a_key_ends_it(session, proc, 1, f"on GNOME {spell}")
        check(said(proc) == [], f"the waiting process said {said(proc)}")


class HeadlessMutter:
    """GNOME's compositor headless on Wayland, with two monitors side by side, on
    a private session bus; keys come through its remote-desktop interface,
    as a remote desktop client types them."""

    def __init__(self, args):
        import dbus  # Debian's python3-dbus, as the tests' python has it
        self.temp = tempfile.mkdtemp(prefix="nupika-e2e-mutter-")
        self.folder = os.path.join(self.temp, "saver")
        os.makedirs(self.folder)
        self.program = os.path.join(self.folder, "nupika")
        shutil.copy2(args.program, self.program)
        runtime = os.path.join(self.temp, "run")
        os.makedirs(runtime, mode=0o700)
        self.env = {"PATH": os.environ.get("PATH", "/usr/bin:/bin"), "HOME": self.temp, "XDG_RUNTIME_DIR": runtime,
                    "LANG": "C.UTF-8"}
        for name in ("ASAN_OPTIONS", "UBSAN_OPTIONS", "LSAN_OPTIONS"):
            if name in os.environ:
                self.env[name] = os.environ[name]
        self.procs = []
        session_bus(self)
        self.mutter = subprocess.Popen(
            ["mutter", "--headless", "--virtual-monitor", "1280x720", "--virtual-monitor", "800x600", "--wayland", "--no-x11",
             "--wayland-display", "wayland-nupika"],
            env=self.env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, start_new_session=True)
        self.procs.append(self.mutter)
        check(wait_for(lambda: has_owner(self.env, "org.gnome.Mutter.RemoteDesktop")
                       and os.path.exists(os.path.join(runtime, "wayland-nupika")), 20),
              "headless Mutter did not start")
        self.env["WAYLAND_DISPLAY"] = "wayland-nupika"
        bus = dbus.bus.BusConnection(self.env["DBUS_SESSION_BUS_ADDRESS"])
        desktop = dbus.Interface(bus.get_object("org.gnome.Mutter.RemoteDesktop", "/org/gnome/Mutter/RemoteDesktop"),
                                 "org.gnome.Mutter.RemoteDesktop")
        path = desktop.CreateSession()
        self.keyboard = dbus.Interface(bus.get_object("org.gnome.Mutter.RemoteDesktop", path),
                                       "org.gnome.Mutter.RemoteDesktop.Session")
        self.keyboard.Start()
        self.dbus = dbus

    def key(self, keysym):
        for pressed in (True, False):
            self.keyboard.NotifyKeyboardKeysym(self.dbus.UInt32(keysym), pressed)

    def write_settings(self, text):
        write_settings(self.folder, text)

    def close(self):
        end_all(self.procs)
        shutil.rmtree(self.temp, ignore_errors=True)

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.close()


@case("wayland", timeout=150)
def idle_on_gnome_wayland_from_mutters_idle_monitor(args):
    """Headless Mutter, which offers no idle protocol to Wayland clients:
    its idle monitor on the session bus tells the idle time. The saver,
    with no layer shell there, is a fullscreen toplevel on each monitor,
    configured to that monitor's size with a buffer as large; it holds the
    keyboard, taken from the window that had it, and a key ends it; that
    window has the keyboard again; the saver shows again after the next idle
    time."""
    with HeadlessMutter(args) as mutter:
        mutter.key(0xFFE1)  # a Shift: the remote desktop's keyboard appears
        # A window the user types into: it has the keyboard when the saver comes.
        window_log = os.path.join(mutter.temp, "window.log")
        with open(window_log, "w") as log:
            window = subprocess.Popen(["weston-eventdemo"], env=dict(mutter.env, WAYLAND_DEBUG="1"),
                                      stdout=log, stderr=log, start_new_session=True)
        mutter.procs.append(window)
        window_text = lambda: open(window_log, errors="replace").read()
        check(wait_for(lambda: ".enter(" in window_text().split("get_keyboard")[-1], 10),
              "the window did not get the keyboard")
        mutter.key(0x62)
        check(wait_for(lambda: "wl_keyboard@" in window_text() and ".key(" in window_text(), 5),
              "the window got no key")
        mutter.env["WAYLAND_DEBUG"] = "1"  # the saver's protocol log, in the waiting process's
        proc = start_waiting(mutter)
        log_start = 0
        for spell in ("first", "second"):
            since = time.monotonic()
            log = lambda: open(proc.log_path, errors="replace").read()[log_start:]
            check(wait_for(lambda: savers(proc, mutter.program) or proc.poll() is not None, IDLE + 10, interval=0.1),
                  f"the {spell} saver did not start")
            check(proc.poll() is None, f"the waiting process ended: {said(proc)[-5:]}")
            elapsed = time.monotonic() - since
            check(elapsed >= IDLE - 0.5, f"the {spell} saver started {elapsed:.1f} s after input")
            check(wait_for(lambda: "wl_keyboard" in log() and ".enter(" in log().split("get_keyboard")[-1], 5),
                  f"the {spell} saver did not get the keyboard")
            text = log()
            check(text.count(".set_fullscreen(wl_output@") == 2, "the saver did not ask for a toplevel per monitor")
            for width, height in ((1280, 720), (800, 600)):
                check("xdg_toplevel@" in text and f".configure({width}, {height}," in text,
                      f"no toplevel was configured to the {width}x{height} monitor's size")
                check(f", {width}, {height}, {4 * width}," in text,
                      f"the saver drew no buffer of the {width}x{height} monitor's size")
            window_seen = len(window_text())
            mutter.key(0x61)
            check(wait_for(lambda: not savers(proc, mutter.program), 5), f"a key did not end the {spell} saver")
            check(wait_for(lambda: ".enter(" in window_text()[window_seen:], 5),
                  "the window did not get the keyboard back")
            log_start += len(log())


def own_name(session, name):
    """A program holding `name` on the session bus, as another saver does."""
    code = ("import dbus, sys, time\n"
            "bus = dbus.SessionBus()\n"
            "bus.request_name(sys.argv[1], dbus.bus.NAME_FLAG_DO_NOT_QUEUE)\n"
            "print('owned', flush=True)\n"
            "time.sleep(3600)\n")
    owner = subprocess.Popen([sys.executable, "-c", code, name], env=session.env, stdout=subprocess.PIPE,
                             text=True, start_new_session=True)
    session.procs.append(owner)
    check(owner.stdout.readline().strip() == "owned", f"{name} could not be owned")
    return owner


@case("linux", timeout=120)
def idle_stands_down_for_a_saver_on_the_bus_and_outlives_the_bus(args):
    """mate-screensaver's name owned at the start, or xfce4-screensaver's
    coming later: the waiting process says so in one line and ends with 0.
    The bus going away: one line, the waiting goes on, and the saver shows
    after the idle time. A bus that takes the connection and never answers,
    and one named but not there (one line): the saver shows after the idle
    time all the same."""
    with Session(args, 320, 240) as session:
        session_bus(session)
        mate = own_name(session, "org.mate.ScreenSaver")
        proc = start_waiting(session)
        check(session.ends_within(proc, 5), "the waiting process did not stand down for mate-screensaver")
        check(proc.returncode == 0 and len(said(proc)) == 1 and "mate-screensaver" in said(proc)[0],
              f"it ended with {proc.returncode}, saying {said(proc)}")
        os.killpg(mate.pid, 9)
        mate.wait()
        proc = start_waiting(session, seconds=600)
        time.sleep(1)
        check_sleeping(session, proc)
        own_name(session, "org.xfce.ScreenSaver")
        check(session.ends_within(proc, 5), "the waiting process did not stand down when xfce4-screensaver came")
        check(proc.returncode == 0 and "xfce4-screensaver" in " ".join(said(proc)), f"it said {said(proc)}")

    with Session(args, 320, 240) as session:
        bus = session_bus(session)
        proc = start_waiting(session)
        since = input_now(session)
        inhibit(session, "/ScreenSaver")
        os.killpg(bus.pid, 9)
        bus.wait()
        check(wait_for(lambda: said(proc), 5), "the bus's end was not said")
        check(wait_for(lambda: showing(session) or proc.poll() is not None, IDLE + 10, interval=0.1),
              f"the saver did not show once the bus had gone: {said(proc)}")
        check(proc.poll() is None, f"the waiting process ended: {said(proc)}")
        check(time.monotonic() - since >= IDLE - 0.3, "the saver showed before the idle time")
        lines = said(proc)
        check(len(lines) == 1 and "session bus has gone" in lines[0], f"it said {lines}")

    with Session(args, 320, 240) as session:
        silent = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
        silent_path = os.path.join(session.temp, "silent-bus")
        silent.bind(silent_path)
        silent.listen(8)
        try:
            for address, lines in ((f"unix:path={silent_path}", 0),
                                   (f"unix:path={os.path.join(session.temp, 'no-bus')}", 1)):
                session.env["DBUS_SESSION_BUS_ADDRESS"] = address
                proc = start_waiting(session)
                since = input_now(session)
                check(wait_for(lambda: showing(session) or proc.poll() is not None, IDLE + 10, interval=0.1),
                      f"the saver did not show with the bus at {address}: {said(proc)}")
                check(proc.poll() is None, f"the waiting process ended: {said(proc)}")
                check(time.monotonic() - since < IDLE + 3, "the bus held the waiting process up")
                check(len(said(proc)) == lines and all("could not be reached" in line for line in said(proc)),
                      f"with the bus at {address} it said {said(proc)}")
                session.xdotool("key", "a")
                check(wait_for(lambda: not showing(session), 5), "a key did not end the saver")
                os.killpg(proc.pid, 15)
                check(session.ends_within(proc, 3), f"with the bus at {address} SIGTERM did not end it")
        finally:
            silent.close()

"""A lock always wins: Debian's real lockers meeting the saver. The saver
ends as soon as a locker comes, whether xss-lock's cue (the X server's own
screen saver coming on) starts it or the user does by hand, so that the
locker has the keyboard and pointer and its screen is seen; a saver started
while a lock is up ends at once and shows nothing; on sway, swaylock's input
inhibitor takes the seat from the saver in the same way."""

import os
import signal
import subprocess
import time

from harness import NOBODY, Session, as_user, check, wait_for
from hardening_cases import full_screen_windows, grabs
from hosted_cases import HOST_COLOUR
from pet_cases import lit_box
from registry import case

STAND_IN_AUTH = """#!/bin/sh
# Stands in for a password prompt: says it was asked, and waits.
touch {asked}
exec sleep 600
"""


def locker_home(session):
    """A HOME for the unprivileged user the lockers run as (XSecureLock
    will not run as root), with a stand-in for XSecureLock's prompt."""
    os.chmod(session.temp, 0o755)
    home = os.path.join(session.temp, "locker-home")
    os.makedirs(home)
    auth = os.path.join(home, "auth_stand_in")
    with open(auth, "w") as f:
        f.write(STAND_IN_AUTH.format(asked=os.path.join(home, "asked")))
    os.chmod(auth, 0o755)
    subprocess.run(["chown", "-R", f"{NOBODY}:{NOBODY}", home], check=True)
    return home


def start_locker(session, home, command):
    env = ["env", "-i", f"DISPLAY={session.x.display}", f"HOME={home}", "PATH=/usr/bin:/bin",
           f"XSECURELOCK_AUTH={home}/auth_stand_in"]
    proc = subprocess.Popen(as_user(NOBODY, env + command), stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                            stderr=subprocess.DEVNULL, start_new_session=True)
    session.procs.append(proc)
    return proc


def i3lock_shows(session, home, name):
    """i3lock's screen, in the colour it was told: every pixel of it."""
    shot = session.screenshot(name)
    return shot.getcolors(1) == [(shot.width * shot.height, HOST_COLOUR)]


def xsecurelock_shows(session, home, name):
    """XSecureLock's blank screen, and a key brings its prompt: it has the keyboard."""
    if lit_box(session.screenshot(name)) is not None:
        return False
    session.xdotool("key", "a")
    return wait_for(lambda: os.path.exists(os.path.join(home, "asked")), 5)


LOCKERS = {
    # i3lock retries its grabs for a while; XSecureLock for a second.
    "i3lock": (["i3lock", "-n", "-c", "12f034"], i3lock_shows),
    "xsecurelock": (["xsecurelock"], xsecurelock_shows),
}


def server_saver_on(session):
    subprocess.run(["xset", "s", "activate"], env=session.env, check=True, timeout=10)


@case("linux", timeout=180)
def lockers_take_the_screen(args):
    """i3lock and XSecureLock, each started as xss-lock starts it (when the
    X server's own screen saver comes on) and by hand over the saver: the
    saver ends within a second, the locker has the keyboard and pointer and
    its screen shows."""
    # The server's cue ends the saver by itself, within a second; by hand
    # the locker's window is the cue, and the locker still holding the
    # input at the end shows that the saver went within the time it asks for it.
    ways = {"as the server's saver comes on": (server_saver_on, 1.0), "by hand": (lambda session: None, 10)}
    for locker, (command, shows) in LOCKERS.items():
        for way, (cue, within) in ways.items():
            with Session(args) as session:
                home = locker_home(session)
                proc = session.start_saver()
                cue(session)
                lock = start_locker(session, home, command)
                check(session.ends_within(proc, within), f"{locker} {way}: the saver still runs after {within} s")
                check(proc.returncode == 0, f"{locker} {way}: the saver ended with {proc.returncode}")
                check(wait_for(lambda: grabs(session) == "keyboard held pointer held", 5),
                      f"{locker} {way}: after the saver ended, {grabs(session)}")
                check(shows(session, home, f"{locker}-{way.replace(' ', '-')}"),
                      f"{locker} {way}: the locker's screen does not show")
                check(lock.poll() is None, f"{locker} {way}: the locker ended ({lock.returncode})")


@case("linux", timeout=120)
def lockers_take_the_screen_from_the_waiting_mode(args):
    """The saver that nupika --idle started gives way as one started by /s
    does: at the X server's cue i3lock and XSecureLock get the keyboard and
    pointer and show their screens, the saver has ended within a second, and
    the waiting process waits on."""
    from idle_cases import first_shown, input_now, said, savers, start_waiting
    for locker, (command, shows) in LOCKERS.items():
        with Session(args) as session:
            home = locker_home(session)
            waiting = start_waiting(session, seconds=1)
            first_shown(session, waiting, input_now(session))
            shown = savers(waiting, session.program)
            check(len(shown) == 1, f"{locker}: the waiting process runs {shown}")
            server_saver_on(session)
            lock = start_locker(session, home, command)
            check(wait_for(lambda: not savers(waiting, session.program), 1.0),
                  f"{locker}: the waiting mode's saver still runs a second after the cue")
            check(wait_for(lambda: grabs(session) == "keyboard held pointer held", 5),
                  f"{locker}: after the saver ended, {grabs(session)}")
            check(shows(session, home, f"{locker}-from-the-waiting-mode"), f"{locker}: the locker's screen does not show")
            check(lock.poll() is None, f"{locker}: the locker ended ({lock.returncode})")
            check(waiting.poll() is None, f"{locker}: the waiting process ended: {said(waiting)}")


@case("linux")
def saver_under_a_lock_ends_unseen(args):
    """A saver started while i3lock or XSecureLock holds the screen ends at
    once and maps no window; the lock stays as it was."""
    for locker, (command, shows) in LOCKERS.items():
        with Session(args) as session:
            home = locker_home(session)
            lock = start_locker(session, home, command)
            check(wait_for(lambda: grabs(session) == "keyboard held pointer held", 5), f"{locker} took no grabs")
            windows = session.probe("windows")
            proc = session.start("/s")
            same = True
            while proc.poll() is None and time.monotonic() - proc.started < 10:
                same = same and session.probe("windows") == windows
                time.sleep(0.02)
            elapsed = time.monotonic() - proc.started
            check(same, f"under {locker} the saver mapped a window")
            check(elapsed < session.at_once(), f"under {locker} the saver took {elapsed:.1f} s to end")
            check(proc.returncode == 0, f"under {locker} the saver ended with {proc.returncode}")
            check(lock.poll() is None and grabs(session) == "keyboard held pointer held",
                  f"{locker} lost the screen to the saver's start")
            check(shows(session, home, f"still-{locker}"), f"{locker}'s screen no longer shows")


# -- Wayland: swaylock on sway --------------------------------------------------

SWAYLOCK_COLOUR = "12f034"


@case("wayland", timeout=120)
def swaylock_takes_the_screen(args):
    """Debian's swaylock on headless sway: the saver shows; `swaylock -f`
    starts and within a second the saver has ended and swaylock's screen
    shows, on a seat with a keyboard and on one with a pointer alone. With a
    keyboard, a saver started meanwhile ends at once and shows nothing, and
    once swaylock is gone the desktop shows, not the pet."""
    from wayland_harness import BACKGROUND, Sway
    colour = tuple(bytes.fromhex(SWAYLOCK_COLOUR))
    for seat, keyboard in {"with a keyboard": True, "with a pointer alone": False}.items():
        with Sway(args) as sway:
            if keyboard:
                # A keyboard that stays on the seat, as a real one does:
                # wtype's, waiting a long while before its key.
                sway.start(command=["wtype", "-s", "3600000", "a"])
                check(wait_for(lambda: "keyboard" in sway.swaymsg("-t", "get_inputs").stdout, 5),
                      "no keyboard on the seat")
            sway.move(0, 0)
            proc = sway.start("/s")
            sway.wait_ready(proc)
            tag = seat.replace(" ", "-")
            check(wait_for(lambda: lit_box(sway.screenshot(f"{tag}-saver")) is not None, 5, interval=0.1),
                  f"{seat}: no pet before the lock")
            # With -f swaylock's first process ends once the lock is up (it
            # lives on as a daemon): from then on the saver has a second.
            locking = sway.start(command=["swaylock", "-f", "-c", SWAYLOCK_COLOUR])
            check(sway.ends_within(locking, 10), f"{seat}: swaylock -f did not lock within 10 s")
            check(sway.ends_within(proc, 1.0), f"{seat}: the saver still runs a second after swaylock locked")
            check(proc.returncode == 0, f"{seat}: the saver ended with {proc.returncode}")

            def locked(name):
                shot = sway.screenshot(name)
                return shot.getcolors(1) == [(shot.width * shot.height, colour)]

            check(wait_for(lambda: locked(f"{tag}-locked"), 5, interval=0.1),
                  f"{seat}: swaylock's screen does not show")
            if not keyboard:
                continue  # at its start a saver has only the keys' focus to tell a lock by
            begun = time.monotonic()
            again = sway.start("/s")
            shown = []
            while again.poll() is None and time.monotonic() - begun < 10:
                shown.append(locked("under-the-lock"))
            elapsed = time.monotonic() - begun
            check(elapsed < 1.0, f"a saver started under swaylock took {elapsed:.1f} s to end")
            check(again.returncode == 0, f"a saver started under swaylock ended with {again.returncode}")
            check(all(shown) and locked("after-the-start"), "something showed over swaylock's screen")
            # No password to give: swaylock, the daemon it became (and its
            # password checker), is ended.
            daemons = swaylocks(sway)
            check(daemons, "no swaylock runs on this sway")
            for pid in daemons:
                os.kill(pid, signal.SIGTERM)
            check(wait_for(lambda: not swaylocks(sway), 5), "swaylock did not end")
            # The desktop's background all over, but for the pointer resting
            # at the corner (sway draws it into the shot).
            shot = sway.screenshot("unlocked")
            bare = shot.crop((32, 0, shot.width, shot.height))
            check(bare.getcolors(1) == [(bare.width * bare.height, BACKGROUND)],
                  "the desktop does not show after swaylock")


def swaylocks(sway):
    """The swaylock processes of this sway (those with its runtime folder):
    started with -f, swaylock leaves its session for one of its own."""
    found = []
    for pid in filter(str.isdigit, os.listdir("/proc")):
        try:
            with open(f"/proc/{pid}/stat") as f:
                name, rest = f.read().split("(", 1)[1].rsplit(")", 1)
            # The parent that started it has exited: no swaylock any more.
            if name != "swaylock" or rest.split()[0] == "Z":
                continue
            with open(f"/proc/{pid}/environ", "rb") as f:
                if f"XDG_RUNTIME_DIR={sway.run_dir}".encode() in f.read().split(b"\0"):
                    found.append(int(pid))
        except OSError:
            continue
    return found

"""The program as a system install meets its users: shown over a system
folder in mount namespaces of the cases' own, run by root and by another
user, with fresh homes, private files of root's, odd homes and a change of
the system's time zone under the running clock."""

import os
import shutil
import subprocess
import time

from clock_cases import DARK_YELLOW, clock_rect, pixels_of, settings
from dialog_cases import ends, message_windows, refused_ok, start_dialog
from harness import NOBODY, Session, bind, check, private_mounts, wait_for
from registry import case
from session_cases import PALETTE_COLOURS

SYSTEM = "/usr/libexec/xscreensaver"
ROOT_COPY = "/root/.config/nupika/pelvo.ini"
LIMIT = 16 << 20  # the largest settings file


def listing(folder):
    """Every file and folder under `folder` with what a write changes."""
    found = {}
    for top, folders, files in os.walk(folder):
        for name in folders + files:
            path = os.path.join(top, name)
            st = os.lstat(path)
            found[os.path.relpath(path, folder)] = (st.st_mode, st.st_uid, st.st_size, st.st_mtime_ns)
    return found


def installed_for_the_system(session):
    """The program in a folder of root's, shown over the system's
    /usr/libexec/xscreensaver, and an empty home of root's over /root; the
    case's session starts that program."""
    private_mounts()
    os.chmod(session.temp, 0o755)
    os.chmod(session.env["XDG_RUNTIME_DIR"], 0o777)
    system = os.path.join(session.temp, "system")
    os.makedirs(system)
    os.chmod(system, 0o755)
    shutil.copy2(session.program, os.path.join(system, "nupika"))
    bind(system, SYSTEM)
    root_home = os.path.join(session.temp, "root home")
    os.makedirs(root_home, mode=0o700)
    bind(root_home, "/root")
    session.program = os.path.join(SYSTEM, "nupika")
    session.env["HOME"] = "/root"


def users_home(session):
    """An empty home of the other user's."""
    home = os.path.join(session.temp, "home")
    os.makedirs(home, mode=0o700)
    os.chown(home, NOBODY, NOBODY)
    return home


def text_of(path):
    with open(path, encoding="latin-1") as f:
        return f.read()


@case("linux")
def settings_of_a_system_install(args):
    """Root's --help names, and root's OK stores into, root's own
    ~/.config/nupika/pelvo.ini; the system folder stays as it was. Root's
    private (0600) file there is then no obstacle to another user: their
    dialog opens with the defaults, their first OK stores into their own
    ~/.config/nupika/pelvo.ini without a message, and their saver reads it."""
    with Session(args) as session:
        installed_for_the_system(session)
        before = listing(SYSTEM)
        usage = subprocess.run([session.program, "--help"], env=session.env, capture_output=True, text=True,
                               timeout=10).stdout
        check(f"Settings: {ROOT_COPY}" in usage, f"root's --help names another file:\n{usage}")
        dialog = start_dialog(session, "/c")
        dialog.click("ClockBox")
        dialog.click("UpperRightBox")
        dialog.click("OkButton")
        ends(dialog, "root's OK")
        check(os.path.exists(ROOT_COPY), f"root's OK stored nothing in {ROOT_COPY}")
        check("Val6=1" in text_of(ROOT_COPY), f"{ROOT_COPY} holds:\n{text_of(ROOT_COPY)}")
        check(listing(SYSTEM) == before, f"root's OK changed the system folder: {sorted(listing(SYSTEM))}")

        # An administrator's own starting file, made under umask 077.
        beside = os.path.join(SYSTEM, "pelvo.ini")
        with open(beside, "w", newline="\r\n") as f:
            f.write(settings(1, 6))
        os.chmod(beside, 0o600)
        before = listing(SYSTEM)
        home = users_home(session)
        session.env["HOME"] = home
        dialog = start_dialog(session, "/c", user=NOBODY)
        shot = dialog.shot("user-dialog-over-an-unreadable-start")
        check(dialog.states(shot) == "000000000", f"the dialog shows {dialog.states(shot)}, not the defaults")
        dialog.click("ClockBox")
        dialog.click("LowerLeftBox")
        dialog.click("OkButton")
        ends(dialog, "the user's first OK (a message keeps it open)")
        copy = os.path.join(home, ".config", "nupika", "pelvo.ini")
        check(os.path.exists(copy), f"the user's OK stored nothing in {copy}")
        stored = text_of(copy)
        check("Val1=1" in stored and "Val8=1" in stored and "Val6=1" not in stored, f"{copy} holds:\n{stored}")
        check(os.stat(copy).st_uid == NOBODY, "the user's copy is not the user's")
        check(listing(SYSTEM) == before, "the user's OK changed the system folder")

        # The saver reads the user's copy: the clock at the lower left.
        session.start("/s", user=NOBODY)
        box = clock_rect(session, 20, session.x.height * 15 - 1000)
        check(wait_for(lambda: len(pixels_of(session.screenshot("user-saver"), DARK_YELLOW, box)) > 30, 10, 0.3),
              f"no clock at the lower left, as {copy} asks")


@case("linux")
def dialog_messages_name_the_cause(args):
    """Another user of the system install whose ~/.config is a plain file:
    OK shows a message and writes nothing; so with the settings file a link
    into a folder nobody may write. One whose settings file is just
    under 1 GiB (far over the 16 MiB limit; sparse): the dialog opens with
    the defaults, as the saver reads it, and OK's message shows within a
    second, the file untouched; one a MiB under the limit is settings, and
    OK stores into it within a second."""
    with Session(args) as session:
        installed_for_the_system(session)
        home = users_home(session)
        session.env["HOME"] = home
        config = os.path.join(home, ".config")
        with open(config, "w") as f:
            f.write("not a folder\n")
        os.chown(config, NOBODY, NOBODY)
        before = listing(home)
        dialog = start_dialog(session, "/c", user=NOBODY)
        refused_ok(dialog, "with ~/.config a file", "no message about the folder that cannot be made")
        dialog.shot("message-config-is-a-file")
        check(listing(home) == before, "OK changed the home")
        dialog.proc.kill()

        # The settings file a link of the user's into a folder nobody may write.
        os.remove(config)
        folder = os.path.join(config, "nupika")
        os.makedirs(folder)
        read_only = os.path.join(session.temp, "read-only")
        os.makedirs(read_only)
        os.chmod(read_only, 0o555)
        link = os.path.join(folder, "pelvo.ini")
        os.symlink(os.path.join(read_only, "pelvo.ini"), link)
        subprocess.run(["chown", "-R", "-h", f"{NOBODY}:{NOBODY}", config], check=True)
        before = listing(home)
        dialog = start_dialog(session, "/c", user=NOBODY)
        refused_ok(dialog, "through a link into a read-only folder", "no message about the read-only target")
        dialog.shot("message-read-only-target")
        check(listing(home) == before and os.listdir(read_only) == [], "OK wrote something")
        dialog.proc.kill()
        os.remove(link)
        big = os.path.join(folder, "pelvo.ini")
        with open(big, "wb") as f:
            f.write(settings(1, 5).encode())
            f.truncate((1 << 30) - 1)
        subprocess.run(["chown", "-R", f"{NOBODY}:{NOBODY}", config], check=True)
        before = listing(home)
        dialog = start_dialog(session, "/c", user=NOBODY)
        shot = dialog.shot("dialog-over-a-huge-file")
        check(dialog.states(shot) == "000000000", f"the dialog shows {dialog.states(shot)} from a huge file")
        dialog.click("ClockBox", settle=0)
        pressed = time.monotonic()
        dialog.click("OkButton", settle=0)
        check(wait_for(lambda: message_windows(dialog) >= 1, 1.0, 0.05),
              "no message within a second of OK on a huge file")
        print(f"the message on a huge file showed {time.monotonic() - pressed:.2f} s after OK")
        dialog.shot("message-huge-file")
        check(listing(home) == before, "OK changed the huge file")
        dialog.proc.kill()

        # Within the limit, however large, it is settings for the dialog as
        # for the saver, and OK stores into it within a second.
        with open(big, "wb") as f:
            f.write(settings(1, 5).encode() + b"[notes]\n" + b";" * (LIMIT - (1 << 20)) + b"\n")
        dialog = start_dialog(session, "/c", user=NOBODY)
        shot = dialog.shot("dialog-over-a-large-file")
        check(dialog.states(shot) == "100010000", f"the dialog shows {dialog.states(shot)} from a large file")
        dialog.click("UpperRightBox", settle=0)
        pressed = time.monotonic()
        dialog.click("OkButton", settle=0)
        check(session.ends_within(dialog.proc, 1.0), "OK on a large file took over a second, or failed")
        print(f"OK on a {os.path.getsize(big)} byte file took {time.monotonic() - pressed:.2f} s")
        with open(big, "rb") as f:
            head = f.read(200)
        check(b"Val5=0" in head and b"Val6=1" in head, f"the large file now starts {head!r}")


@case("linux")
def dialog_cancel_writes_nothing(args):
    """A fresh user (an empty home) of a program outside it: Cancel and the
    close box leave every file of the home and of the program's folder as
    it was, times and all; OK adds the settings file and its folders, and
    nothing else."""
    with Session(args) as session:
        home = os.path.join(session.temp, "home")
        os.makedirs(home, mode=0o700)
        session.env["HOME"] = home

        def cancel(d):
            d.click("CancelButton")

        def close_box(d):
            d.close_box()

        for way in (cancel, close_box):
            before = listing(home), listing(session.folder)
            dialog = start_dialog(session, "/c")
            dialog.click("ClockBox")
            way(dialog)
            ends(dialog, way.__name__)
            after = listing(home), listing(session.folder)
            check(after == before, f"{way.__name__} wrote: {sorted(set(after[0]) ^ set(before[0]))}")
        before = listing(home), listing(session.folder)
        dialog = start_dialog(session, "/c")
        dialog.click("ClockBox")
        dialog.click("OkButton")
        ends(dialog, "OK")
        added = set(listing(home)) - set(before[0])
        check(added == {".config", ".config/nupika", ".config/nupika/pelvo.ini"}, f"OK added {sorted(added)}")
        check(listing(session.folder) == before[1], "OK wrote into the program's folder")


# The columns from the clock's first ink that its 36-point hour digits
# fill, short of the colon after them.
HOUR_COLUMNS = 40


def hour_ink(shot):
    """The clock's ink at the upper left where a 24-hour time has its hour:
    per column, the pixels of its colour now."""
    box = clock_rect(None, 20, 20)
    counts = {colour: len(pixels_of(shot, colour, box)) for colour in PALETTE_COLOURS}
    colour = max(counts, key=counts.get)
    if counts[colour] < 30:
        return None
    columns = [sum(1 for y in range(box[1], box[3]) if shot.getpixel((x, y)) == colour)
               for x in range(box[0], box[2])]
    inked = [i for i, n in enumerate(columns) if n]
    return tuple(columns[inked[0]:inked[0] + HOUR_COLUMNS])


def shown_hour(screenshot, name):
    """The hour's ink once the clock shows."""
    shots = []
    check(wait_for(lambda: shots.append(hour_ink(screenshot(name))) or shots[-1], 10, 0.2),
          f"{name}: no clock at the upper left")
    return shots[-1]


def zone_files(folder):
    """Two zone files of the case's own: UTC, and five hours east of it."""
    zones = os.path.join(folder, "zones")
    os.makedirs(zones)
    here, there = os.path.join(zones, "UTC"), os.path.join(zones, "UTC+5")
    shutil.copy("/usr/share/zoneinfo/Etc/UTC", here)
    shutil.copy("/usr/share/zoneinfo/Etc/GMT-5", there)  # the sign is POSIX's: five hours east
    os.chmod(zones, 0o755)
    return here, there


def system_hour(env):
    """The hour `date` shows under the system's zone."""
    env = {k: v for k, v in env.items() if k != "TZ"}
    return subprocess.run(["date", "+%H"], env=env, capture_output=True, text=True).stdout.strip()


def check_follows_the_zone(label, env, start, stop, screenshot, zones):
    """The clock at the upper left of what `start(extra_env)` runs shows,
    after the system's zone (bound over /etc/localtime, in this case's own
    mounts) goes from UTC to five hours east, the hour a run told that zone
    outright shows, within 2 s; once more if the hour turned over."""
    here, there = zones
    for _ in range(2):
        utc = time.gmtime().tm_hour
        bind(here, "/etc/localtime")
        check(system_hour(env) == f"{utc:02d}", f"date shows {system_hour(env)} under the UTC zone")
        reference = start({"TZ": ":" + there})
        expected = shown_hour(screenshot, f"{label}-told-the-new-zone")
        stop(reference)

        proc = start({})
        shown = shown_hour(screenshot, f"{label}-before-the-change")
        check(shown != expected, "the two zones show the same hour")
        bind(there, "/etc/localtime")
        changed = time.monotonic()
        # glibc sees the file bound over the other as a change.
        check(system_hour(env) == f"{(utc + 5) % 24:02d}", f"date shows {system_hour(env)} after the change")
        followed = wait_for(lambda: hour_ink(screenshot(f"{label}-after-the-change")) == expected, 2.0, 0.1)
        took = time.monotonic() - changed
        stop(proc)
        subprocess.run(["umount", "/etc/localtime"], check=True)
        subprocess.run(["umount", "/etc/localtime"], check=True)
        if time.gmtime().tm_hour == utc:
            break
    check(followed, f"the {label}: the clock kept the old zone's hour for 2 s after the change")
    print(f"the {label}: the new zone's hour showed {took:.2f} s after the change")


@case("linux")
def clock_follows_the_time_zone(args):
    """The system's zone changes under the running clock: the saver, and
    the hack in the root window, show the new zone's hour within 2 s."""
    private_mounts()
    with Session(args) as session:
        session.write_settings(settings(1, 5))
        zones = zone_files(session.temp)
        for switch, label in (("/s", "saver"), ("-root", "hack")):
            def start(extra):
                plain = session.env
                session.env = dict(plain, **extra)
                try:
                    return session.start(switch)
                finally:
                    session.env = plain

            def stop(proc):
                os.killpg(proc.pid, 15)
                proc.wait()
                # The hack's last picture stays in the root window: gone, so
                # that what shows next is the next run's.
                subprocess.run(["xsetroot", "-solid", "black"], env=session.env, check=True)

            check_follows_the_zone(label, session.env, start, stop, session.screenshot, zones)

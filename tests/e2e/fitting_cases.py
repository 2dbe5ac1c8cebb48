"""Settings that survive and a saver that fits, where users' machines differ
from a developer's: a full disk, a link another user planted, a 12-hour
clock, a DLL put beside the .scr, no Windows fonts, a window manager."""

import contextlib
import os
import shutil
import subprocess
import time

from clock_cases import DARK_YELLOW, pixels_of, settings as clock_settings
from dialog_cases import message_windows, order, refused_ok, settings_bytes, start_dialog
from harness import NOBODY, Session, Skip, as_user, check, wait_for
from saver_cases import check_ended
from registry import case

# The user's own lines, which no OK may lose; long enough that the file
# with the dialog's keys added no longer fits the page a full disk has left.
OWN_LINES = "; kept by hand\r\n[Mine]\r\n" + "".join(f"note{i}=the user's own line {i}\r\n" for i in range(140)) + \
    "last=the user's final line\r\n"


@contextlib.contextmanager
def small_tmpfs(folder, size_kib):
    """A tmpfs of `size_kib` mounted on `folder` for the block; Skip where
    mounting is not ours to do."""
    os.makedirs(folder, exist_ok=True)
    if os.geteuid() != 0:
        raise Skip("mounting a small tmpfs needs root")
    done = subprocess.run(["mount", "-t", "tmpfs", "-o", f"size={size_kib}k,mode=0755", "tmpfs", folder],
                          capture_output=True, text=True)
    if done.returncode != 0:
        raise Skip(f"cannot mount a tmpfs here: {done.stderr.strip()}")
    try:
        yield folder
    finally:
        subprocess.run(["umount", "-l", folder], capture_output=True)


def fill_up(folder, leave):
    """Fills the file system of `folder` up to `leave` bytes."""
    filler = os.path.join(folder, "filler")
    with open(filler, "wb", buffering=0) as f:
        try:
            while True:
                f.write(b"\0" * 4096)
        except OSError:
            pass
    os.truncate(filler, max(0, os.path.getsize(filler) - leave))


@case("linux", "wine")
def ok_on_a_full_disk(args):
    """OK on a disk that has no room for the new file: the dialog stays open
    and says the disk is full, the file keeps every byte, no key is stored
    and nothing is left behind; the next saver run shows no clock."""
    with Session(args) as session:
        if session.backend == "wine":
            # Under the prefix's drive C:, as a user's own disk would be.
            mount_at = os.path.join(args.prefix, "drive_c", f"nupika-full-{os.getpid()}")
        else:
            mount_at = os.path.join(session.temp, "full")
        program_size = os.path.getsize(session.program)
        with small_tmpfs(mount_at, program_size // 1024 + 256):
            session.folder = mount_at
            session.program = shutil.copy2(session.program, os.path.join(mount_at, os.path.basename(session.program)))
            session.write_settings(OWN_LINES + "[time]\r\nVal1=0\r\n")
            if session.backend == "wine":
                # Under Wine OK writes the file in place, so only its growth
                # needs room: the file ends at a page's end, and no page is free.
                data = settings_bytes(session)
                with open(os.path.join(mount_at, "pelvo.ini"), "wb") as f:
                    f.write(b";" * (-(len(data) + 2) % 4096) + b"\r\n" + data)
            before = settings_bytes(session)
            fill_up(mount_at, 0 if session.backend == "wine" else 4096)
            entries = set(os.listdir(mount_at))
            dialog = start_dialog(session, "/c")
            dialog.click("ClockBox")
            dialog.click("UpperRightBox")
            dialog.click("OkButton", settle=1.5)
            check(dialog.proc.poll() is None, "OK on a full disk ended the program")
            dialog.shot("disk-full")
            check(message_windows(dialog) >= 1, "no message about the failed save")
            if session.backend == "wine":
                import win32_controls
                said = " ".join(win32_controls.message_texts(session))
                check("ディスクの空き容量が足りません" in said, f"the message does not say the disk is full: {said!r}")
                check("pelvo.ini" in said, f"the message does not name the file: {said!r}")
            check(settings_bytes(session) == before, "the file changed on a full disk")
            check(set(os.listdir(mount_at)) == entries, f"files left behind: {set(os.listdir(mount_at)) - entries}")
            session.xdotool("key", "Return")  # closes the message
            time.sleep(0.5)
            dialog.click("CancelButton")
            check(session.ends_within(dialog.proc, 10), "Cancel after the message did not end the program")
            # Nothing half-stored: the saver shows no clock.
            os.remove(os.path.join(mount_at, "filler"))
            proc = session.start_saver(pointer_at=None)
            time.sleep(1.0)
            shot = session.screenshot("saver-after")
            check(not pixels_of(shot, DARK_YELLOW), "the saver shows a clock the failed OK half-stored")
            proc.kill()
            proc.wait()


@case("linux")
def settings_link_of_another_user(args):
    """In a folder anyone may write, a pelvo.ini link that another user made
    to the user's private file is not followed: the saver and the dialog
    read it as no settings, and OK writes nothing and says so. The same
    link made by the user is followed both ways."""
    if os.geteuid() != 0:
        raise Skip("making a link as another user needs root")
    with Session(args) as session:
        os.chmod(session.temp, 0o755)
        os.chmod(session.folder, 0o777)
        private = os.path.join(session.temp, "private.ini")
        secret = b"[time]\r\nVal1=1\r\nVal6=1\r\n; private\r\n"
        with open(private, "wb") as f:
            f.write(secret)
        os.chmod(private, 0o600)
        link = os.path.join(session.folder, "pelvo.ini")
        subprocess.run(as_user(NOBODY, ["ln", "-s", private, link]), check=True)
        check(os.lstat(link).st_uid == NOBODY, "the link is not the other user's")

        proc = session.start_saver(pointer_at=None)
        time.sleep(1.0)
        check(not pixels_of(session.screenshot("saver-foreign-link"), DARK_YELLOW),
              "the saver read the settings through another user's link")
        proc.kill()
        proc.wait()

        dialog = start_dialog(session, "/c")
        check(dialog.states(dialog.shot("dialog-foreign-link")) == "000000000",
              "the dialog shows the settings another user's link leads to")
        refused_ok(dialog, "through another user's link", "no message that the settings cannot be saved")
        with open(private, "rb") as f:
            check(f.read() == secret, "OK wrote through another user's link")
        check(os.path.islink(link), "the link was replaced")
        dialog.proc.kill()
        dialog.proc.wait()

        # The user's own link: a settings file kept elsewhere works as ever.
        os.lchown(link, 0, 0)
        dialog = start_dialog(session, "/c")
        check(dialog.states(dialog.shot("dialog-own-link")) == "100001000",
              "the dialog does not show the settings of the user's own link")
        dialog.click("LowerRightBox")
        dialog.click("OkButton")
        check(session.ends_within(dialog.proc, 5), "OK through the user's own link did not end the program")
        with open(private, "rb") as f:
            stored = f.read()
        check(b"Val9=1" in stored and b"; private" in stored, f"OK did not store through the user's link: {stored!r}")
        check(os.path.islink(link), "the user's link was replaced by a file")


@case("linux", "wine")
def clock_whole_in_a_12_hour_locale(args):
    """A time format longer than the clock's box ("2:29:29 PM") at the upper
    and the lower right: the letters end inside the screen, whole."""
    for place, name in ((6, "upper-right"), (9, "lower-right")):
        with Session(args) as session:
            if session.backend == "linux":
                session.env["LC_TIME"] = "en_US.UTF-8"
            session.write_settings(clock_settings(1, place))
            proc = session.start_saver()
            time.sleep(1.0)
            shot = session.screenshot(f"clock-{name}")
            lit = pixels_of(shot, DARK_YELLOW)
            check(lit, f"{name}: no clock")
            xs = [x for x, _ in lit]
            ys = [y for _, y in lit]
            width = max(xs) - min(xs) + 1
            # Longer than a 24-hour time: the box alone is 177 pixels wide.
            check(width > 2655 / 15, f"{name}: the text is {width} px wide; no 12-hour time shown")
            check(max(xs) < session.x.width - 1, f"{name}: the text runs into the right edge (x {max(xs)})")
            check(max(ys) < session.x.height - 1, f"{name}: the text runs into the bottom edge (y {max(ys)})")
            check(proc.poll() is None, "the saver ended by itself")


@case("wine")
def dll_beside_the_program_not_loaded(args):
    """A shcore.dll put beside nupika.scr is not loaded: neither by the saver
    nor by the dialog."""
    marker = os.path.join(os.path.dirname(os.path.abspath(args.program)), "marker", "shcore.dll")
    check(os.path.isfile(marker), f"{marker} is missing; build it with: cmake --build --preset win32")
    with Session(args) as session:
        planted = shutil.copy(marker, os.path.join(session.folder, "shcore.dll"))
        loaded = os.path.join(session.folder, "shcore-loaded")
        # The marker works: loaded by its path, it leaves its mark.
        subprocess.run(["wine", "rundll32", planted + ",Touch"], env=session.env, cwd=session.temp,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=60)
        check(wait_for(lambda: os.path.exists(loaded), 10), "the marker DLL leaves no mark when loaded")
        os.remove(loaded)
        proc = session.start_saver(pointer_at=None)
        time.sleep(0.5)
        proc.kill()
        proc.wait()
        dialog = start_dialog(session, "/c")
        dialog.proc.kill()
        dialog.proc.wait()
        check(not os.path.exists(loaded), "the shcore.dll beside the program was loaded")


def private_prefix(session):
    """A Wine prefix of the session's own: only what wineboot makes and the
    system's fontconfig fonts, none of the shared prefix's font mapping."""
    prefix = os.path.join(session.temp, "prefix")
    env = dict(session.env, WINEPREFIX=prefix, DISPLAY="")
    subprocess.run(["wineboot", "-i"], env=env, check=True, stdout=subprocess.DEVNULL,
                   stderr=subprocess.DEVNULL, timeout=240)
    subprocess.run(["wineserver", "-w"], env=env, timeout=120)
    session.env["WINEPREFIX"] = prefix


@case("wine")
def dialog_fits_without_font_mapping(args):
    """In a prefix that maps no Windows font, every caption fits its control
    in the control's own font, and the title and OK are bold: asked for and
    given so, and their letters leave clearly more ink than at regular
    weight."""
    with Session(args) as session:
        private_prefix(session)
        import win32_controls
        dialog = start_dialog(session, "/c")
        dialog.shot("dialog-unmapped")
        found = win32_controls.captions(session)
        check(found, "the probe read no captions")
        names = order()
        check(len(found) == sum(1 for name in names if not name.startswith(("InfoPanel", "TitlePanel", "ProgramIcon"))),
              f"captions of {len(found)} controls read")
        cut = [f"{name} ({w} px text in {room} px, {face})"
               for name, (w, room, _, _, face) in found.items() if w > room]
        check(not cut, f"captions wider than their controls: {', '.join(cut)}")
        for name in ("TitleText", "OkButton"):
            _, _, weight, extra, face = found[name]
            check(weight >= 700, f"{name} is not bold: weight {weight} in {face}")
            check(extra > 20, f"{name}'s letters in {face} are hardly bolder than regular ones ({extra} % more ink)")
        dialog.proc.kill()


@case("linux", "wine")
def saver_under_a_window_manager_ends_on_a_key(args):
    """Under a window manager the saver's window takes the keyboard, so a key
    ends it, as without one."""
    with Session(args) as session:
        session.window_manager()
        proc = session.start_saver()
        time.sleep(1.0)
        session.xdotool("key", "a")
        check_ended(session, proc, "a key under a window manager")

"""The Windows program where the system it runs on decides: a saver in the
system's folder, a folder whose path is longer than the classic limit, the system's time zone changing
under the running saver, the font Wine stands in for the clock's in a
Japanese locale, the download's texts as Notepad reads them."""

import glob
import os
import shutil
import struct
import subprocess
import tempfile
import time
import zipfile

from clock_cases import DARK_YELLOW, clock_rect, first_colour_shot, pixels_of, settings
from desktop_cases import japanese_locale
from dialog_cases import box_state, ends, start_dialog
from harness import FONT_REPLACEMENTS, WINE_ENV, Session, check, wait_for
from manifest_read import resources
from registry import case

RT_STRING = 6
IDS_SAVER_NAME = 1  # platform/win32/resource.h


def windows_path(path):
    """The name Wine gives a Unix path: on drive Z:, with backslashes."""
    return "Z:" + path.replace("/", "\\")


def move_into_long_folder(session, length):
    """Moves the session's program into a folder whose pelvo.ini has a
    Windows path of `length` characters (a Unix name holds at most 255
    bytes, so the folder is several deep, its names partly Japanese)."""
    folder = session.folder
    tail = "\\pelvo.ini"
    while len(windows_path(folder)) + len(tail) < length:
        room = length - len(windows_path(folder)) - len(tail) - 1
        folder = os.path.join(folder, ("長い名前のフォルダ " * 8)[:min(room, 60)])
    check(len(windows_path(folder)) + len(tail) == length, f"made a path of {len(windows_path(folder) + tail)}")
    os.makedirs(folder)
    program = os.path.join(folder, os.path.basename(session.program))
    shutil.move(session.program, program)
    session.folder, session.program = folder, program


@case("wine")
def settings_of_a_saver_in_system32(args):
    """A saver copied into the prefix's System32, where installers put
    savers: Wine has no file virtualization (no VirtualStore), so OK stores
    pelvo.ini in that folder itself, the prefix's own, and the dialog opens
    again showing it."""
    windows = os.path.join(args.prefix, "drive_c", "windows")
    # A 32-bit program's System32 in a 64-bit prefix is syswow64.
    system = os.path.join(windows, "syswow64" if os.path.isdir(os.path.join(windows, "syswow64")) else "system32")
    path = os.path.join(system, "pelvo.ini")
    with Session(args) as session:
        program = os.path.join(system, os.path.basename(session.program))
        shutil.copy(session.program, program)
        session.folder, session.program = system, program
        try:
            dialog = start_dialog(session, "/c")
            dialog.click("ClockBox")
            dialog.click("OkButton")
            ends(dialog, "OK for a saver in System32")
            check(os.path.isfile(path) and b"Val1=1" in open(path, "rb").read(), f"nothing stored in {path}")
            stores = glob.glob(os.path.join(args.prefix, "drive_c", "users", "**", "VirtualStore"), recursive=True)
            check(not stores, f"a VirtualStore under Wine: {stores}")
            again = start_dialog(session, "/c")
            check(box_state(again.shot("reopened"), again, "ClockBox") == 1, "the dialog opened without the choice")
            again.proc.kill()
            again.proc.wait()
        finally:
            for made in (program, path):
                if os.path.exists(made):
                    os.remove(made)


@case("wine")
def settings_in_a_long_folder(args):
    """With the program in a folder whose pelvo.ini path is 300 characters,
    beyond the 260 of Windows' classic limit: OK stores the choice, the
    dialog opens again showing it, and the saver shows that clock."""
    with Session(args) as session:
        move_into_long_folder(session, 300)
        path = os.path.join(session.folder, "pelvo.ini")
        dialog = start_dialog(session, "/c")
        dialog.click("ClockBox")
        dialog.click("UpperLeftBox")
        dialog.click("OkButton")
        ends(dialog, "OK in a long folder")
        text = open(path, "rb").read()
        check(b"Val1=1" in text and b"Val5=1" in text, f"stored {text!r}")

        again = start_dialog(session, "/c")
        shot = again.shot("reopened")
        check(box_state(shot, again, "ClockBox") == 1 and box_state(shot, again, "UpperLeftBox") == 1,
              "the dialog opened again without the stored choice")
        again.proc.kill()
        again.proc.wait()

        proc = session.start_saver()
        shot = first_colour_shot(session.screenshot, "clock")
        # Its text starts at the upper-left place (a 12-hour time runs on
        # past the box's right edge).
        box = clock_rect(session, 20, 20)
        lit = pixels_of(shot, DARK_YELLOW)
        xs, ys = [x for x, _ in lit], [y for _, y in lit]
        check(box[0] <= min(xs) <= box[0] + 10 and box[1] <= min(ys) and max(ys) < box[3],
              f"the clock's text spans x {min(xs)}..{max(xs)}, y {min(ys)}..{max(ys)}: not at the upper left {box}")
        session.xdotool("key", "a")
        check(session.ends_within(proc, 5), "a key did not end the saver")


def zone_with_hour_digits(digits, utc_hour):
    """A zone (Etc/GMT-N names UTC+N) in which the 12-hour clock's hour has
    `digits` digits at `utc_hour`, the nearest such to UTC."""
    for offset in sorted(set(range(-12, 15)) - {0}, key=abs):
        hour = (utc_hour + offset) % 12 or 12
        if len(str(hour)) == digits:
            return f"Etc/GMT{-offset:+d}"
    raise AssertionError("no zone")


# The clock's ten colours, palette entries 6 to 15.
CLOCK_COLOURS = [(128, 128, 0), (192, 192, 192), (128, 128, 128), (0, 0, 255), (0, 255, 0), (0, 255, 255),
                 (255, 0, 0), (255, 0, 255), (255, 255, 0), (255, 255, 255)]


def clock_ink_width(session, name):
    """The width of the upper-left clock's text, in whichever of its colours
    it shows (the colour most of the top band's pixels have); None before
    the first text."""
    shot = session.screenshot(name)
    band = (0, 0, session.x.width, 60)
    lit = max((pixels_of(shot, colour, band) for colour in CLOCK_COLOURS), key=len)
    xs = [x for x, _ in lit]
    return max(xs) - min(xs) + 1 if len(lit) > 30 else None


def clock_ink_widths(session, name, until, timeout):
    """Clock widths shot one after another until `until(width)` holds or
    `timeout` seconds pass; all of them."""
    widths = []
    wait_for(lambda: widths.append(clock_ink_width(session, name)) or (widths[-1] and until(widths[-1])), timeout,
             0.1)
    return widths


@case("wine")
def clock_follows_the_time_zone(args):
    """The system's time zone changed under the running saver (a private
    mount namespace binding another zone over /etc/localtime): the clock
    shows the new zone's hour within 2 s, without a restart. The zones
    differ by the hour's number of digits (the prefix's 12-hour format), so
    the text's width tells them apart."""
    now = time.gmtime()
    if now.tm_min == 59:  # the hours stay as chosen while the test runs
        time.sleep(61 - now.tm_sec)
    utc_hour = time.gmtime().tm_hour
    one, two = zone_with_hour_digits(1, utc_hour), zone_with_hour_digits(2, utc_hour)
    with Session(args) as session:
        session.write_settings(settings(1, 5))
        zones = {}
        for zone in (one, two):
            zones[zone] = os.path.join(session.temp, zone.replace("/", "-"))
            shutil.copy(os.path.join("/usr/share/zoneinfo", zone), zones[zone])
        command = ["unshare", "--mount", "--propagation", "private", "sh", "-c",
                   'mount --bind "$0" /etc/localtime && exec "$@"', zones[one], "wine", session.program, "/s"]
        proc = subprocess.Popen(command, env=session.env, cwd=session.temp, stdin=subprocess.DEVNULL,
                                stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, start_new_session=True)
        proc.started = time.monotonic()
        session.procs.append(proc)
        session.wait_ready(proc)
        before = clock_ink_widths(session, "before", lambda width: True, 10)[-1]
        check(before, "no clock text at the top")
        subprocess.run(["nsenter", "--target", str(proc.pid), "--mount", "mount", "--bind", zones[two],
                        "/etc/localtime"], check=True, timeout=10)
        changed = time.monotonic()
        widths = clock_ink_widths(session, "after", lambda width: width > before + 12, 2.0)
        check(widths[-1] and widths[-1] > before + 12,
              f"the clock's text stayed {before} px wide ({widths}) 2 s after the zone became {two}, from {one}")
        print(f"the clock showed {two}'s hour {time.monotonic() - changed:.2f} s after the change "
              f"({before} px wide, then {widths[-1]})")


def saver_name(program):
    """The name Windows lists the saver by: string IDS_SAVER_NAME of the
    program's string table (blocks of sixteen counted UTF-16 strings)."""
    block = resources(program, RT_STRING)[IDS_SAVER_NAME // 16 + 1]
    at = 0
    for _ in range(IDS_SAVER_NAME % 16):
        at += 2 + 2 * struct.unpack_from("<H", block, at)[0]
    length = struct.unpack_from("<H", block, at)[0]
    return block[at + 2:at + 2 + 2 * length].decode("utf-16-le")


@case("wine")
def download_texts_readable_in_notepad(args):
    """The zip's README.txt and LICENCES.txt, made by CPack from the build
    under test, start with UTF-8's byte-order mark (Notepad before Windows
    10, and Wine's, read a file without one in the 8-bit code page), end
    every line with CRLF, and read, so decoded, the saver's name exactly as
    the program gives it to the list."""
    name = saver_name(args.program)
    check(name == "ヌピカスクリーンセーバー", f"the program's list name is {name!r}")
    with tempfile.TemporaryDirectory() as folder:
        build = os.path.dirname(args.program)
        made = subprocess.run(["cpack", "--config", os.path.join(build, "CPackConfig.cmake"), "-B", folder],
                              capture_output=True, text=True, timeout=300)
        check(made.returncode == 0, f"cpack failed:\n{made.stdout}{made.stderr}")
        zips = glob.glob(os.path.join(folder, "nupika-*-windows.zip"))
        check(len(zips) == 1, f"cpack made {zips}")
        with zipfile.ZipFile(zips[0]) as z:
            texts = {text: z.read(text) for text in ("README.txt", "LICENCES.txt")}
    for text, data in texts.items():
        check(data.startswith(b"\xef\xbb\xbf"), f"{text} starts {data[:8]!r}, not with UTF-8's mark")
        check(data.count(b"\n") == data.count(b"\r\n") == data.count(b"\r") > 0, f"{text}: not CRLF throughout")
        data[3:].decode("utf-8")
    check(f'"{name}"' in texts["README.txt"][3:].decode("utf-8"), "README.txt does not name the saver as its list does")


def set_replacement(session, face, replacement):
    """The prefix's font replacement for `face`: `replacement`, or none."""
    words = ["/v", face, "/f"] + (["/t", "REG_SZ", "/d", replacement] if replacement else [])
    subprocess.run(["wine", "reg", "add" if replacement else "delete", r"HKCU\Software\Wine\Fonts\Replacements",
                    *words], env=dict(session.env, DISPLAY="", **WINE_ENV), check=bool(replacement), timeout=120,
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    subprocess.run(["wineserver", "-w"], env=session.env, timeout=120)


@case("wine", timeout=240)
def clock_whole_in_japanese_at_the_right(args):
    """Under ja_JP.UTF-8 with no Times New Roman (the prefix's stand-in for
    it taken away, as on a Wine with only the IPA fonts), Wine draws the
    clock in IPAGothic, slanted and emboldened by itself, wider than the
    face's widths say: standing at the lower right and the upper right, its
    last letter still ends inside the screen, whole, with no lit pixel in
    the screen's last column."""
    with Session(args) as session:
        session.env = japanese_locale(session, "UTF-8", "ja_JP.UTF-8", "utf-8")
        set_replacement(session, "Times New Roman", None)
        try:
            for choice, place, top in ((9, "lower right", 700), (6, "upper right", 0)):
                session.write_settings(settings(1, choice))
                proc = session.start_saver()
                shot = first_colour_shot(session.screenshot, place.replace(" ", "-"))
                band = (session.x.width // 2, top, session.x.width, top + 68)
                xs = [x for x, _ in pixels_of(shot, DARK_YELLOW, band)]
                check(len(xs) > 30, f"{place}: no clock in {band}")
                check(max(xs) < session.x.width - 1,
                      f"{place}: the clock's letters reach the screen's last column: cut at the edge")
                print(f"{place}: letters from x {min(xs)} to {max(xs)} on a {session.x.width}-pixel screen")
                session.xdotool("key", "a")
                check(session.ends_within(proc, 5), f"{place}: a key did not end the saver")
        finally:
            set_replacement(session, "Times New Roman", FONT_REPLACEMENTS["Times New Roman"])

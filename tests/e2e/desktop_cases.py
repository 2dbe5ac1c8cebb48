"""The Linux program where users meet it: XScreenSaver's settings tool's
preview request, the usage, no display at all, window names other tools
read, one saver per display, any Xft.dpi, and the clock in a Japanese
locale."""

import os
import re
import subprocess
import time

from PIL import ImageFont

import geometry
from clock_cases import DARK_YELLOW, clock_rect, settings
from hardening_cases import check_ends_with_the_display
from harness import Session, Xvfb, check, wait_for
from hosted_cases import host_window, window_shot
from pet_cases import matching_tick
from screens_cases import run
from registry import case


@case("linux")
def preview_request(args):
    """As xscreensaver-settings starts the hack for its preview pane
    (--root, then --window-id), and the other way round: it draws the pet in
    the window named, a small one of the test's own."""
    with Session(args) as session:
        size = (320, 240)
        for n, order in enumerate((("--root", "--window-id", None), ("-window-id", None, "-root"))):
            window, _ = host_window(session, 100 + 400 * n, 100, *size)
            words = [window if word is None else word for word in order]
            hack = session.start(*words)
            shots = []

            def pet_shown():
                shots.append(window_shot(session, window, f"preview-{n}"))
                return matching_tick(args, session, shots[-1], size) is not None

            check(wait_for(pet_shown, 10, interval=0.3), f"{' '.join(words)!r}: no pet in the window")
            check(not session.full_screen_window(), f"{' '.join(words)!r} opened a window of its own")
            hack.terminate()
            check(session.ends_within(hack, 2), "SIGTERM did not end the hack")


@case("linux")
def usage(args):
    """--help and -h print the usage and end with 0, while a saver runs
    too; nothing is shown."""
    with Session(args) as session:
        saver = session.start_saver(pointer_at=None)
        for switch in ("--help", "-h"):
            out = subprocess.run([session.program, switch], env=session.env, capture_output=True, text=True,
                                 timeout=10)
            check(out.returncode == 0, f"{switch} ended with {out.returncode}")
            for word in ("/s", "/c", "-root", "-window-id", os.path.join(session.folder, "pelvo.ini")):
                check(word in out.stdout, f"{switch}: the usage does not name {word!r}:\n{out.stdout}")
        check(saver.poll() is None, "the saver ended")


@case("linux")
def no_display(args):
    """With no display to open the program says so and ends with 1."""
    with Session(args) as session:
        env = {k: v for k, v in session.env.items() if k != "DISPLAY"}
        for switch in ("/s", "/c", "-root"):
            out = subprocess.run([session.program, switch], env=env, capture_output=True, text=True, timeout=10)
            check(out.returncode == 1, f"{switch} without a display ended with {out.returncode}")
            check("Can't open display" in out.stderr, f"{switch} without a display said {out.stderr!r}")


def xprop(session, window, *names):
    out = subprocess.run(["xprop", "-id", window, *names], env=session.env, capture_output=True, text=True,
                         timeout=10)
    return out.stdout


@case("linux")
def window_names(args):
    """xdotool finds the dialog by its Japanese title; WM_NAME reads right
    for a reader of the legacy property (xprop), and WM_CLASS is the
    program's, for the dialog and the saver's window."""
    with Session(args) as session:
        dialog = session.start("/c")
        found = []

        def search():
            out = subprocess.run(["xdotool", "search", "--name", geometry.title()], env=session.env, capture_output=True,
                                 text=True, timeout=10)
            found[:] = out.stdout.split()
            return bool(found)

        check(wait_for(search, 10), f"xdotool search --name {geometry.title()} finds nothing")
        window = found[0]
        props = xprop(session, window, "WM_NAME", "WM_ICON_NAME", "WM_CLASS", "_NET_WM_NAME")
        for name in ("WM_NAME", "WM_ICON_NAME", "_NET_WM_NAME"):
            check(re.search(rf'^{name}\(\w+\) = "{geometry.title()}"$', props, re.M), f"{name} reads otherwise:\n{props}")
        check('WM_CLASS(STRING) = "nupika", "Nupika"' in props, f"WM_CLASS:\n{props}")
        dialog.kill()
        dialog.wait()
        session.start_saver()
        out = subprocess.run(["xdotool", "search", "--classname", "^nupika$"], env=session.env, capture_output=True,
                             text=True, timeout=10)
        check(out.stdout.split(), "no window of the class nupika while the saver runs")
        for w in out.stdout.split():
            check('WM_CLASS(STRING) = "nupika", "Nupika"' in xprop(session, w, "WM_CLASS"), f"WM_CLASS of {w}")


@case("linux")
def two_displays(args):
    """Two X servers of the same user at once: each shows a saver; a second
    copy on either still ends at once."""
    with Session(args) as session:
        other = Xvfb(1024, 768)
        try:
            other_env = dict(session.env, DISPLAY=other.display)
            first = session.start_saver(pointer_at=None)
            plain = session.env
            session.env = other_env
            try:
                second = session.start("/s")
                check(wait_for(lambda: session.saver_ready(second), 5), f"no saver on {other.display}")
                again = session.start("/s")
                check(session.ends_within(again, 2), f"a second copy on {other.display} did not end")
            finally:
                session.env = plain
            check(session.saver_ready(first), f"the saver on {session.x.display} went")
            again = session.start("/s")
            check(session.ends_within(again, 2), f"a second copy on {session.x.display} did not end")
        finally:
            other.close()


def dialog_width(session):
    """The width of the dialog's window, the one window shown."""
    dialog = session.start("/c")
    shown = []
    check(wait_for(lambda: shown.extend(session.probe("windows").split()) or shown, 10),
          f"no dialog at {session.dpi} dpi")
    dialog.kill()
    dialog.wait()
    return int(shown[2])


@case("linux")
def any_dpi(args):
    """Xft.dpi at the top of its range and far beyond: the saver ends within
    a second of a key, and of losing its X server; the dialog is no wider
    beyond the range than at its top."""
    widths = {}
    for dpi in (576, 9999):
        with Session(args) as session:
            session.dpi = dpi
            run(session, "xrdb", "-merge", stdin=f"Xft.dpi:\t{dpi}\n")
            session.write_settings(settings(1, 3))  # the scrolling clock too
            proc = session.start_saver()
            time.sleep(0.5)
            sent = time.monotonic()
            session.xdotool("key", "a")
            check(session.ends_within(proc, 1.0), f"at Xft.dpi {dpi} the saver ran on a second after a key")
            print(f"at {dpi} dpi a key ended the saver in {time.monotonic() - sent:.3f} s")
            check(wait_for(lambda: not session.cursor_hidden(), 1), f"at Xft.dpi {dpi} the pointer stayed hidden")
            proc = session.start_saver(pointer_at=None)
            check_ends_with_the_display(session, proc, f"the saver at Xft.dpi {dpi}")
        with Session(args) as session:
            session.dpi = dpi
            run(session, "xrdb", "-merge", stdin=f"Xft.dpi:\t{dpi}\n")
            widths[dpi] = dialog_width(session)
    check(widths[9999] == widths[576], f"the dialog is {widths[9999]} px wide at 9999 dpi, {widths[576]} at 576")


# -- the clock in a Japanese locale -----------------------------------------

IPA_GOTHIC = "/usr/share/fonts/opentype/ipafont-gothic/ipag.ttf"


def japanese_locale(session, charmap, name, encoding):
    """A Japanese locale made with localedef into a folder of the test's own."""
    folder = os.path.join(session.temp, "locale")
    os.makedirs(folder, exist_ok=True)
    subprocess.run(["localedef", "-i", "ja_JP", "-f", charmap, os.path.join(folder, name)], check=True,
                   timeout=60, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    env = dict(session.env, LOCPATH=folder, LANG=name)
    shown = subprocess.run(["date", "+%X"], env=env, capture_output=True, timeout=10).stdout
    check("時" in shown.decode(encoding, "replace"), f"the locale made gives the time as {shown!r}")
    return env


def clock_shot(session, env, name):
    """The clock standing at the upper left, in its first colour; and the
    hour it showed."""
    plain = session.env
    session.env = env
    try:
        session.xdotool("mousemove", 0, 0)
        before = time.strftime("%H")
        proc = session.start_saver(pointer_at=None)
        time.sleep(0.8)
        shot = session.screenshot(name)
        after = time.strftime("%H")
        session.xdotool("key", "a")
        check(session.ends_within(proc, 2), "a key did not end the saver")
    finally:
        session.env = plain
    return shot, before if before == after else None


def ink_columns(shot, box):
    """For each column of the clock's box, whether the first colour is in it."""
    x0, y0, x1, y1 = box
    return [any(shot.getpixel((x, y)) == DARK_YELLOW for y in range(y0, y1)) for x in range(x0, x1)]


# Each charmap, the locale's name, and the encoding of its time text.
JAPANESE_LOCALES = (("UTF-8", "ja_JP.UTF-8", "utf-8"), ("EUC-JP", "ja_JP.eucJP", "euc_jp"))


@case("linux")
def clock_in_japanese(args):
    """Under ja_JP.UTF-8 the clock reads 14時35分22秒, and so under
    ja_JP.eucJP, whose text comes in EUC-JP: its digits are drawn in the
    clock's face exactly as in the C locale, and the 時 after the hour comes
    from a face that has it, as wide as a Japanese face draws it, not as the
    narrow missing-glyph box."""
    for charmap, name, encoding in JAPANESE_LOCALES:
        with Session(args) as session:
            session.write_settings(settings(1, 5))
            japanese = japanese_locale(session, charmap, name, encoding)
            check_clock_in_locale(lambda env, shot: clock_shot(session, env, shot), session.env, japanese, name)


def check_clock_in_locale(clock_shot, plain_env, japanese_env, name):
    """Compares the clock at the upper left as `clock_shot(env, name)` shows
    it, with the hour it showed, in the C locale and in the Japanese `name`."""
    for _ in range(2):  # once more if the hour turned over between the two
        plain, hour = clock_shot(plain_env, f"clock-C-beside-{name}")
        ja, ja_hour = clock_shot(japanese_env, f"clock-{name}")
        if hour and hour == ja_hour:
            break
    check(hour and hour == ja_hour, "the hour turned between the two runs twice")
    box = clock_rect(None, 20, 20)
    c_ink, ja_ink = ink_columns(plain, box), ink_columns(ja, box)
    check(any(c_ink) and any(ja_ink), "no clock at the upper left")
    start = c_ink.index(True)
    # The hour: the same pixels in both, up to where the C locale's colon
    # and the Japanese 時 part.
    split = next((i for i in range(box[2] - box[0])
                  if any(plain.getpixel((box[0] + i, y)) != ja.getpixel((box[0] + i, y))
                         for y in range(box[1], box[3]))), None)
    size = 48  # 36 points at 96 dpi
    check(split is not None and split - start >= size * 0.8,
          f"{name}: the hour's digits differ from the C locale's {split - start if split else None} px in")
    # From the first ink past the hour, three quarters of an em hold as
    # much full ink as a Japanese face's 時 does there (the narrow, hollow
    # missing-glyph box, and the next digit's start, hold half as much).
    last_digit = max(i for i in range(start, split) if c_ink[i] and not c_ink[i + 1]) + 1
    first = box[0] + ja_ink.index(True, last_digit)
    band = int(size * 0.75)
    drawn = sum(1 for x in range(first, first + band) for y in range(box[1], box[3])
                if ja.getpixel((x, y)) == DARK_YELLOW)
    mask = ImageFont.truetype(IPA_GOTHIC, size).getmask("時")
    columns = [x for x in range(mask.size[0]) if any(mask.getpixel((x, y)) for y in range(mask.size[1]))]
    reference = sum(1 for x in range(columns[0], columns[0] + band) for y in range(mask.size[1])
                    if x < mask.size[0] and mask.getpixel((x, y)) >= 250)
    check(drawn >= 0.8 * reference,
          f"{name}: past the hour {drawn} pixels of ink, where a Japanese face's 時 has {reference}")

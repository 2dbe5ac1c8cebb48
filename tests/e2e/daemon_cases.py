"""The saver where users' desktops put it: under XSecureLock, with popups
mapped over it, with the keyboard held by another program at its start, and
on a machine without a single font."""

import os
import shlex
import shutil
import subprocess
import time

from clock_cases import settings
from harness import NOBODY, Session, as_user, check, wait_for
from hardening_cases import check_released
from doc_snippets import PACKAGE_PROGRAM, manual_example
from hosted_cases import HOST_COLOUR, host_window, install_as_the_pages_say, running_copies, window_shot
from pet_cases import frame, lit_box, track
from saver_cases import check_ended, started_saver
from registry import case


def popup(session, x, y, w, h):
    """An override-redirect window painted HOST_COLOUR by the server at every
    exposure, as a notification is; returns its id."""
    proc = subprocess.Popen([session.args.probe, "popup", str(x), str(y), str(w), str(h)],
                            env=session.env, stdout=subprocess.PIPE, text=True, start_new_session=True)
    session.procs.append(proc)
    window = proc.stdout.readline().strip()
    check(window.startswith("0x"), f"no popup at {x}, {y}")
    return window


def shows_popup(session, name):
    return HOST_COLOUR in set(session.screenshot(name).getdata())


@case("linux")
def popups_are_covered_again(args):
    """A popup mapped over the saver, and one under it raised over it, are
    covered again within a second; the pet walks on."""
    ways = {
        "mapped over the saver": lambda session: popup(session, 200, 300, 240, 120),
        "raised over the saver": lambda session: session.xdotool("windowraise", session.under),
    }
    for way, bring in ways.items():
        with Session(args) as session:
            session.under = popup(session, 200, 300, 240, 120)
            proc = session.start_saver()
            check(wait_for(lambda: not shows_popup(session, "covered"), 5), "the saver did not cover the popup")
            bring(session)
            check(wait_for(lambda: not shows_popup(session, "covered-again"), 1.0, interval=0.02),
                  f"a popup {way} still shows after a second")
            check(proc.poll() is None, f"the saver ended when a popup was {way}")
            session.xdotool("key", "a")
            check_ended(session, proc, f"a key after a popup was {way}")


def walking_pet(args, session, shot, places):
    """The tick, after the first, whose place and frame the screenshot shows."""
    for tick, x, y, index in places:
        if tick < 2 or index < 0:
            continue
        picture = frame(args, index)
        if list(shot.crop((x, y, x + picture.width, y + picture.height)).getdata()) == list(picture.getdata()):
            return tick
    return None


@case("linux")
def pet_walks_while_the_keyboard_is_held(args):
    """Another client holds the keyboard: the pet walks from the first steps
    (the grab is asked for again meanwhile), not only after the tries."""
    with Session(args) as session:
        places = track(args, session, ticks=60)
        hold = subprocess.Popen([args.probe, "holdkeyboard"], env=session.env, stdout=subprocess.PIPE, text=True,
                                start_new_session=True)
        session.procs.append(hold)
        check(hold.stdout.readline().strip() == "held", "the other client could not take the keyboard")
        session.xdotool("mousemove", 0, 0)
        proc = session.start("/s")
        seen = []
        # Far less than the two seconds the tries once took, far more than
        # the few steps the walk needs to show.
        check(wait_for(lambda: seen.append(walking_pet(args, session, session.screenshot("held"), places))
                       or seen[-1] is not None, 1.5, interval=0.0),
              "the pet did not walk within 1.5 s of the start while another client held the keyboard")
        hold.kill()
        hold.wait()
        check(wait_for(lambda: session.probe("eachgrab").startswith("keyboard held"), 5),
              "the saver did not take the keyboard once it was free")
        session.xdotool("key", "a")
        check_ended(session, proc, "a key once the keyboard was free")


NO_FONTS = """<?xml version="1.0"?>
<!DOCTYPE fontconfig SYSTEM "fonts.dtd">
<fontconfig><cachedir>{cache}</cachedir></fontconfig>
"""


@case("linux")
def no_fonts(args):
    """Fontconfig without a single font: the saver with the clock on blanks,
    hides the pointer, walks the pet and ends on a key; the hack walks the
    pet in a daemon's window; the dialog says what is missing and ends with
    3; none prints FLTK's font error."""
    with Session(args) as session:
        config = os.path.join(session.temp, "fonts.conf")
        with open(config, "w") as f:
            f.write(NO_FONTS.format(cache=os.path.join(session.temp, "font-cache")))
        session.env["FONTCONFIG_FILE"] = config
        session.write_settings(settings(1, 3))
        session.xdotool("mousemove", 0, 0)
        log = open(os.path.join(session.temp, "saver.err"), "w+")
        proc = subprocess.Popen([session.program, "/s"], env=session.env, stdin=subprocess.DEVNULL,
                                stdout=subprocess.DEVNULL, stderr=log, start_new_session=True)
        session.procs.append(proc)
        session.wait_ready(proc)
        places = track(args, session)
        check(wait_for(lambda: walking_pet(args, session, session.screenshot("no-fonts"), places), 5, interval=0.2),
              "no walking pet without fonts")
        shot = session.screenshot("no-fonts")
        box = lit_box(shot)
        check(box[2] - box[0] <= 100 and box[3] - box[1] <= 100, f"lit pixels span {box}, more than the pet")
        session.xdotool("key", "a")
        check_ended(session, proc, "a key without fonts")
        check(proc.returncode == 0, f"the saver without fonts ended with {proc.returncode}")
        log.seek(0)
        check(log.read() == "", "the saver printed something without fonts")

        # As a daemon's hack in a window of its own, the same.
        size = (320, 240)
        host, _ = host_window(session, 100, 100, *size)
        hack = session.start("-window-id", host)
        hack_places = track(args, session, size=size)
        check(wait_for(lambda: walking_pet(args, session, window_shot(session, host, "hack"), hack_places), 5,
                       interval=0.2), "no walking pet in the daemon's window without fonts")
        hack.terminate()
        check(session.ends_within(hack, 2), "SIGTERM did not end the hack without fonts")

        dialog = subprocess.run([session.program, "/c"], env=session.env, stdin=subprocess.DEVNULL,
                                capture_output=True, text=True, timeout=20)
        check(dialog.returncode == 3, f"the dialog without fonts ended with {dialog.returncode}")
        check("no fonts" in dialog.stderr and "Unable to find fonts" not in dialog.stderr,
              f"the dialog without fonts said {dialog.stderr!r}")


ONLY_DEJAVU = """<?xml version="1.0"?>
<!DOCTYPE fontconfig SYSTEM "fonts.dtd">
<fontconfig><dir>/usr/share/fonts/truetype/dejavu</dir><cachedir>{cache}</cachedir></fontconfig>
"""


@case("linux")
def dialog_without_japanese_font(args):
    """Fontconfig with DejaVu only, which has no Japanese glyph: instead of
    drawing boxes, the dialog says what is missing and ends with 3."""
    check(os.path.isdir("/usr/share/fonts/truetype/dejavu"), "no DejaVu fonts installed")
    with Session(args) as session:
        config = os.path.join(session.temp, "fonts.conf")
        with open(config, "w") as f:
            f.write(ONLY_DEJAVU.format(cache=os.path.join(session.temp, "font-cache")))
        session.env["FONTCONFIG_FILE"] = config
        listed = subprocess.run(["fc-list", ":", "family"], env=session.env, capture_output=True, text=True).stdout
        check(listed.strip() and all("DejaVu" in line for line in listed.splitlines()),
              f"the private fontconfig lists {listed!r}")
        dialog = subprocess.run([session.program, "/c"], env=session.env, stdin=subprocess.DEVNULL,
                                capture_output=True, text=True, timeout=20)
        check(dialog.returncode == 3, f"the dialog with DejaVu only ended with {dialog.returncode}")
        check(dialog.stderr == "nupika: no fonts: no installed font has the settings dialog's Japanese glyphs "
              "(Debian: fonts-ipafont-gothic)\n", f"the dialog with DejaVu only said {dialog.stderr!r}")




STAND_IN_AUTH = """#!/bin/sh
# Stands in for a password prompt: asked for, it waits until the test lets
# it say the password was right.
touch {asked}
while [ ! -e {unlock} ]; do sleep 0.1; done
exit 0
"""


@case("linux")
def xsecurelock_runs_it_as_its_saver(args):
    """The manual page's XSecureLock line, with the installed program's path:
    the pet walks on the locked screen and behind the prompt; once unlocked,
    the program is gone, nothing covers the screen, the pointer shows and the
    input is free."""
    with Session(args) as session:
        home, program, as_nobody = install_as_the_pages_say(session, settings(1, 5))
        line = manual_example("xsecurelock").strip()
        check(PACKAGE_PROGRAM in line, f"the manual page's XSecureLock line names no program: {line!r}")
        asked, unlock = os.path.join(home, "asked"), os.path.join(home, "unlock")
        auth = os.path.join(home, "auth_stand_in")
        with open(auth, "w") as f:
            f.write(STAND_IN_AUTH.format(asked=asked, unlock=unlock))
        os.chmod(auth, 0o755)
        os.chown(auth, NOBODY, NOBODY)
        log_path = os.path.join(session.temp, "xsecurelock.log")
        with open(log_path, "w") as log:
            locker = subprocess.Popen([*as_nobody, f"XSECURELOCK_AUTH={auth}", "sh", "-c",
                                       line.replace(PACKAGE_PROGRAM, program)], stdin=subprocess.DEVNULL,
                                      stdout=log, stderr=subprocess.STDOUT, start_new_session=True)
        session.procs.append(locker)
        try:
            places = track(args, session)
            walking = []

            def pet_walks(name):
                walking.append(walking_pet(args, session, session.screenshot(name), places))
                return walking[-1] is not None

            check(wait_for(lambda: pet_walks("locked"), 15, interval=0.2), "no walking pet on the locked screen")
            check(running_copies(program), "the locker does not run the installed program")
            session.xdotool("key", "a")
            check(wait_for(lambda: os.path.exists(asked), 10), "a key did not bring the locker's prompt")
            first = walking[-1]
            check(wait_for(lambda: pet_walks("prompt") and walking[-1] > first, 5, interval=0.2),
                  "the pet does not walk on behind the prompt")
            open(unlock, "w").close()
            check(session.ends_within(locker, 10), "the locker did not end once the password was right")
            check(locker.returncode == 0, f"the locker ended with {locker.returncode}")
            check(wait_for(lambda: not running_copies(program), 5), "the program still runs after unlocking")
            check(not session.full_screen_window(), "a window still covers the screen after unlocking")
            check_released(session, "unlocking")
            check(lit_box(session.screenshot("unlocked")) is None, "pixels of the pet stay after unlocking")
        finally:
            os.makedirs(args.artifacts, exist_ok=True)
            shutil.copy(log_path, args.artifacts)


# -- Wayland: the idle daemon and the compositor's own user ------------------

def swayidle_ways():
    """The manual page's swayidle line, and the form without -w the Wayland
    page allows (the saver then in the foreground), as argument lists."""
    words = shlex.split(manual_example("swayidle"))
    check(words[:2] == ["swayidle", "-w"] and "nupika /s &" in words, f"the manual page's swayidle line is {words}")
    plain = [word.replace("nupika /s &", "nupika /s") for word in words if word != "-w"]
    return {"as the manual page has it": words, "without -w": plain}


def in_seconds(words, marker):
    """A swayidle line with its timeouts 1, 3, 5 ... s and every command but
    the saver's the touch of `marker`."""
    out, timeouts = [], 0
    for index, word in enumerate(words):
        if index >= 1 and words[index - 1] == "timeout":
            word, timeouts = str(1 + 2 * timeouts), timeouts + 1
        elif index >= 2 and words[index - 2] == "timeout" and "nupika" not in word:
            word = f"touch '{marker}'"
        out.append(word)
    return out


@case("wayland")
def swayidle_runs_later_timeouts_while_it_shows(args):
    """swayidle starts the saver on idle without waiting for it, by the
    manual page's line and by the form without -w: a later timeout (a marker
    in place of its lock) fires while the saver still shows; a key ends the
    saver. The line's timeouts are cut to seconds, its saver runs as
    written, by `nupika` on the PATH."""
    from wayland_harness import Sway
    for way, words in swayidle_ways().items():
        with Sway(args) as sway:
            sway.move(0, 0)
            marker = os.path.join(sway.run_dir, "later-timeout")
            path = f"{os.path.dirname(sway.program)}:{sway.env['PATH']}"
            idle = sway.start(command=in_seconds(words, marker), extra_env={"PATH": path})
            check(wait_for(sway.covered, 6, interval=0.2), f"swayidle {way} did not start the saver")
            check(wait_for(lambda: os.path.exists(marker), 10, interval=0.2),
                  f"swayidle {way}: the later timeout did not fire while the saver showed")
            check(sway.covered(), f"swayidle {way}: the saver did not show when the later timeout fired")
            sway.key("a")
            check(wait_for(lambda: not sway.covered(), 5, interval=0.2), f"swayidle {way}: a key did not end the saver")
            check(idle.poll() is None, f"swayidle {way} ended")


@case("wayland")
def wayland_no_fonts(args):
    """The Wayland saver with the clock on and no font at all: it covers the
    output, the pet walks, a key ends it with 0."""
    from wayland_harness import Sway
    with Sway(args) as sway:
        config = os.path.join(sway.temp, "fonts.conf")
        with open(config, "w") as f:
            f.write(NO_FONTS.format(cache=os.path.join(sway.run_dir, "font-cache")))
        sway.write_settings(settings(1, 3))
        sway.move(0, 0)
        proc = sway.start("/s", extra_env={"FONTCONFIG_FILE": config})
        sway.wait_ready(proc)
        boxes = []

        def walks():
            boxes.append(lit_box(sway.screenshot("no-fonts")))
            return len(boxes) > 1 and None not in boxes[-2:] and boxes[-1] != boxes[-2]

        check(wait_for(walks, 5, interval=0.3), f"no walking pet without fonts: {boxes}")
        box = boxes[-1]
        check(box[2] - box[0] <= 100 and box[3] - box[1] <= 100, f"lit pixels span {box}, more than the pet")
        sway.key("a")
        check(sway.ends_within(proc, 5), "a key did not end the saver without fonts")
        check(proc.returncode == 0, f"the saver without fonts ended with {proc.returncode}")

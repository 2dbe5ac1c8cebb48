"""The Windows program where Windows' own limits and Wine's differ from a
plain run: a folder whose path is longer than the classic limit."""

import os
import shutil

from clock_cases import DARK_YELLOW, clock_rect, first_colour_shot, pixels_of
from dialog_cases import box_state, ends, start_dialog
from harness import Session, check, wait_for
from registry import case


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

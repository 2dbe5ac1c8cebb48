"""The pet on the real saver: drawn where the walker puts it, with the
frame's exact pixels, moving, and owning the clicks that land on it."""

import os
import subprocess
import time

from PIL import Image

import geometry
from harness import check
from saver_cases import PLACES, started_saver
from registry import case


def lit_box(shot):
    """Bounding box (left, top, right, bottom) of the pixels that are not black."""
    return shot.point(lambda v: 255 if v else 0).convert("L").getbbox()


def track(args, session, ticks=400, size=None):
    """The walker's places on the session's screen, or on a stage of `size`."""
    width, height = size or (session.x.width, session.x.height)
    out = subprocess.run([args.track, str(width), str(height), str(ticks)],
                         capture_output=True, text=True, check=True).stdout
    return [tuple(map(int, line.split())) for line in out.splitlines()]


def frame(args, index):
    return Image.open(os.path.join(args.frames, geometry.frames()[index] + ".bmp")).convert("RGB")


def matching_tick(args, session, shot, size=None):
    """The tick whose place and frame the screenshot shows exactly, or None."""
    for tick, x, y, index in track(args, session, size=size):
        if index < 0:
            continue
        picture = frame(args, index)
        region = shot.crop((x, y, x + picture.width, y + picture.height))
        if list(region.getdata()) == list(picture.getdata()):
            return tick
    return None


@case("linux", "wine")
def pet_where_the_walker_puts_it(args):
    with started_saver(args) as (session, proc):
        time.sleep(1.0)
        check_walking(args, session, proc)


@case("linux")
def pet_after_a_window_above_went(args):
    """A small window shown above the saver and gone again (a notification,
    say): the saver redraws what it uncovered, and the pet then walks on
    anywhere on the screen, not only within what was uncovered."""
    from hosted_cases import host_window
    with started_saver(args) as (session, proc):
        time.sleep(0.5)
        _, above = host_window(session, 0, 0, 60, 60)
        time.sleep(0.3)
        above.kill()
        above.wait()
        time.sleep(0.5)
        check_walking(args, session, proc)


def check_walking(args, session, proc):
    """The pet where the walker puts it at some tick, and at a later tick
    0.7 s on."""
    first = session.screenshot("pet-1")
    box = lit_box(first)
    check(box is not None, "no pet on the screen")
    check(box[2] - box[0] <= 100 and box[3] - box[1] <= 100, f"the lit pixels span {box}, more than one frame")
    tick = matching_tick(args, session, first)
    check(tick is not None, f"the pixels at {box} are no frame at any place the walker reaches")
    time.sleep(0.7)
    second = session.screenshot("pet-2")
    later = matching_tick(args, session, second)
    check(later is not None and later > tick, f"the pet did not move on (ticks {tick}, then {later})")
    check(lit_box(second) != box, "the pet stands where it stood")
    check(proc.poll() is None, "the saver ended by itself")


@case("linux", "wine")
def click_on_pet(args):
    with started_saver(args) as (session, proc):
        time.sleep(0.8)
        box = lit_box(session.screenshot("before-click"))
        check(box is not None, "no pet on the screen")
        centre = ((box[0] + box[2]) // 2, (box[1] + box[3]) // 2)
        session.xdotool("mousemove", *centre, "click", "1")
        time.sleep(0.5)
        check(proc.poll() is None, f"a click on the pet at {centre} ended the saver")
        session.xdotool("mousemove", *PLACES[0], "click", "1")
        check(session.ends_within(proc, 5), "a click beside the pet did not end the saver")

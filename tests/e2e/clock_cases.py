"""The clock on the real saver, set up from a pelvo.ini beside the program:
its place, its colours and its scrolling."""

import time

from harness import check, wait_for
from saver_cases import started_saver
from registry import case

DARK_YELLOW = (128, 128, 0)    # palette entry 6, the first colour
LIGHT_GREY = (192, 192, 192)  # entry 7, about three seconds later


def settings(*chosen):
    lines = ["[time]"] + [f"Val{n}={1 if n in chosen else 0}" for n in range(1, 10)]
    return "\n".join(lines) + "\n"


def clock_rect(session, left, top):
    """The clock's 2655 x 735 twip element in pixels, from its place in twips."""
    x, y = left / 15, top / 15
    return (int(x), int(y), int(x + 2655 / 15 + 1), int(y + 735 / 15 + 1))


def pixels_of(shot, colour, box=None):
    region = shot.crop(box) if box else shot
    ox, oy = (box[0], box[1]) if box else (0, 0)
    w = region.width
    return [(ox + i % w, oy + i // w) for i, p in enumerate(region.getdata()) if p == colour]


def first_colour_shot(screenshot, name):
    """A shot with the clock in its first colour, dark yellow; on a busy
    machine the first text (fontconfig starting) may come late."""
    shots = []
    check(wait_for(lambda: shots.append(screenshot(name)) or len(pixels_of(shots[-1], DARK_YELLOW)) > 30, 10, 0.2),
          "no dark yellow text")
    return shots[-1]


def fixed_upper_right_place(shot, width):
    """Where the fixed upper-right clock's dark yellow text may be on a
    `width`-pixel stage: its box, or for a time wider than the box, moved
    left just enough to end on the screen, the stage's right end."""
    box = clock_rect(None, width * 15 - 2650, 20)
    lit = pixels_of(shot, DARK_YELLOW)
    check(len(lit) > 30, "no dark yellow text")
    left = min(x for x, _ in lit)
    if max(x for x, _ in lit) - left + 1 > box[2] - box[0]:
        box = (width - (box[2] - box[0]) * 3, box[1], width - 1, box[3])
    return box, lit


def check_fixed_upper_right(screenshot, width):
    """The fixed clock in the upper right of a `width`-pixel stage, shot by
    `screenshot(name)`: dark yellow text in its place alone (a time wider
    than the box moved left just enough to end on the screen), light grey
    three seconds on."""
    time.sleep(1.0)
    box, lit = fixed_upper_right_place(first_colour_shot(screenshot, "dark-yellow"), width)
    outside = [p for p in lit if not (box[0] <= p[0] < box[2] and box[1] <= p[1] < box[3])]
    check(not outside, f"clock pixels outside its place {box}, e.g. {outside[:3]}")
    time.sleep(3.0)
    shot = screenshot("light-grey")
    check(len(pixels_of(shot, LIGHT_GREY, box)) > 30, f"no light grey text in {box} three seconds on")


@case("linux", "wine", name="clock_fixed_upper_right")
def fixed_upper_right(args):
    """At W - 2650, 20; a time wider than the box (a 12-hour format) moved
    left just enough to end on the screen."""
    with started_saver(args, settings=settings(1, 6)) as (session, proc):
        check_fixed_upper_right(session.screenshot, session.x.width)


def check_scrolling_middle_row(screenshot, width, height):
    """The clock scrolling along the middle row of a `width` x `height` stage
    at its pace, drawn whole with no trail, from the row's middle."""
    W, H = width * 15, height * 15
    top = H / 2 - 1000
    band = (0, int(top / 15), width, int((top + 735) / 15) + 1)

    def left_edge(name):
        before = time.monotonic()
        shot = screenshot(name)
        at = (before + time.monotonic()) / 2
        xs = [x for x, _ in pixels_of(shot, DARK_YELLOW, band)]
        check(xs, f"no dark yellow text in the middle row {band}")
        # Each step blackens where the text was: no trail behind it. The
        # text is as wide as the time format makes it ("4:30:12 PM" under
        # Wine is wider than the box) and drawn whole.
        check(max(xs) - min(xs) <= 2655 / 15 * 1.5, f"{name}: text from x {min(xs)} to {max(xs)}, a trail behind it")
        return min(xs), at, max(xs) - min(xs)

    time.sleep(0.3)
    x1, t1, width1 = left_edge("scroll-1")
    time.sleep(1.0)
    x2, t2, width2 = left_edge("scroll-2")
    check(abs(width1 - width2) <= 10, f"the text was {width1} px wide, then {width2}: a trail or a cut")
    moved = (x1 - x2) * 15  # twips to the left
    expected = (t2 - t1) / 0.060 * 10
    check(0.6 * expected <= moved <= 1.4 * expected,
          f"moved {moved:.0f} twips left in {t2 - t1:.2f} s; about {expected:.0f} expected")
    check(abs(x1 * 15 - (W / 2 - 1300)) < 600, f"the text started at x {x1}, not mid-row")


@case("linux", "wine")
def clock_over_pet(args):
    """The pet walks under the fixed upper-right clock (about a second in)
    and away again: wherever they met and parted, nothing of either stays
    behind. Outside the clock's place the lit pixels are one frame's worth
    at every moment."""
    with started_saver(args, settings=settings(1, 6)) as (session, proc):
        width = session.x.width
        box, _ = fixed_upper_right_place(first_colour_shot(session.screenshot, "clock"), width)
        deadline = time.monotonic() + 7.0
        while time.monotonic() < deadline:
            shot = session.screenshot("crossing")
            # Blacked out where the clock may be (its italic letters' softened
            # edges reach a pixel or two past its box), the rest must be the
            # pet alone.
            shot.paste((0, 0, 0), (box[0] - 4, 0, width, box[3] + 4))
            lit = shot.point(lambda v: 255 if v else 0).convert("L").getbbox()
            check(lit is None or (lit[2] - lit[0] <= 100 and lit[3] - lit[1] <= 100),
                  f"lit pixels outside the clock's place {box} span {lit}, more than one frame")
            time.sleep(0.2)
        check(proc.poll() is None, "the saver ended by itself")


@case("linux", "wine", name="clock_scrolling_middle_row")
def scrolling_middle_row(args):
    with started_saver(args, settings=settings(1, 3)) as (session, proc):
        check_scrolling_middle_row(session.screenshot, session.x.width, session.x.height)


@case("linux", "wine")
def clock_off(args):
    with started_saver(args, settings=settings(3)) as (session, proc):
        time.sleep(1.0)
        shot = session.screenshot("no-clock")
        box = shot.point(lambda v: 255 if v else 0).convert("L").getbbox()
        # Only the pet is lit: one frame's worth of pixels at the most.
        check(box is None or (box[2] - box[0] <= 100 and box[3] - box[1] <= 100),
              f"lit pixels beyond the pet: {box}")
        check(proc.poll() is None, "the saver ended by itself")

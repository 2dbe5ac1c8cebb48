"""The saver window end to end: black full screen without a pointer, and the
ways out: a key, a click, the third move of the mouse."""

import subprocess
import time

from harness import Session, check, wait_for

# Places away from the pet (which starts near the top right) and from the
# clock's design place, so the moves and clicks land on the bare window.
PLACES = [(300, 600), (360, 620), (420, 640)]


def started_saver(args, settings=None, pointer_at=(0, 0), size=(1024, 768)):
    session = Session(args, *size)
    try:
        if settings is not None:
            session.write_settings(settings)
        # The pointer starts at the origin, where a first report is no move.
        session.xdotool("mousemove", *pointer_at)
        proc = session.start("/s")
        session.wait_ready(proc)
    except BaseException:
        session.close()
        raise
    return session, proc


def black_full_screen(args):
    session, proc = started_saver(args)
    try:
        shot = session.screenshot("saver")
        # Apart from the pet, every pixel is the window's black.
        lit = [xy for xy in ((x, y) for x in range(0, shot.width, 4) for y in range(0, shot.height, 4))
               if shot.getpixel(xy) != (0, 0, 0)]
        if lit:
            xs = [x for x, _ in lit]
            ys = [y for _, y in lit]
            check(max(xs) - min(xs) < 104 and max(ys) - min(ys) < 104,
                  f"non-black pixels outside one pet-sized area: x {min(xs)}..{max(xs)}, y {min(ys)}..{max(ys)}")
        check(proc.poll() is None, "the saver ended by itself")
    finally:
        session.close()


def key_ends(args):
    session, proc = started_saver(args)
    try:
        session.xdotool("key", "a")
        check(session.ends_within(proc, 5), "a key did not end the saver")
        check(wait_for(lambda: not session.cursor_hidden(), 5), "the pointer did not come back")
    finally:
        session.close()


def moves(args):
    session, proc = started_saver(args)
    try:
        first, second, third = PLACES
        session.xdotool("mousemove", *first)
        for _ in range(4):  # the same place again and again is no move
            session.xdotool("mousemove", *first)
        # Apart in time too: moves in quick succession may reach the saver as one.
        time.sleep(0.2)
        session.xdotool("mousemove", *second)
        time.sleep(0.5)
        check(proc.poll() is None, "two changes of position ended the saver")
        session.xdotool("mousemove", *third)
        check(session.ends_within(proc, 5), "the third change of position did not end the saver")
        check(wait_for(lambda: not session.cursor_hidden(), 5), "the pointer did not come back")
    finally:
        session.close()


def click_ends(args):
    session, proc = started_saver(args, pointer_at=PLACES[0])
    try:
        session.xdotool("click", "1")
        check(session.ends_within(proc, 5), "a click did not end the saver")
        check(wait_for(lambda: not session.cursor_hidden(), 5), "the pointer did not come back")
    finally:
        session.close()


def unknown_switch(args):
    session = Session(args)
    # Long texts only natively: a Windows command line holds at most 32767 characters.
    long_text = ["/s" + "x" * (100 * 1024)] if args.backend == "linux" else ["/s" + "x" * 30000]
    try:
        for switch in [["/x"], ["/s1"], ["/p", "123"], ["/s", "/s"], ["/sヌピカ"], ["/s\t"], long_text]:
            proc = session.start(*switch)
            showed = False
            while proc.poll() is None and time.monotonic() - proc.started < 30:
                showed = showed or session.full_screen_window()
                time.sleep(0.02)
            elapsed = time.monotonic() - proc.started
            name = " ".join(switch)[:20]
            check(not showed, f"{name!r} showed a window")
            # Under Wine the process start itself takes most of the budget.
            limit = 1.0 if args.backend == "linux" else 5.0
            check(elapsed < limit, f"{name!r}: the process took {elapsed:.1f} s to end")
    finally:
        session.close()


def second_instance(args):
    session, first = started_saver(args)
    try:
        second = session.start("/s")
        limit = 1.0 if args.backend == "linux" else 5.0
        check(session.ends_within(second, limit), f"a second start did not end within {limit} s")
        time.sleep(0.3)
        check(first.poll() is None and session.saver_ready(first), "the first saver did not keep running")
    finally:
        session.close()


def keys_stay_with_the_saver(args):
    """A window under the saver that keeps asking for the keyboard focus
    gets no key while the saver runs, and gets keys again once it ends."""
    session = Session(args)
    try:
        keys = subprocess.Popen([args.probe, "keywindow"], env=session.env, stdout=subprocess.PIPE,
                                text=True, start_new_session=True)
        session.procs.append(keys)
        check(keys.stdout.readline().strip() == "ready", "the key window did not come up")
        session.xdotool("mousemove", 0, 0)
        proc = session.start("/s")
        session.wait_ready(proc)
        time.sleep(0.3)  # the window under it has asked for the focus a few times since
        session.xdotool("key", "a")
        check(session.ends_within(proc, 5), "a key did not end the saver")
        session.xdotool("mousemove", 100, 100, "key", "b")
        time.sleep(0.5)
        keys.kill()
        received = keys.stdout.read().split("\n")
        check(len([k for k in received if k.startswith("key")]) == 1,
              f"the window under the saver got {received} (one key, the one after the saver, expected)")
    finally:
        session.close()


def four_k(args):
    """On a 3840 x 2160 screen positions pass 32767 twips; the saver still
    covers the screen and counts moves out there like anywhere else."""
    session, proc = started_saver(args, size=(3840, 2160))
    try:
        far = [(3000, 2000), (3300, 2050), (3600, 2100)]
        session.xdotool("mousemove", *far[0])
        time.sleep(0.2)
        session.xdotool("mousemove", *far[1])
        time.sleep(0.5)
        check(proc.poll() is None, "two changes of position ended the saver")
        session.xdotool("mousemove", *far[2])
        check(session.ends_within(proc, 5), "the third change of position did not end the saver")
    finally:
        session.close()


CASES = {
    "black_full_screen": black_full_screen,
    "key_ends": key_ends,
    "moves": moves,
    "click_ends": click_ends,
    "unknown_switch": unknown_switch,
    "second_instance": second_instance,
    "four_k": four_k,
}

# Only the native backend grabs the keyboard; under Wine, as on Windows, the
# saver is the foreground window instead.
LINUX_ONLY = {"keys_stay_with_the_saver": keys_stay_with_the_saver}

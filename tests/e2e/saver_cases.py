"""The saver window end to end: black full screen without a pointer, and the
ways out: a key, a click, the third move of the mouse."""

import contextlib
import subprocess
import time

from harness import Session, check, wait_for
from registry import case

# Places away from the pet (which starts near the top right) and from the
# clock's design place, so the moves and clicks land on the bare window.
PLACES = [(300, 600), (360, 620), (420, 640)]


@contextlib.contextmanager
def started_saver(args, settings=None, pointer_at=(0, 0), size=(1024, 768)):
    """A session whose saver covers the screen with the pointer hidden."""
    with Session(args, *size) as session:
        if settings is not None:
            session.write_settings(settings)
        yield session, session.start_saver(pointer_at)


def check_ended(session, proc, cause):
    check(session.ends_within(proc, 5), f"{cause} did not end the saver")
    check(wait_for(lambda: not session.cursor_hidden(), 5), "the pointer did not come back")


@case("linux", "wine")
def black_full_screen(args):
    with started_saver(args) as (session, proc):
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


@case("linux", "wine")
def key_ends(args):
    with started_saver(args) as (session, proc):
        session.xdotool("key", "a")
        check_ended(session, proc, "a key")


@case("linux", "wine")
def moves(args):
    with started_saver(args) as (session, proc):
        first, second, third = PLACES
        session.xdotool("mousemove", *first)
        for _ in range(4):  # the same place again and again is no move
            session.xdotool("mousemove", *first)
        # Apart in time too: moves in quick succession may reach the saver as
        # one, and Wine on a busy machine merges moves a fifth of a second apart.
        time.sleep(0.6)
        session.xdotool("mousemove", *second)
        time.sleep(0.5)
        check(proc.poll() is None, "two changes of position ended the saver")
        session.xdotool("mousemove", *third)
        check_ended(session, proc, "the third change of position")


@case("linux", "wine")
def click_ends(args):
    with started_saver(args, pointer_at=PLACES[0]) as (session, proc):
        session.xdotool("click", "1")
        check_ended(session, proc, "a click")


@case("linux", "wine")
def unknown_switch(args):
    # Long texts only natively: a Windows command line holds at most 32767 characters.
    long_text = ["/s" + "x" * (100 * 1024)] if args.backend == "linux" else ["/s" + "x" * 30000]
    with Session(args) as session:
        for switch in [["/x"], ["/s1"], ["/p", "123"], ["/s", "/s"], ["/sヌピカ"], ["/s\t"], long_text]:
            session.check_ends_unseen(session.start(*switch), " ".join(switch)[:20])


@case("linux", "wine")
def second_instance(args):
    with started_saver(args) as (session, first):
        second = session.start("/s")
        check(session.ends_within(second, session.at_once()),
              f"a second start did not end within {session.at_once()} s")
        time.sleep(0.3)
        check(first.poll() is None and session.saver_ready(first), "the first saver did not keep running")


# Only the native backend grabs the keyboard; under Wine, as on Windows, the
# saver is the foreground window instead.
@case("linux")
def keys_stay_with_the_saver(args):
    """A window under the saver that keeps asking for the keyboard focus
    gets no key while the saver runs, and gets keys again once it ends."""
    with Session(args) as session:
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


@case("linux", "wine")
def four_k(args):
    """On a 3840 x 2160 screen positions pass 32767 twips; the saver still
    covers the screen and counts moves out there like anywhere else."""
    with started_saver(args, size=(3840, 2160)) as (session, proc):
        far = [(3000, 2000), (3300, 2050), (3600, 2100)]
        session.xdotool("mousemove", *far[0])
        time.sleep(0.2)
        session.xdotool("mousemove", *far[1])
        time.sleep(0.5)
        check(proc.poll() is None, "two changes of position ended the saver")
        session.xdotool("mousemove", *far[2])
        check(session.ends_within(proc, 5), "the third change of position did not end the saver")

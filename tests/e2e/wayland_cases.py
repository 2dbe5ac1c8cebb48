"""The saver on a Wayland compositor, end to end: headless sway, the real
program, its outputs shot with grim."""

import contextlib
import glob
import os
import time

from PIL import Image

from harness import check, private_mounts, wait_for
from clock_cases import check_fixed_upper_right, check_scrolling_middle_row, clock_rect, settings
from desktop_cases import JAPANESE_LOCALES, check_clock_in_locale, japanese_locale
from dialog_cases import PINK, Dialog, client_size, distinct_glyphs, order, read_settings, settings_text
from screens_cases import walker_tick
import geometry
from saver_cases import PLACES
from session_cases import clock_pixels
from system_install_cases import check_follows_the_zone, zone_files
from pet_cases import lit_box
from registry import case
from wayland_harness import BACKGROUND, Sway, as_nobody

import subprocess


@contextlib.contextmanager
def saver(args, settings_text=None, config="", size=(1024, 768), before=None, pointer_at=(0, 0)):
    """Sway with the saver covering its output; the pointer rests at `pointer_at`."""
    with Sway(args, *size, config=config) as sway:
        if settings_text is not None:
            sway.write_settings(settings_text)
        if before:
            before(sway)
        # At the origin a first report is no move, as on X11.
        sway.move(*pointer_at)
        proc = sway.start("/s")
        sway.wait_ready(proc)
        yield sway, proc


def matching_tick(args, shot, dpi=96, folder=""):
    """The tick whose place and frame the whole shot (one output) shows exactly, or None."""
    return walker_tick(args, shot, (0, 0, shot.width, shot.height), dpi, folder)


def only_pet(shot, size=100):
    box = lit_box(shot)
    check(box is not None, "no pet on the output")
    check(box[2] - box[0] <= size and box[3] - box[1] <= size, f"lit pixels span {box}, more than one frame")
    return box


def check_black_but_pet(shot, size=100):
    colours = dict((c, n) for n, c in shot.getcolors(shot.width * shot.height))
    check(BACKGROUND not in colours, "the compositor's background shows")
    return only_pet(shot, size)


# ----------------------------------------------------------------------------- cases

@case("wayland")
def pet_where_the_walker_puts_it(args):
    with saver(args) as (sway, proc):
        time.sleep(1.0)
        first = sway.screenshot("pet-1")
        box = check_black_but_pet(first)
        tick = matching_tick(args, first)
        check(tick is not None, f"the pixels at {box} are no frame at any place the walker reaches")
        time.sleep(0.7)
        second = sway.screenshot("pet-2")
        later = matching_tick(args, second)
        check(later is not None and later > tick, f"the pet did not move on (ticks {tick}, then {later})")
        check(proc.poll() is None, "the saver ended by itself")
        # The pointer is hidden: where it stands, the output stays black.
        sway.move(300, 600)
        hidden_pointer_at(sway, "pointer", (300, 600))


@case("wayland")
def overlay_surface(args):
    # The saver asked sway's own layer shell for an overlay surface and sway
    # configured it over the whole output: the protocol text here agrees
    # with sway's. Sway offers Xwayland and DISPLAY names it, as on a
    # Wayland desktop: the saver still takes Wayland, not X11.
    with Sway(args, xwayland=True) as sway:
        sway.use_xwayland()
        sway.move(0, 0)
        log = os.path.join(sway.run_dir, "client.log")
        proc = sway.start(command=["sh", "-c", f'exec "$0" /s 2>"{log}"', sway.program],
                          extra_env={"WAYLAND_DEBUG": "client"})
        sway.wait_ready(proc)
        with open(log, errors="replace") as f:
            text = f.read()
        check("get_layer_surface(" in text and ", 3, \"nupika\")" in text, "no overlay layer surface asked for")
        check("zwlr_layer_surface_v1@" in text and ".configure(" in text and f", {sway.width}, {sway.height})" in text,
              "sway did not configure the layer surface to the output's size")
        check("error" not in text.lower(), "a protocol error")
        check(not [v for v in sway.views() if v["shell"] == "xwayland"], "an X11 window shows beside the saver")
        sway.key("x")
        check(sway.ends_within(proc, 5), "a key did not end the saver")


@case("wayland")
def key_ends(args):
    with saver(args) as (sway, proc):
        sway.key("a")
        check(sway.ends_within(proc, 5), "a key did not end the saver")


@case("wayland")
def click_ends(args):
    with saver(args) as (sway, proc):
        sway.move(*PLACES[0])
        time.sleep(0.3)
        check(proc.poll() is None, "a single move ended the saver")
        sway.pointer("click")
        check(sway.ends_within(proc, 5), "a click did not end the saver")


def check_only_the_last_move_ends(sway, proc, places, last):
    """Moves the pointer through `places`: the saver runs on until the last."""
    for place in places[:-1]:
        sway.move(*place)
        time.sleep(0.3)
        check(proc.poll() is None, f"the move to {place} ended the saver")
    sway.move(*places[-1])
    check(sway.ends_within(proc, 5), f"the {last} did not end the saver")


@case("wayland")
def moves(args):
    # From the origin, where a first report is no move; the same place again
    # and again is no move either.
    first, second, third = PLACES
    with saver(args) as (sway, proc):
        check_only_the_last_move_ends(sway, proc, [first] * 4 + [second, third], "third change of position")


@case("wayland")
def moves_from_a_resting_place(args):
    # The pointer rests away from the origin as the saver shows: the place
    # it is first seen at counts, and the user's second move ends it, as on X11.
    first, second, third = PLACES
    with saver(args, pointer_at=first) as (sway, proc):
        check_only_the_last_move_ends(sway, proc, [second, third], "second move")


@case("wayland")
def four_k(args):
    # Past 32767 twips on a 3840 x 2160 output, moves count like anywhere else.
    with saver(args, size=(3840, 2160)) as (sway, proc):
        check_only_the_last_move_ends(sway, proc, [(3000, 2000), (3300, 2050), (3600, 2100)],
                                      "third change of position")


@case("wayland")
def clock_fixed_upper_right(args):
    with saver(args, settings(1, 6)) as (sway, proc):
        check_fixed_upper_right(sway.screenshot, sway.width)


@case("wayland")
def clock_scrolling_middle_row(args):
    with saver(args, settings(1, 3)) as (sway, proc):
        check_scrolling_middle_row(sway.screenshot, sway.width, sway.height)


@case("wayland")
def standing_clock_follows_output_mode(args):
    # The stage output goes from 1024 x 768 to 1600 x 900 under a
    # lower-right clock: it stands in the new corner, nothing at the old one.
    with saver(args, settings(1, 9)) as (sway, proc):
        old = clock_rect(None, 12710, 10520)
        check(wait_for(lambda: clock_pixels(sway.screenshot("before"), old) > 30, 10, 0.2), f"no clock at {old}")
        check(sway.swaymsg("output", "HEADLESS-1", "mode", "1600x900").returncode == 0, "sway kept the mode")
        x0, y0, x1, y1 = clock_rect(None, 21350, 12500)
        new = (x0 - 5, y0 - 5, 1600, 900)
        shots = []
        check(wait_for(lambda: shots.append(sway.screenshot("after")) or clock_pixels(shots[-1], new) > 30, 5, 0.2),
              f"no clock at {new} on the 1600 x 900 output")
        check(clock_pixels(shots[-1], old) == 0, f"clock pixels left at the old place {old}")


@case("wayland")
def two_outputs(args):
    def second_output(sway):
        check(sway.swaymsg("create_output").returncode == 0, "sway made no second output")
        # Side by side, the first on the left: sway would otherwise move it.
        for name, x in (("HEADLESS-1", 0), ("HEADLESS-2", sway.width)):
            check(sway.swaymsg("output", name, "mode", f"{sway.width}x{sway.height}", "pos", str(x), "0")
                  .returncode == 0, f"{name} was not placed")

    with saver(args, before=second_output) as (sway, proc):
        check(wait_for(lambda: sway.covered("HEADLESS-2"), 5), "the second output is not covered")
        time.sleep(1.0)
        one, two = sway.screenshot("first", "HEADLESS-1"), sway.screenshot("second", "HEADLESS-2")
        lit = [(name, lit_box(shot)) for name, shot in (("first", one), ("second", two)) if lit_box(shot)]
        check(len(lit) == 1, f"the pet is not on exactly one output: {lit}")
        check(matching_tick(args, one if lit[0][0] == "first" else two) is not None, "the pixels lit are no frame")
        # Moves count on either output, in the desktop's coordinates: the
        # first lands where the pet stands on its own output, but on the
        # other one, which is no move over the pet.
        extent = (2 * sway.width, sway.height)
        box = lit[0][1]
        other = sway.width if lit[0][0] == "first" else 0
        sway.move(other + (box[0] + box[2]) // 2, (box[1] + box[3]) // 2, extent)
        time.sleep(0.2)
        sway.move(sway.width + 300, 500, extent)
        time.sleep(0.5)
        check(proc.poll() is None, "two changes of position ended the saver")
        sway.move(sway.width + 400, 520, extent)
        check(sway.ends_within(proc, 5), "the third change of position, on the second output, did not end it")


def hidden_pointer_at(sway, name, place, output=None):
    """No pointer drawn where it stands (the output is black there)."""
    x, y = place
    around = sway.screenshot(name, output, cursor=True).crop((x - 10, y - 10, x + 40, y + 50))
    check(lit_box(around) is None, f"the pointer shows at {place}: {lit_box(around)}")


@case("wayland")
def output_added(args):
    with saver(args) as (sway, proc):
        # The pointer over the stage: sway puts its own pointer image back
        # as it loads one for the new output.
        sway.move(*PLACES[0])
        time.sleep(0.3)
        check(sway.swaymsg("create_output").returncode == 0, "sway made no second output")
        check(wait_for(lambda: sway.covered("HEADLESS-2"), 5), "the output added while it runs did not go black")
        shot = sway.screenshot("added", "HEADLESS-2")
        check(lit_box(shot) is None, f"lit pixels on the added output: {lit_box(shot)}")
        time.sleep(0.5)
        hidden_pointer_at(sway, "stage-pointer", PLACES[0], "HEADLESS-1")
        check(lit_box(sway.screenshot("stage", "HEADLESS-1")) is not None, "the pet left the first output")
        check(proc.poll() is None, "the saver ended")


@case("wayland")
def scale_two(args):
    def scaled(sway):
        check(sway.swaymsg("output", "HEADLESS-1", "scale", "2").returncode == 0, "sway did not scale the output")

    with saver(args, before=scaled) as (sway, proc):
        time.sleep(1.0)
        shot = sway.screenshot("scale-2")
        check(shot.size == (sway.width, sway.height), f"the shot is {shot.size}")
        box = check_black_but_pet(shot, 200)
        check(box[2] - box[0] > 100, f"the pet spans {box}: not the 2x frames")
        tick = matching_tick(args, shot, dpi=192, folder="2x")
        check(tick is not None, f"the pixels at {box} are no 2x frame at any place the walker reaches")


@case("wayland")
def second_instance(args):
    # One saver per Wayland desktop: a second ends at once, the first plays on.
    with saver(args) as (sway, proc):
        second = sway.start("/s")
        check(sway.ends_within(second, 3), "a second saver on the same desktop did not end at once")
        check(proc.poll() is None, "the first saver ended")
        check(glob.glob(os.path.join(sway.run_dir, "nupika-wayland-*.lock")), "no lock keyed by the Wayland display")


@case("wayland")
def compositor_killed(args):
    with saver(args) as (sway, proc):
        sway.kill_sway()
        check(sway.ends_within(proc, 1.5), "the saver outlived its compositor")
        check(proc.returncode == 0, f"the saver ended with {proc.returncode}")


@case("wayland")
def idle_start(args):
    with Sway(args) as sway:
        sway.move(0, 0)
        idle = sway.start(command=["swayidle", "-w", "timeout", "1", f"'{sway.program}' /s"])
        time.sleep(0.3)
        check(not sway.covered(), "the saver started before a second of no input")
        check(wait_for(sway.covered, 6, interval=0.2), "swayidle did not start the saver")
        check(idle.poll() is None, "swayidle ended")
        sway.key("a")
        check(wait_for(lambda: not sway.covered(), 5, interval=0.2), "a key did not end the saver swayidle started")


def weston_screenshot(sway, name):
    """What weston shows, by its own screenshooter (offered with --debug)."""
    for old in glob.glob(os.path.join(sway.run_dir, "wayland-screenshot-*.png")):
        os.unlink(old)
    result = sway.command("sh", "-c", f'cd "{sway.run_dir}" && exec weston-screenshooter')
    check(result.returncode == 0, f"weston-screenshooter failed: {result.stderr.strip()}")
    shots = glob.glob(os.path.join(sway.run_dir, "wayland-screenshot-*.png"))
    check(len(shots) == 1, f"weston-screenshooter wrote {shots}")
    # Its alpha is the surfaces' padding byte, which an output shows nothing of.
    shot = Image.open(shots[0]).convert("RGB")
    os.makedirs(sway.args.artifacts, exist_ok=True)
    shot.save(os.path.join(sway.args.artifacts, f"weston-{name}.png"))
    return shot


@case("wayland")
def fallback_on_weston(args):
    # Weston offers no layer shell: the saver covers its output with a
    # fullscreen toplevel instead. The protocol log shows the toplevel made
    # fullscreen on the output and configured to its size; weston's own
    # screenshot shows the output black but for the pet and the clock.
    # (Weston 10's pixman renderer takes XRGB's padding byte for alpha: its
    # screenshots once came back all black.)
    with Sway(args) as sway:  # for its folders and user; weston is the compositor here
        sway.kill_sway()
        sway.write_settings(settings(1, 8))
        weston = subprocess.Popen(
            as_nobody(["weston", "--backend=headless-backend.so", "--use-pixman", f"--width={sway.width}",
                       f"--height={sway.height}", "--socket=wayland-weston", "--idle-time=0", "--debug"]),
            env=sway.env, stdin=subprocess.DEVNULL, stdout=sway.log, stderr=sway.log, start_new_session=True)
        sway.procs.append(weston)
        socket = os.path.join(sway.run_dir, "wayland-weston")
        check(wait_for(lambda: os.path.exists(socket), 10), "weston did not start")
        time.sleep(0.5)
        sway.env["WAYLAND_DISPLAY"] = "wayland-weston"
        log = os.path.join(sway.run_dir, "client.log")
        proc = sway.start(command=["sh", "-c", f'exec "$0" /s 2>"{log}"', sway.program],
                          extra_env={"WAYLAND_DEBUG": "client"})
        time.sleep(1.5)
        check(proc.poll() is None, "the saver ended by itself")
        with open(log, errors="replace") as f:
            text = f.read()
        check(".set_fullscreen(wl_output@" in text, "no toplevel asked to be fullscreen on its output")
        check(f".configure({sway.width}, {sway.height}," in text, "the toplevel was not configured to the output's size")
        check("error" not in text.lower(), "a protocol error")
        # The lower-left clock, in its first colour, and the pet elsewhere.
        clock = clock_rect(None, 20, sway.height * 15 - 1000)
        clock = (clock[0], clock[1], clock[0] + 400, sway.height)
        shots = []
        check(wait_for(lambda: shots.append(weston_screenshot(sway, "saver")) or clock_pixels(shots[-1], clock) > 30,
                       5, 0.2), f"no clock at {clock} in weston's screenshot")
        shot = shots[-1]
        shot.paste((0, 0, 0), clock)
        only_pet(shot)
        check(matching_tick(args, shot) is not None, "the pixels lit are no frame at any place the walker reaches")
        os.killpg(weston.pid, 9)
        weston.wait()
        check(sway.ends_within(proc, 1.5), "the saver outlived weston")


class XwaylandDialog(Dialog):
    """The dialog as sway shows it, an Xwayland window: found in sway's tree
    by its title, clicked with the virtual pointer."""

    def locate(self):
        views = [v for v in self.session.views() if v["shell"] == "xwayland" and v["name"] == geometry.title()]
        if not views:
            return False
        frame, inside = views[0]["rect"], views[0]["window_rect"]
        self.client = (frame["x"] + inside["x"], frame["y"] + inside["y"])
        self.window = (*self.client, inside["width"], inside["height"])
        return True

    def click(self, name, settle=0.3):
        # Xwayland drops the first click after a pointer that came into its
        # window in a single jump (any X client's, xev's too): the pointer
        # comes in as a mouse does, over more than one report.
        x, y = self.point(name, dx=6)
        for step in ((x - 3, y), (x, y)):
            self.session.move(*step)
            time.sleep(0.1)
        self.session.pointer("click")
        time.sleep(settle)
        # Off the controls, where sway's pointer hides nothing the test reads.
        self.session.move(self.client[0] + 2, self.client[1] + 2)
        time.sleep(0.1)


@case("wayland")
def dialog_through_xwayland(args):
    """On a Wayland desktop "/c" opens the dialog through Xwayland: a window
    of its title, in Japanese glyphs, with the stored boxes; a click follows
    the rules, and OK stores what the dialog shows and where it stood."""
    with Sway(args, xwayland=True) as sway:
        sway.use_xwayland()
        sway.write_settings(settings_text(1500, 3000, [1, 0, 0, 0, 0, 1, 0, 0, 0]))
        sway.move(0, 0)
        dialog = XwaylandDialog(sway, sway.start("/c"))

        def painted():
            if dialog.proc.poll() is not None or not dialog.locate():
                return False
            return sway.screenshot("dialog").getpixel((dialog.client[0] + 2, dialog.client[1] + 2)) == PINK

        check(wait_for(painted, 10, interval=0.2), "no dialog in sway's tree, painted, within 10 s")
        check(dialog.window[2:] == client_size(), f"the dialog's window is {dialog.window[2:]}, not {client_size()}")
        shot = sway.screenshot("dialog")
        cx, cy = dialog.client
        crop = shot.crop((cx, cy, cx + client_size()[0], cy + client_size()[1]))
        crop.save(os.path.join(args.artifacts, "dialog-client.png"))
        glyphs = distinct_glyphs(crop, [geometry.dialog()[1][n] for n in order()
                                        if not n.endswith(("Panel", "Icon", "Button"))])
        check(glyphs >= 60, f"only {glyphs} different glyph shapes in the captions: boxes instead of Japanese?")
        check(dialog.states(shot) == "100001000", f"the boxes show {dialog.states(shot)}, not the file's")
        dialog.click("MiddleRowBox")
        shown = "101000000"
        seen = []
        check(wait_for(lambda: seen.append(dialog.states(sway.screenshot("clicked"))) or seen[-1] == shown, 5, 0.2),
              f"after a click on MiddleRowBox the boxes show {seen[-1]}")
        place = dialog.client
        dialog.click("OkButton")
        check(sway.ends_within(dialog.proc, 5), "OK did not end the program")
        stored = read_settings(sway)
        want = {("Window", "top1"): str(place[1] * 15), ("Window", "left1"): str(place[0] * 15),
                **{("time", f"Val{n}"): v for n, v in enumerate(shown, 1)}}
        check(stored == want, f"OK stored {stored}, not {want}")


@case("wayland")
def clock_in_japanese(args):
    """The clock in a Japanese locale, drawn with FreeType: the X11 case's
    comparison, of shots grim takes."""
    for charmap, name, encoding in JAPANESE_LOCALES:
        with Sway(args) as sway:
            sway.write_settings(settings(1, 5))
            japanese = japanese_locale(sway, charmap, name, encoding)

            def clock_shot(env, shot_name):
                sway.move(0, 0)
                before = time.strftime("%H")
                proc = sway.start("/s", extra_env=env)
                sway.wait_ready(proc)
                time.sleep(0.8)
                shot = sway.screenshot(shot_name)
                after = time.strftime("%H")
                sway.key("a")
                check(sway.ends_within(proc, 5), "a key did not end the saver")
                return shot, before if before == after else None

            check_clock_in_locale(clock_shot, sway.env, japanese, name)


@case("wayland")
def clock_follows_the_time_zone(args):
    """The system's zone changes under the running clock: the native
    Wayland saver shows the new zone's hour within 2 s."""
    private_mounts()
    with Sway(args) as sway:
        sway.write_settings(settings(1, 5))
        zones = zone_files(sway.temp)

        def start(extra):
            sway.move(0, 0)
            proc = sway.start("/s", extra_env=extra)
            sway.wait_ready(proc)
            return proc

        def stop(proc):
            os.killpg(proc.pid, 15)
            proc.wait()

        check_follows_the_zone("Wayland saver", sway.env, start, stop, sway.screenshot, zones)

"""Several monitors, high DPI and a display that changes while the saver
runs: every monitor black, the pet only on the primary, drawn from the set
of frames its scale asks for, and every way out on every monitor."""

import contextlib
import os
import subprocess
import time
import xml.etree.ElementTree as ET

from PIL import Image

import geometry
import manifest_read
from harness import Session, check, wait_for
from pet_cases import lit_box
from saver_cases import check_ended
from registry import case

# One 3840 x 1080 screen split in two by RandR 1.5 monitors, which Xinerama
# then reports as two heads. The primary is the right one, so the stage
# starts 1920 pixels into the window and the other monitor lies to its left.
WIDE = (3840, 1080)
PRIMARY = (1920, 0, 1920, 1080)
SECOND = (0, 0, 1920, 1080)


def run(session, *command, stdin=None):
    subprocess.run(command, env=session.env, input=stdin, text=True, check=True, timeout=20,
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)


def split_monitors(session):
    x, y, w, h = PRIMARY
    run(session, "xrandr", "--setmonitor", "*primary", f"{w}/508x{h}/286+{x}+{y}", "screen")
    x, y, w, h = SECOND
    run(session, "xrandr", "--setmonitor", "second", f"{w}/508x{h}/286+{x}+{y}", "none")


@contextlib.contextmanager
def saver_on(args, size, prepare=None, pointer_at=(0, 0)):
    with Session(args, *size) as session:
        if prepare:
            prepare(session)
        yield session, session.start_saver(pointer_at)


def track(args, width, height, dpi=96, ticks=400):
    out = subprocess.run([args.track, str(width), str(height), str(ticks), str(dpi)],
                         capture_output=True, text=True, check=True).stdout
    return [tuple(map(int, line.split())) for line in out.splitlines()]


def frame(args, index, folder=""):
    name = geometry.frames()[index] + (".png" if folder else ".bmp")
    return Image.open(os.path.join(args.frames, folder, name)).convert("RGB")


def walker_tick(args, shot, stage, dpi=96, folder=""):
    """The tick whose place (on the stage) and frame the screenshot shows
    pixel for pixel, or None."""
    sx, sy, sw, sh = stage
    for tick, x, y, index in track(args, sw, sh, dpi):
        if index < 0:
            continue
        picture = frame(args, index, folder)
        region = shot.crop((sx + x, sy + y, sx + x + picture.width, sy + y + picture.height))
        if list(region.getdata()) == list(picture.getdata()):
            return tick
    return None


def lit_in(shot, box):
    x, y, w, h = box
    found = lit_box(shot.crop((x, y, x + w, y + h)))
    return None if found is None else (found[0] + x, found[1] + y, found[2] + x, found[3] + y)


# Native only: Wine takes its monitors from RandR's outputs, not from the
# monitors `xrandr --setmonitor` makes, so it sees one wide screen here.
@case("linux")
def two_monitors(args):
    # The pointer starts at the stage's origin, where a first report is no move.
    origin = PRIMARY[:2]
    with saver_on(args, WIDE, split_monitors, pointer_at=origin) as (session, proc):
        time.sleep(1.0)
        shot = session.screenshot("two-monitors")
        check(lit_in(shot, SECOND) is None, f"lit pixels on the second monitor at {lit_in(shot, SECOND)}")
        box = lit_in(shot, PRIMARY)
        check(box is not None, "no pet on the primary monitor")
        check(box[2] - box[0] <= 100 and box[3] - box[1] <= 100, f"the lit pixels span {box}, more than a frame")
        check(walker_tick(args, shot, PRIMARY) is not None,
              f"the pixels at {box} are no frame at any place the walker reaches on the primary")
        # Moves on the second monitor count like any other; the pointer is
        # hidden there as well.
        session.xdotool("mousemove", 300, 500)
        check(wait_for(session.cursor_hidden, 2), "the pointer shows over the second monitor")
        time.sleep(0.2)
        session.xdotool("mousemove", 400, 520)
        time.sleep(0.5)
        check(proc.poll() is None, "two changes of position ended the saver")
        session.xdotool("mousemove", 500, 540)
        check_ended(session, proc, "the third change of position, on the second monitor")
    for way, pointer, drive in (("a key", origin, ["key", "a"]),
                                ("a click on the second monitor", (200, 300), ["click", "1"])):
        with saver_on(args, WIDE, split_monitors, pointer_at=pointer) as (session, proc):
            session.xdotool(*drive)
            check_ended(session, proc, way)


@case("linux")
def two_x_screens(args):
    """A display of two X screens: both go black, the pet walks on the first,
    the pointer is hidden on the second too, and a key, a click or the third
    move there ends the saver. Named ":N.1", the display has the pet on the
    second screen and the first black."""
    second = ["mousemove", "--screen", "1"]
    ways = {
        "a key with the pointer on the second screen": [["key", "a"]],
        "a click on the second screen": [["click", "1"]],
        "the third change of position, on the second screen": [[*second, 300, 400], [*second, 310, 420]],
    }
    for way, drives in ways.items():
        with Session(args, 800, 600, screens=2) as session:
            # Lit before, so that black is the saver's.
            run(session, "xsetroot", "-display", f"{session.x.display}.1", "-solid", "#12f034")
            check(lit_box(session.screenshot("second-screen-before", screen=1)) is not None,
                  "xsetroot did not light the second screen")
            proc = session.start_saver()
            # The first change of position.
            session.xdotool(*second, 200, 200)
            check(wait_for(session.cursor_hidden, 2), "the pointer shows on the second screen")
            shots = []
            check(wait_for(lambda: shots.append(session.screenshot("first-screen"))
                           or walker_tick(args, shots[-1], (0, 0, 800, 600)) is not None, 5, interval=0.2),
                  "no pet where the walker puts it on the first screen")
            box = lit_box(shots[-1])
            check(box[2] - box[0] <= 100 and box[3] - box[1] <= 100, f"lit pixels span {box}, more than the pet")
            check(lit_box(session.screenshot("second-screen", screen=1)) is None,
                  f"lit pixels on the second screen at {lit_box(session.screenshot('second-screen', screen=1))}")
            for drive in drives[:-1]:
                session.xdotool(*drive)
                time.sleep(0.3)
            check(proc.poll() is None, f"the saver ended before {way}")
            session.xdotool(*drives[-1])
            check_ended(session, proc, way)
    # A display that names the second screen has the scene there, the first black.
    with Session(args, 800, 600, screens=2) as session:
        run(session, "xsetroot", "-display", f"{session.x.display}.0", "-solid", "#12f034")
        session.env["DISPLAY"] = f"{session.x.display}.1"
        proc = session.start_saver()
        check(wait_for(lambda: walker_tick(args, session.screenshot("second-screen-named", screen=1),
                                           (0, 0, 800, 600)) is not None, 5, interval=0.2),
              "no pet where the walker puts it on the screen the display names")
        check(lit_box(session.screenshot("first-screen-black", screen=0)) is None,
              "lit pixels on the first screen when the display names the second")
        session.xdotool("mousemove", "--screen", "0", 200, 200, "click", "1")
        check_ended(session, proc, "a click on the first screen when the display names the second")


@contextlib.contextmanager
def display_dpi(session, dpi):
    """The display at `dpi`: Xft.dpi natively; under Wine the system's dpi,
    which the prefix gives back as it was afterwards (once the saver has
    ended: the prefix's server is waited for)."""
    if session.backend == "linux":
        run(session, "xrdb", "-merge", stdin=f"Xft.dpi:\t{dpi}\n")
        yield
        return
    key = r"HKCU\Control Panel\Desktop"
    run(session, "wine", "reg", "add", key, "/v", "LogPixels", "/t", "REG_DWORD", "/d", str(dpi), "/f")
    try:
        yield
    finally:
        run(session, "wine", "reg", "delete", key, "/v", "LogPixels", "/f")
        subprocess.run(["wineserver", "-w"], env=session.env, timeout=60)


@case("linux", "wine")
def high_dpi(args):
    """At 192 dpi the stage is the same 14400 x 8100 twips as 960 x 540 at
    96 dpi would be, and the pet is the 2x frames, 200 pixels, pixel for
    pixel."""
    size = (1920, 1080)
    with Session(args, *size) as session, display_dpi(session, 192):
        session.xdotool("mousemove", 0, 0)
        proc = session.start("/s")
        session.wait_ready(proc)
        time.sleep(1.0)
        shot = session.screenshot("dpi-192")
        box = lit_box(shot)
        check(box is not None, "no pet on the screen")
        w, h = box[2] - box[0], box[3] - box[1]
        check(120 <= w <= 200 and 120 <= h <= 200, f"the pet's lit box is {w} x {h}, not the size of a 200 px frame")
        check(walker_tick(args, shot, (0, 0, *size), dpi=192, folder="2x") is not None,
              f"the pixels at {box} are no 2x frame at any place the walker reaches at 192 dpi")
        session.xdotool("key", "a")
        check_ended(session, proc, "a key")


def clock_at_dpi(args, dpi):
    """The bounding box of the clock's first colour, standing still at the
    upper left, on a 1920 x 1080 screen at `dpi`."""
    from clock_cases import DARK_YELLOW, pixels_of, settings
    with Session(args, 1920, 1080) as session, display_dpi(session, dpi):
        session.write_settings(settings(1, 5))
        session.xdotool("mousemove", 0, 0)
        proc = session.start("/s")
        session.wait_ready(proc)
        time.sleep(1.0)
        shot = session.screenshot(f"clock-{dpi}")
        # The upper left quarter: the pet starts at the upper right.
        points = pixels_of(shot, DARK_YELLOW, (0, 0, 960, 540))
        check(len(points) > 30, f"no dark yellow clock at the upper left at {dpi} dpi")
        xs, ys = [x for x, _ in points], [y for _, y in points]
        session.xdotool("key", "a")
        check_ended(session, proc, "a key")
        return min(xs), min(ys), max(xs) + 1, max(ys) + 1


@case("linux", "wine")
def high_dpi_clock(args):
    """The clock's 36 points are points: at 192 dpi its letters stand at
    twice the place and are twice the size they are at 96 dpi."""
    normal, double = clock_at_dpi(args, 96), clock_at_dpi(args, 192)
    for what, a, b in (("width", normal[2] - normal[0], double[2] - double[0]),
                       ("height", normal[3] - normal[1], double[3] - double[1]),
                       ("left", normal[0], double[0]), ("top", normal[1], double[1])):
        check(1.8 * a - 3 <= b <= 2.2 * a + 3, f"the clock's {what} is {b} px at 192 dpi against {a} px at 96")


def set_mode(session, width, height):
    name = f"{width}x{height}"
    if name != f"{session.x.width}x{session.x.height}":
        # Xvfb knows only the size it started with; a smaller mode is added.
        subprocess.run(["xrandr", "--newmode", name, "60", str(width), str(width + 8), str(width + 16),
                        str(width + 24), str(height), str(height + 2), str(height + 4), str(height + 6)],
                       env=session.env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=20)
        subprocess.run(["xrandr", "--addmode", "screen", name], env=session.env,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=20)
    run(session, "xrandr", "--output", "screen", "--mode", name)


def covers(session, width, height):
    return f"0 0 {width} {height}" in [line.strip() for line in session.probe("windows").splitlines()]


# Native only: Wine does not pass a mode switch made outside it on as
# WM_DISPLAYCHANGE.
@case("linux")
def resolution_change(args):
    """The screen shrinks, then grows back, while the saver runs: it covers
    the new screen at once, all black but the pet, and the pet keeps to the
    new stage from its next steps on."""
    with saver_on(args, (1920, 1080)) as (session, proc):
        time.sleep(0.5)
        set_mode(session, 1024, 768)
        check(wait_for(lambda: covers(session, 1024, 768), 5), "the saver did not take the new size of the screen")
        # The pet stood near the old right edge, beyond the new one: it turns
        # back and walks onto the new stage.
        def pet_inside():
            box = lit_box(session.screenshot("smaller"))
            return box is not None and box[2] < 1020 and box[2] - box[0] > 20
        check(wait_for(pet_inside, 30, interval=0.5), "the pet did not come onto the smaller screen")
        set_mode(session, 1920, 1080)
        check(wait_for(lambda: covers(session, 1920, 1080), 5), "the saver did not grow with the screen")
        time.sleep(0.3)
        shot = session.screenshot("larger-again")
        box = lit_box(shot)
        check(box is None or (box[2] - box[0] <= 100 and box[3] - box[1] <= 100),
              f"more than the pet is lit after the screen grew: {box}")
        check(proc.poll() is None, "the saver ended by itself")
        session.xdotool("key", "a")
        check_ended(session, proc, "a key")


ASM = "{urn:schemas-microsoft-com:asm.v1}"
ASM3 = "{urn:schemas-microsoft-com:asm.v3}"
COMPAT = "{urn:schemas-microsoft-com:compatibility.v1}"
SUPPORTED_OS = {
    "{35138b9a-5d96-4fbd-8e2d-a2440225f93a}": "Windows 7",
    "{4a2f28e3-53b9-4441-ba9c-d69d4a4a6e38}": "Windows 8",
    "{1f676c76-80e1-4239-95bb-83d0f6d0da78}": "Windows 8.1",
    "{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}": "Windows 10 and 11",
}


RT_VERSION = 16


@case("wine")
def manifest(args):
    """The .scr carries one manifest, the program's own: per-monitor v2 DPI
    awareness falling back to per-monitor and system, common controls 6,
    Windows 7 to 11, and no execution level requested, so that Windows'
    file virtualization keeps each user's settings of a saver installed in
    the system folder."""
    found = manifest_read.resources(args.program, manifest_read.RT_MANIFEST)
    check(list(found) == [1], f"manifest resources {list(found)}, one with id 1 expected")
    root = ET.fromstring(found[1])
    settings = root.find(f"{ASM3}application/{ASM3}windowsSettings")
    check(settings is not None, "no windowsSettings")
    awareness = {child.tag.split("}")[1]: (child.text or "").strip() for child in settings}
    check(awareness.get("dpiAwareness", "").replace(" ", "").split(",")[:3] == ["PerMonitorV2", "PerMonitor", "System"],
          f"dpiAwareness is {awareness.get('dpiAwareness')!r}")
    check(awareness.get("dpiAware", "").lower() == "true/pm", f"dpiAware is {awareness.get('dpiAware')!r}")
    controls = [a.attrib for a in root.iter(f"{ASM}assemblyIdentity")
                if a.get("name") == "Microsoft.Windows.Common-Controls"]
    check(len(controls) == 1 and controls[0].get("version") == "6.0.0.0"
          and controls[0].get("publicKeyToken") == "6595b64144ccf1df", f"common controls dependency {controls}")
    ids = {os.get("Id") for os in root.iter(f"{COMPAT}supportedOS")}
    missing = [name for guid, name in SUPPORTED_OS.items() if guid not in ids]
    check(not missing, f"supportedOS misses {missing}")
    levels = [e.get("level") for e in root.iter(f"{ASM3}requestedExecutionLevel")]
    check(not levels, f"requested execution level {levels}")
    check(b"requestedExecutionLevel" not in found[1], "the manifest names an execution level")
    # Explorer's Properties -> Details: the maker and the copyright line.
    versions = manifest_read.resources(args.program, RT_VERSION)
    check(list(versions) == [1], f"version resources {list(versions)}, one with id 1 expected")
    for key, value in (("CompanyName", "ヌピカ制作チーム"), ("LegalCopyright", "Copyright (C) ヌピカ制作チーム")):
        entry = (key + "\0").encode("utf-16-le")
        at = versions[1].find(entry)
        check(at >= 0, f"no {key} in the version information")
        check(value.encode("utf-16-le") in versions[1][at:at + 200], f"{key} is not {value!r}")
    # And Wine, which reads it like Windows, starts the saver with it.
    with saver_on(args, (1024, 768)) as (session, proc):
        session.xdotool("key", "a")
        check_ended(session, proc, "a key")

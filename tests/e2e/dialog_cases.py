"""The settings dialog end to end: where it opens, what it shows, the rules
of its boxes as a user clicks them, and what reaches pelvo.ini."""

import contextlib
import os
import subprocess
import time

import geometry
from harness import NOBODY, Session, check, wait_for
from registry import case

PINK = (255, 192, 192)
# The check boxes in the order of their keys, "Val1" to "Val9".
BOXES = ["ClockBox", "UpperRowBox", "MiddleRowBox", "LowerRowBox", "UpperLeftBox", "UpperRightBox", "CentreBox",
         "LowerLeftBox", "LowerRightBox"]


def client_rect(name, dpi=96):
    """(x, y, w, h) in pixels within the client area, at `dpi`."""
    return geometry.dialog(dpi)[1][name]


def client_size(dpi=96):
    return geometry.dialog(dpi)[0]


def order():
    """The controls' names in the table's order."""
    return list(geometry.dialog()[1])


def settings_text(top=None, left=None, boxes=None):
    lines = []
    if top is not None or left is not None:
        lines.append("[Window]")
        if top is not None:
            lines.append(f"top1={top}")
        if left is not None:
            lines.append(f"left1={left}")
    if boxes is not None:
        lines.append("[time]")
        lines += [f"Val{n}={v}" for n, v in enumerate(boxes, 1)]
    return "\n".join(lines) + "\n"


def read_settings(session):
    path = os.path.join(session.folder, "pelvo.ini")
    if not os.path.exists(path):
        return None
    values = {}
    section = None
    with open(path, encoding="latin-1") as f:
        for line in f:
            line = line.strip()
            if line.startswith("["):
                section = line.strip("[]")
            elif "=" in line:
                key, value = line.split("=", 1)
                values[(section, key)] = value
    return values


def settings_bytes(session):
    path = os.path.join(session.folder, "pelvo.ini")
    with open(path, "rb") as f:
        return f.read()


class Dialog:
    """The dialog on the screen: its process, and where its client area is."""

    def __init__(self, session, proc, dpi=96):
        self.session, self.proc, self.dpi = session, proc, dpi
        self.window = None  # outer (x, y, w, h) on the screen
        self.client = None  # the client area's corner on the screen
        self.id = None
        self.owner = None

    def locate(self):
        if self.session.backend == "wine":
            import win32_controls
            found = win32_controls.controls(self.session)
            if not found:
                return False
            self.window = found["window"]
            self.client = found["client"][:2]
            self.owner = found["owner"]
            self.found = found
            return True
        for line in self.session.probe_lines("titled", geometry.title()):
            wid, x, y, w, h, owner = map(int, line.split())
            if (w, h) == client_size(self.dpi):  # no window manager here: no frame either
                self.id, self.window, self.client, self.owner = wid, (x, y, w, h), (x, y), owner
                return True
        return False

    def point(self, name, dx=None, dy=None):
        """A screen point inside control `name`: its centre, or an offset."""
        x, y, w, h = client_rect(name, self.dpi)
        return (self.client[0] + x + (w // 2 if dx is None else dx),
                self.client[1] + y + (h // 2 if dy is None else dy))

    def click(self, name, settle=0.3):
        self.session.xdotool("mousemove", *self.point(name, dx=6), "click", "1")
        time.sleep(settle)

    def close_box(self):
        if self.session.backend == "wine":
            import win32_controls
            win32_controls.close(self.session)
        else:
            self.session.probe_lines("close", str(self.id))

    def shot(self, name):
        return self.session.screenshot(name)

    def states(self, shot):
        return "".join(str(box_state(shot, self, name)) for name in BOXES)


def box_state(shot, dialog, name):
    """0 clear, 1 checked, 2 greyed, as the box's square shows it: the white
    inside of the square near the control's left edge, and what is drawn in it."""
    x, y, w, h = client_rect(name, dialog.dpi)
    ox, oy = dialog.client[0] + x, dialog.client[1] + y
    inside = [(i, j) for i in range(ox, ox + min(w, 20 * dialog.dpi // 96)) for j in range(oy, oy + h)
              if min(shot.getpixel((i, j))) >= 235]
    check(len(inside) >= 16, f"{name}: no check box square found")
    # The mark crosses the middle of the square; its edges may be drawn
    # in white and grey, so only the middle counts.
    mx = (min(i for i, _ in inside) + max(i for i, _ in inside)) // 2
    my = (min(j for _, j in inside) + max(j for _, j in inside)) // 2
    marks = [shot.getpixel((i, j)) for i in range(mx - 2, mx + 3) for j in range(my - 2, my + 3)]
    # A check mark is dark, or coloured where visual styles draw it; a
    # greyed box's mark is a mid grey.
    inked = [p for p in marks if min(p) < 200]
    grey = sum(1 for p in inked if 90 <= max(p) and max(p) - min(p) < 24)
    if len(inked) - grey >= 3:
        return 1
    return 2 if grey >= 3 else 0


@contextlib.contextmanager
def opened(args, switch="/c", settings=None, size=(1024, 768), user=None):
    with Session(args, *size) as session:
        if settings is not None:
            session.write_settings(settings)
        yield session, start_dialog(session, switch, user)


def start_dialog(session, switch="/c", user=None, dpi=96):
    proc = session.start(switch, user=user) if user else session.start(switch)
    dialog = Dialog(session, proc, dpi)
    timeout = 30 if session.backend == "wine" else 5
    check(wait_for(lambda: proc.poll() is None and dialog.locate(), timeout, 0.1),
          f"{switch}: the dialog did not show within {timeout} s")
    time.sleep(0.5 if session.backend == "wine" else 0.2)  # painted
    return dialog


def ends(dialog, what):
    limit = 10 if dialog.session.backend == "wine" else 3
    check(dialog.session.ends_within(dialog.proc, limit), f"{what} did not end the program")


def outer_corner(dialog):
    return dialog.window[0], dialog.window[1]


# -- the cases ------------------------------------------------------------


@case("linux", "wine")
def dialog_opens_at_the_stored_place(args):
    """Every configure switch opens the dialog at the place stored, showing
    the stored boxes; a place off every screen opens where it can be seen,
    without the file being rewritten."""
    boxes = [1, 0, 0, 0, 0, 1, 0, 0, 0]
    with Session(args) as session:
        for n, switch in enumerate(["/c", "/C", "/c:1234"]):
            top, left = 1500 + 150 * n, 3000 + 300 * n
            session.write_settings(settings_text(top, left, boxes))
            dialog = start_dialog(session, switch)
            check(outer_corner(dialog) == (left // 15, top // 15),
                  f"{switch}: the dialog's corner is at {outer_corner(dialog)}, not {(left // 15, top // 15)}")
            check(dialog.owner in (0, None), f"{switch}: a window that is none became the owner")
            check(dialog.states(dialog.shot(f"opened-{n}")) == "100001000", f"{switch}: the boxes do not show the file")
            dialog.proc.kill()
            dialog.proc.wait()
        # Far off to the lower right: brought back onto the screen.
        session.write_settings(settings_text(90000, 90000, boxes))
        before = settings_bytes(session)
        dialog = start_dialog(session, "/c")
        x, y, w, h = dialog.window
        check(0 <= x and 0 <= y and x + w <= session.x.width and y + h <= session.x.height,
              f"a dialog stored off the screen opened at {dialog.window}")
        dialog.session.xdotool("mousemove", *dialog.point("CancelButton"), "click", "1")
        ends(dialog, "Cancel")
        check(settings_bytes(session) == before, "opening rewrote the file")


@case("linux", "wine")
def dialog_layout(args):
    """The controls stand where the design puts them, every caption is drawn
    in Japanese glyphs, and the dialog is pink, not grey."""
    with opened(args) as (session, dialog):
        shot = dialog.shot("dialog")
        cx, cy = dialog.client
        crop = shot.crop((cx, cy, cx + client_size()[0], cy + client_size()[1]))
        crop.save(os.path.join(args.artifacts, "dialog-client.png"))
        if session.backend == "wine":
            check_native_controls(dialog)
        # Pink at the corners of the client area, inside every panel, and
        # as the most common colour of every text field and check box.
        for name in order():
            x, y, w, h = client_rect(name)
            if not name.endswith(("Icon", "Button")):
                region = crop.crop((x, y, x + w, y + h))
                common = max(region.getcolors(w * h), key=lambda c: c[0])[1]
                check(common == PINK, f"{name}: its background is {common}, not pink")
        # The frames' sides and bottom, and the buttons' edges, lie within a
        # pixel of the design.
        for name in ("InfoPanel", "TitlePanel", "ClockPanel", "OkButton", "CancelButton"):
            x, y, w, h = client_rect(name)
            edges = {"left": [(x + d, y + h // 2) for d in (-1, 0, 1)],
                     "right": [(x + w - 1 + d, y + h // 2) for d in (-1, 0, 1)],
                     "bottom": [(x + w // 2, y + h - 1 + d) for d in (-1, 0, 1)]}
            for side, points in edges.items():
                check(any(crop.getpixel(p) != PINK for p in points), f"{name}: no {side} edge at the design's place")
            outside = [(x - 3, y + h // 2), (x + w + 2, y + h // 2), (x + w // 2, y + h + 2)]
            check(all(crop.getpixel(p) == PINK for p in outside if 0 <= p[0] < client_size()[0] and 0 <= p[1] < client_size()[1]),
                  f"{name}: drawn beyond its rectangle")
        face = crop.getpixel((client_rect("OkButton")[0] + 8, client_rect("OkButton")[1] + 6))
        check(face == (255, 255, 255), f"OK's face is {face}, not white")
        # Japanese glyphs, not boxes: a box for every missing glyph looks
        # the same, real glyphs differ.
        glyphs = distinct_glyphs(crop, [client_rect(n) for n in order() if not n.endswith(("Panel", "Icon", "Button"))])
        check(glyphs >= 60, f"only {glyphs} different glyph shapes in the captions: boxes instead of Japanese?")
        # The icon: the pet on pink, in colour.
        x, y, w, h = client_rect("ProgramIcon")
        colours = crop.crop((x, y, x + w, y + h)).getcolors(w * h) or []
        check(len(colours) > 8, "the picture shows no icon")


def distinct_glyphs(image, rects):
    """How many different ink shapes (runs of inked columns) the rects hold."""
    shapes = set()
    for x, y, w, h in rects:
        region = image.crop((x, y, x + w, y + h)).convert("L")
        ink = [[region.getpixel((i, j)) < 110 for j in range(h)] for i in range(w)]
        i = 0
        while i < w:
            if not any(ink[i]):
                i += 1
                continue
            start = i
            while i < w and any(ink[i]):
                i += 1
            shapes.add(tuple(tuple(col) for col in ink[start:i]))
    return len(shapes)


def check_native_controls(dialog):
    """Under Wine every control is a window of its own: each stands where the
    design puts it, within a pixel."""
    controls = dialog.found["controls"]
    check(len(controls) == len(order()), f"{len(controls)} controls, not {len(order())}")
    for name in order():
        control = controls.get(name)
        check(control is not None, f"{name}: no control")
        want = client_rect(name, dialog.dpi)
        got = (control["x"], control["y"], control["w"], control["h"])
        check(all(abs(a - b) <= 1 for a, b in zip(got, want)), f"{name}: at {got}, not {want}")


@case("linux", "wine")
def dialog_rules(args):
    """The boxes as a user clicks them: one place at a time, hiding the
    clock clears its place; OK stores the eleven keys and ends; the next
    open shows what was stored, where it was."""
    with opened(args, settings=settings_text(boxes=[0] * 9)) as (session, dialog):
        steps = [
            (["ClockBox"], "100000000"),
            (["MiddleRowBox"], "101000000"),
            (["UpperLeftBox"], "100010000"),  # one place at a time
            (["UpperLeftBox"], "100000000"),  # the only place clicked off
            (["LowerRightBox", "ClockBox"], "000000000"),  # hiding the clock clears the place
            (["ClockBox"], "100000000"),  # showing it again chooses none
        ]
        for n, (clicks, states) in enumerate(steps):
            for name in clicks:
                dialog.click(name)
            got = dialog.states(dialog.shot(f"step-{n}"))
            check(got == states, f"after clicking {clicks}: boxes {got}, not {states}")
        # Space on a focused box runs the same rule: Tab from ClockBox twice is MiddleRowBox.
        session.xdotool("mousemove", 5, 5)
        dialog.click("CentreBox")
        dialog.click("CentreBox")
        time.sleep(0.2)
        session.xdotool("key", *["shift+Tab"] * 6)  # CentreBox back to UpperRowBox
        session.xdotool("key", "Tab", "space")  # MiddleRowBox
        time.sleep(0.3)
        got = dialog.states(dialog.shot("space"))
        check(got == "101000000", f"Tab and Space: boxes {got}, not 101000000")
        dialog.click("OkButton")
        ends(dialog, "OK")
        stored = read_settings(session)
        want = {("Window", "top1"): "1470", ("Window", "left1"): "855",
                **{("time", f"Val{n}"): v for n, v in enumerate("101000000", 1)}}
        check(stored == want, f"OK stored {stored}")
        again = start_dialog(session, "/c")
        check(outer_corner(again) == (57, 98), f"reopened at {outer_corner(again)}")
        got = again.states(again.shot("reopened"))
        check(got == "101000000", f"reopened with boxes {got}")
        again.proc.kill()


@case("linux", "wine")
def dialog_ok_fills_in_the_middle_row(args):
    """The clock shown with no place chosen: OK stores the middle row."""
    with opened(args, settings=settings_text(2400, 4500, [1, 0, 0, 0, 0, 0, 0, 0, 0])) as (session, dialog):
        dialog.click("OkButton")
        ends(dialog, "OK")
        stored = read_settings(session)
        check([stored[("time", f"Val{n}")] for n in range(1, 10)] == list("101000000"),
              f"stored {stored}")
        check((stored[("Window", "top1")], stored[("Window", "left1")]) == ("2400", "4500"),
              f"stored the place {stored}")


@case("linux", "wine")
def dialog_ways_that_store_nothing(args):
    """Cancel (clicked, or Enter while it has the focus), the close box,
    Escape and a key while OK has the focus end the program and leave the
    file as it was, byte for byte."""
    def cancel(d):
        d.click("CancelButton")

    def close_box(d):
        d.close_box()

    def escape(d):
        d.session.xdotool("key", "Escape")

    def enter_on_cancel(d):
        # Back from LowerRowBox round the Tab order to Cancel, which Enter presses.
        for _ in range(4):
            d.session.xdotool("key", "shift+Tab")
        time.sleep(0.2)
        check(d.proc.poll() is None, "Shift+Tab ended the program")
        d.session.xdotool("key", "Return")

    def key_on_ok(d):
        # The mouse goes down on OK and comes up elsewhere: no click, but OK
        # has the focus; then a key.
        d.session.xdotool("mousemove", *d.point("OkButton"), "mousedown", "1")
        time.sleep(0.2)
        d.session.xdotool("mousemove", *d.point("InfoPanel"))
        time.sleep(0.2)  # as a hand would: the move reaches the button before the release
        d.session.xdotool("mouseup", "1")
        time.sleep(0.3)
        check(d.proc.poll() is None, "a press on OK released elsewhere ended the program")
        d.session.xdotool("key", "space")

    with Session(args) as session:
        for way in (cancel, enter_on_cancel, close_box, escape, key_on_ok):
            session.write_settings(settings_text(300, 600, [1, 0, 0, 0, 0, 0, 0, 0, 0]))
            before = settings_bytes(session)
            dialog = start_dialog(session, "/c")
            dialog.click("LowerRowBox")
            way(dialog)
            ends(dialog, way.__name__)
            check(settings_bytes(session) == before, f"{way.__name__} changed the file")


@case("linux", "wine")
def dialog_failed_save(args):
    """OK on a file that cannot be written says so, names the file, keeps
    the dialog open and the file as it was."""
    with Session(args) as session:
        session.write_settings(settings_text(300, 600, [0] * 9))
        path = os.path.join(session.folder, "pelvo.ini")
        before = settings_bytes(session)
        os.chmod(path, 0o444)
        dialog = start_dialog(session, "/c")
        refused_ok(dialog, "on a read-only file", "no message about the failed save")
        dialog.shot("message")
        check(settings_bytes(session) == before, "the read-only file changed")
        session.xdotool("key", "Return")  # closes the message
        time.sleep(0.5)
        check(dialog.proc.poll() is None, "closing the message ended the program")
        dialog.click("CancelButton")
        ends(dialog, "Cancel after the message")
        check(settings_bytes(session) == before, "the read-only file changed")


def refused_ok(dialog, what, no_message):
    """OK with the clock box changed, where the store fails: the dialog stays
    open, with a message box over it."""
    dialog.click("ClockBox")
    dialog.click("OkButton", settle=1.0)
    check(dialog.proc.poll() is None, f"OK {what} ended the program")
    check(message_windows(dialog) >= 1, no_message)


def message_windows(dialog):
    if dialog.session.backend == "wine":
        import win32_controls
        return win32_controls.message_count(dialog.session)
    return len([line for line in dialog.session.probe_lines("titled", geometry.title())
                if tuple(map(int, line.split()[3:5])) != client_size()])


# This case and the two below are native only: the user switch and the X
# window owner are the native backend's.
@case("linux")
def dialog_read_only_folder(args):
    """A user who may not write the program's folder (a saver installed in a
    system folder) gets the message, and no file appears."""
    with Session(args) as session:
        for folder in (session.temp, session.folder):
            os.chmod(folder, 0o755)
        os.chmod(session.program, 0o755)
        os.chmod(session.env["XDG_RUNTIME_DIR"], 0o777)
        dialog = start_dialog(session, "/c", user=NOBODY)
        refused_ok(dialog, "in a read-only folder", "no message about the failed save")
        dialog.shot("read-only-folder")
        check(read_settings(session) is None, "a settings file appeared")
        dialog.proc.kill()


@case("linux")
def dialog_owner(args):
    """"/c:N" with N a window of the desktop: the dialog stays above it."""
    with Session(args) as session:
        host = subprocess.Popen([args.probe, "host"], env=session.env, stdout=subprocess.PIPE, text=True,
                                start_new_session=True)
        session.procs.append(host)
        host_id = int(host.stdout.readline())
        dialog = start_dialog(session, f"/c:{host_id}")
        check(dialog.owner == host_id, f"the dialog's owner is {dialog.owner}, not {host_id}")
        dialog.proc.kill()


@case("linux")
def dialog_under_a_window_manager(args):
    """With a window manager's frame round it, the frame's corner stands at
    the stored place, and OK stores that same place: the dialog does not
    creep by the frame's size from one OK to the next."""
    with Session(args) as session:
        session.window_manager()
        session.write_settings(settings_text(3000, 4500, [0] * 9))
        for round_ in range(2):
            proc = session.start("/c")
            frame = []

            def framed():
                frame[:] = [tuple(map(int, line.split()[1:5])) for line in session.probe_lines("titled", geometry.title())]
                return proc.poll() is None and frame and frame[0][2:] != client_size()

            check(wait_for(framed, 10), f"round {round_}: no framed dialog (windows of its title: {frame}, "
                                        f"the program {'ended with ' + str(proc.returncode) if proc.poll() is not None else 'runs'})")
            # The window manager frames it first, then the dialog moves the frame to its place.
            check(wait_for(lambda: framed() and frame[0][:2] == (300, 200), 5),
                  f"round {round_}: the frame's corner is at {frame[0][:2]}, not (300, 200)")
            session.screenshot(f"framed-{round_}")
            # OK: in the client area, the frame's corner plus its edges.
            x, y, w, h = frame[0]
            ok = client_rect("OkButton")
            left = (w - client_size()[0]) // 2
            top = h - client_size()[1] - left
            session.xdotool("mousemove", x + left + ok[0] + 20, y + top + ok[1] + 10, "click", "1")
            check(session.ends_within(proc, 5), "OK did not end the program")
            stored = read_settings(session)
            check((stored[("Window", "top1")], stored[("Window", "left1")]) == ("3000", "4500"),
                  f"round {round_}: OK stored {stored}")


@case("linux", "wine")
def dialog_high_dpi(args):
    """At 192 dpi the dialog is twice the size in pixels, every control at
    twice its place, and the place stored in twips means the same spot."""
    from screens_cases import display_dpi
    with Session(args, 1600, 1000) as session, display_dpi(session, 192):
        session.write_settings(settings_text(1500, 3000, [0] * 9))
        dialog = start_dialog(session, "/c", dpi=192)
        check(outer_corner(dialog) == (400, 200), f"at 192 dpi the dialog's corner is at {outer_corner(dialog)}")
        if session.backend == "wine":
            check(tuple(dialog.found["client"][2:]) == client_size(192),
                  f"the client area is {dialog.found['client'][2:]}, not {client_size(192)}")
            check_native_controls(dialog)
        shot = dialog.shot("dialog-192")
        dialog.click("ClockBox")
        check(dialog.states(dialog.shot("dialog-192-checked")) == "100000000", "a click on ClockBox at 192 dpi")
        del shot
        dialog.click("OkButton")
        ends(dialog, "OK")
        stored = read_settings(session)
        check((stored[("Window", "top1")], stored[("Window", "left1")]) == ("1500", "3000"),
              f"OK at 192 dpi stored the place as {stored}")

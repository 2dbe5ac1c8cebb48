"""The settings dialog under Wine, as the window system sees it: which native
control stands for each element, the boxes' native states, the keyboard's
round, the owner "/c:N" names, and the title bar's own close box."""

import time

import win32_controls
from dialog_cases import BOXES, order, settings_bytes, settings_text, start_dialog
from harness import Session, check, wait_for
from registry import case

BS_TYPE = 0x0F
BS_3STATE, BS_GROUPBOX, BS_OWNERDRAW, BS_PUSHBUTTON = 0x05, 0x07, 0x0B, 0x00
SS_TYPE, SS_BITMAP = 0x1F, 0x0E
ES_READONLY, WS_BORDER = 0x0800, 0x00800000
BST = {0: 0, 1: 1, 2: 2}  # BST_UNCHECKED, BST_CHECKED, BST_INDETERMINATE


def native_kind(control):
    style = control["style"]
    if control["class"].lower() == "button":
        return {BS_3STATE: "check", BS_GROUPBOX: "panel", BS_OWNERDRAW: "faced button",
                BS_PUSHBUTTON: "button"}.get(style & BS_TYPE, f"button {style & BS_TYPE:#x}")
    if control["class"].lower() == "static":
        return "picture" if style & SS_TYPE == SS_BITMAP else "static"
    if control["class"].lower() == "edit":
        if style & WS_BORDER:
            return "edit with a border"
        return "read-only text" if style & ES_READONLY else "text"
    return control["class"]


def expected_kind(name):
    if name.endswith("Panel"):
        return "panel"
    if name.endswith("Box"):
        return "check"
    if name == "ProgramIcon":
        return "picture"
    if name == "TitleText":
        return "read-only text"
    if not name.endswith("Button"):
        return "text"
    return "faced button" if name == "OkButton" else "button"


@case("wine")
def dialog_win32_controls(args):
    """One native control per element, of the kind the element is; the boxes
    show the file's values, 2 as the greyed state; ClockBox has the focus; Tab
    and Shift+Tab go round as the dialog's order says."""
    boxes = [1, 0, 2, 0, 7, 0, 0, 1, 0]  # 7 is no box state: clear
    with Session(args) as session:
        session.write_settings(settings_text(boxes=boxes))
        dialog = start_dialog(session, "/c")
        found = dialog.found
        for name in order():
            control = found["controls"].get(name)
            check(control is not None, f"{name}: no control")
            check(native_kind(control) == expected_kind(name),
                  f"{name}: a {native_kind(control)}, not a {expected_kind(name)}")
        got = [found["controls"][name]["check"] for name in BOXES]
        want = [BST.get(v, 0) for v in boxes]
        check(got == want, f"the boxes' native states are {got}, not {want}")
        check(found["focus"] == "ClockBox", f"the focus at open is on {found['focus']}, not ClockBox")

        # Keys go to the window under the pointer: no window manager here.
        session.xdotool("mousemove", *dialog.point("InfoPanel"))
        round_trip = ["UpperRowBox", "MiddleRowBox", "LowerRowBox", "FixedHeading", "UpperLeftBox", "UpperRightBox",
                      "CentreBox", "LowerLeftBox", "LowerRightBox", "ScrollingHeading", "CancelButton", "ClockBox"]
        for key, names in (("Tab", round_trip), ("shift+Tab", list(reversed(round_trip[:-1])) + ["ClockBox"])):
            for name in names:
                session.xdotool("key", key)
                check(wait_for(lambda: win32_controls.controls(session)["focus"] == name, 5, 0.1),
                      f"{key}: the focus is on {win32_controls.controls(session)['focus']}, not {name}")
        check(dialog.proc.poll() is None, "the keyboard's round ended the program")
        dialog.proc.kill()


@case("wine")
def dialog_win32_owner(args):
    """"/c:N" with N a window: the dialog is owned by it; with an N that
    names no window, the dialog opens all the same, owned by none."""
    with Session(args) as session:
        with win32_controls.Host(session) as host:
            dialog = start_dialog(session, f"/c:{host.hwnd}")
            check(dialog.owner == host.hwnd, f"the dialog's owner is {dialog.owner}, not {host.hwnd}")
            dialog.proc.kill()
            dialog.proc.wait()
            dialog = start_dialog(session, "/c:99999999999")
            check(dialog.owner == 0, f"a number that names no window made {dialog.owner} the owner")
            dialog.proc.kill()


@case("wine")
def dialog_win32_close_box(args):
    """The title bar is drawn, with the title in Japanese glyphs, and a click
    on its close box ends the program storing nothing."""
    with Session(args) as session:
        session.write_settings(settings_text(2400, 4500, [1, 0, 0, 0, 0, 0, 0, 0, 0]))
        before = settings_bytes(session)
        dialog = start_dialog(session, "/c")
        wx, wy, ww, _ = dialog.window
        cx, cy = dialog.client
        check(cy - wy >= 15, f"no room for a title bar: the client area starts {cy - wy} px below the window's top")
        shot = dialog.shot("title-bar")
        bar = shot.crop((cx, wy + 3, cx + 200, cy - 2))
        inks = {p for p in bar.getdata()}
        check(len(inks) > 4, "the title bar is not drawn")
        dialog.click("LowerRowBox")
        # The close box: the right end of the bar, half a bar's height in.
        time.sleep(0.3)
        session.xdotool("mousemove", wx + ww - 3 - (cy - wy) // 2, (wy + cy) // 2, "click", "1")
        check(session.ends_within(dialog.proc, 10), "a click on the close box did not end the program")
        check(settings_bytes(session) == before, "the close box changed the file")

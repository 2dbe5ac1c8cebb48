"""The settings dialog of a nupika.scr running under Wine, read back from the
window system by win32_dialog_probe.exe (built by the win32 preset beside
nupika.scr), for the wine tests."""

import os
import subprocess
import tempfile

from harness import Failure, wait_for


def probe_path(session):
    return os.path.join(os.path.dirname(os.path.abspath(session.args.program)), "win32_dialog_probe.exe")


def run_probe(session, *words, timeout=60):
    """Runs the probe under Wine in the session's prefix and display; returns
    (exit code, output lines)."""
    probe = probe_path(session)
    if not os.path.isfile(probe):
        raise Failure(f"{probe} is missing; build it with: cmake --build --preset win32")
    # The output goes to a file, not a pipe: a wineserver this call may start
    # keeps its copy of the descriptor open for as long as it runs.
    with tempfile.TemporaryFile() as out:
        proc = subprocess.run(["wine", probe, *map(str, words)], env=session.env, cwd=session.temp,
                              stdin=subprocess.DEVNULL, stdout=out, stderr=subprocess.DEVNULL,
                              timeout=timeout)
        out.seek(0)
        text = out.read().decode("utf-8", "replace")
    return proc.returncode, [line.rstrip("\r") for line in text.splitlines()]


def parse(lines):
    """The probe's listing as a dict:
    {"window": (x, y, w, h), "client": (x, y, w, h), "owner": int, "focus": NAME,
     "controls": {NAME: {"class", "x", "y", "w", "h", "check", "style"}}}, each
    control named as its element is in the dialog's table ("none": no focus)."""
    result = {"controls": {}}
    for line in lines:
        words = line.split()
        if not words:
            continue
        if words[0] in ("window", "client"):
            result[words[0]] = tuple(int(w) for w in words[1:5])
        elif words[0] == "owner":
            result["owner"] = int(words[1])
        elif words[0] == "focus":
            result["focus"] = words[1]
        elif words[0] == "control":
            name, cls, x, y, w, h, check, style = words[1:9]
            result["controls"][name] = {
                "class": cls, "x": int(x), "y": int(y), "w": int(w), "h": int(h),
                "check": int(check), "style": int(style, 16)}
    return result


def controls(session):
    """The dialog's window, owner, focus and every control (waits up to ten
    seconds for the dialog to be up); None when there is none."""
    code, lines = run_probe(session)
    if code != 0 or not any(line.startswith("window ") for line in lines):
        return None
    return parse(lines)


def message_count(session):
    """How many message boxes the dialog shows."""
    code, lines = run_probe(session, "messages")
    words = lines[0].split() if lines else []
    if code != 0 or len(words) != 2 or words[0] != "messages":
        raise Failure(f"could not count the dialog's messages: {' / '.join(lines) or 'no output'}")
    return int(words[1])


def message_texts(session):
    """The texts the dialog's message boxes show."""
    code, lines = run_probe(session, "messages")
    if code != 0:
        raise Failure(f"could not read the dialog's messages: {' / '.join(lines) or 'no output'}")
    return [line[len("says "):] for line in lines if line.startswith("says ")]


def captions(session):
    """{element name: (text width, room, weight, extra ink %, face)} for every captioned control."""
    code, lines = run_probe(session, "captions")
    if code != 0:
        raise Failure(f"could not read the dialog's captions: {' / '.join(lines) or 'no output'}")
    found = {}
    for line in lines:
        words = line.split(" ", 6)
        if words[0] == "caption" and len(words) >= 6:
            found[words[1]] = (int(words[2]), int(words[3]), int(words[4]), int(words[5]),
                                    words[6] if len(words) > 6 else "")
    return found


def close(session):
    """Sends the dialog WM_CLOSE, as its title bar's close box does."""
    code, lines = run_probe(session, "close")
    if code != 0:
        raise Failure(f"could not close the dialog: {' / '.join(lines)}")


def move(session, x, y):
    """Moves the dialog's outer top-left to (x, y), screen pixels."""
    code, lines = run_probe(session, "move", x, y)
    if code != 0:
        raise Failure(f"could not move the dialog: {' / '.join(lines)}")


class Host:
    """A window of the probe's own, standing in for the display settings that
    pass their window to "/c:N"; `hwnd` is its number. Closed on exit."""

    def __init__(self, session):
        self.session = session
        self.out = tempfile.TemporaryFile()
        self.proc = subprocess.Popen(["wine", probe_path(session), "host"], env=session.env, cwd=session.temp,
                                     stdin=subprocess.DEVNULL, stdout=self.out, stderr=subprocess.DEVNULL,
                                     start_new_session=True)
        session.procs.append(self.proc)
        self.hwnd = None
        if not wait_for(self._read, 30, 0.1):
            raise Failure("the probe's host window did not come up")

    def _read(self):
        self.out.seek(0)
        for line in self.out.read().decode().splitlines():
            if line.startswith("host "):
                self.hwnd = int(line.split()[1])
                return True
        return False

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        if self.proc.poll() is None:
            self.proc.kill()
            self.proc.wait()
        self.out.close()

"""The real program under Xvfb, natively or under Wine, for the end-to-end
tests: start a private X server, start the saver, drive it with xdotool,
read back the cursor and screenshots, and clean everything up."""

import contextlib
import ctypes
import os
import shutil
import subprocess
import tempfile
import time

from PIL import Image

WINE_ENV = {"WINEDEBUG": "-all", "WINEDLLOVERRIDES": "mscoree,mshtml="}
NOBODY = 65534  # the other user of the cases; the daemons will not run as root


def as_user(user, command):
    """`command` run as that user id, with none of our groups."""
    return ["setpriv", f"--reuid={user}", f"--regid={user}", "--clear-groups", *command]


def end_strays(folder):
    """Kills what outlived a case in `folder`: every process whose HOME lies
    there. GTK programs run with no session bus start one of their own and an
    accessibility bus (dbus-launch's autolaunch, at-spi), which belong to no
    process group of the case and would outlive it."""
    inside = os.path.join(folder, "")
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            with open(f"/proc/{entry}/environ", "rb") as f:
                names = f.read().split(b"\0")
        except OSError:
            continue
        homes = [name[5:].decode(errors="replace") for name in names if name.startswith(b"HOME=")]
        if homes and os.path.join(homes[0], "").startswith(inside):
            with contextlib.suppress(ProcessLookupError):
                os.kill(int(entry), 9)


def wait_for(condition, timeout, interval=0.05):
    """Polls until condition() is true; returns whether it became true."""
    deadline = time.monotonic() + timeout
    while True:
        if condition():
            return True
        if time.monotonic() >= deadline:
            return False
        time.sleep(interval)


def end_all(procs):
    """Kills what a case started, each with the process group it made."""
    for proc in procs:
        if proc.poll() is None:
            try:
                os.killpg(proc.pid, 9)
            except ProcessLookupError:
                pass
            proc.wait()


def ends_within(proc, seconds):
    """Whether `proc` ends within `seconds`."""
    try:
        proc.wait(seconds)
        return True
    except subprocess.TimeoutExpired:
        return False


CLONE_NEWNS = 0x00020000


def private_mounts():
    """This process and what it starts from now on see mounts of their own:
    what a case mounts over the system's folders is seen by nobody else
    (cases run side by side) and goes when the case ends. Takes root."""
    if os.geteuid() != 0:
        raise Skip("mounting over the system's folders takes root")
    libc = ctypes.CDLL(None, use_errno=True)
    check(libc.unshare(CLONE_NEWNS) == 0, f"unshare: {os.strerror(ctypes.get_errno())}")
    subprocess.run(["mount", "--make-rprivate", "/"], check=True)


def bind(source, target):
    """`source` shown at `target` (in this case's own mounts)."""
    subprocess.run(["mount", "--bind", source, target], check=True)


def write_settings(folder, text):
    """`text` as the pelvo.ini in `folder`, with Windows line ends."""
    with open(os.path.join(folder, "pelvo.ini"), "w", newline="\r\n") as f:
        f.write(text)


class Failure(Exception):
    pass


class Skip(Exception):
    """The case cannot run here (a right the machine does not give); the
    message says why."""


SKIP_CODE = 77


def check(condition, message):
    if not condition:
        raise Failure(message)


class Xvfb:
    def __init__(self, width, height, screens=1):
        self.width, self.height = width, height
        read_end, write_end = os.pipe()
        # -noreset: the server would otherwise reset (and centre the pointer)
        # whenever its last client disconnects. Each X screen is as large.
        each = [word for n in range(screens) for word in ("-screen", str(n), f"{width}x{height}x24")]
        self.proc = subprocess.Popen(
            ["Xvfb", "-displayfd", str(write_end), *each, "-noreset", "-nolisten", "tcp"],
            pass_fds=[write_end], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
            start_new_session=True)
        os.close(write_end)
        with os.fdopen(read_end) as f:
            number = f.readline().strip()
        if not number:
            self.proc.kill()
            raise Failure("Xvfb did not start")
        self.display = ":" + number

    def close(self):
        self.proc.terminate()
        try:
            self.proc.wait(5)
        except subprocess.TimeoutExpired:
            self.proc.kill()
            self.proc.wait()


class Session:
    """One test's world: an X server, a folder holding a copy of the program
    (so a pelvo.ini beside it is the test's own), and the processes started."""

    def __init__(self, args, width=1024, height=768, screens=1):
        self.args = args
        self.backend = args.backend
        self.temp = tempfile.mkdtemp(prefix=f"nupika-e2e-{self.backend}-")
        self.folder = os.path.join(self.temp, "ヌピカ saver")
        os.makedirs(self.folder)
        self.program = os.path.join(self.folder, os.path.basename(args.program))
        shutil.copy2(args.program, self.program)
        runtime_dir = os.path.join(self.temp, "run")
        os.makedirs(runtime_dir, mode=0o700)
        self.x = Xvfb(width, height, screens)
        self.env = {
            "PATH": os.environ.get("PATH", "/usr/bin:/bin"),
            "HOME": self.temp,
            "DISPLAY": self.x.display,
            "XDG_RUNTIME_DIR": runtime_dir,
            "LANG": "C.UTF-8",
        }
        # A sanitizer build reports where the run asks it to.
        for name in ("ASAN_OPTIONS", "UBSAN_OPTIONS", "LSAN_OPTIONS"):
            if name in os.environ:
                self.env[name] = os.environ[name]
        if self.backend == "wine":
            self.env.update(WINE_ENV)
            self.env["WINEPREFIX"] = args.prefix
            self.env["HOME"] = os.environ.get("HOME", self.temp)
        self.procs = []
        self.shots = 0

    # -- processes -----------------------------------------------------
    def start(self, *switches, user=None):
        """Starts the program; `user`: as that user id instead of ours."""
        command = [self.program, *switches]
        if self.backend == "wine":
            command = ["wine", *command]
        if user is not None:
            command = as_user(user, command)
        proc = subprocess.Popen(command, env=self.env, cwd=self.temp, stdin=subprocess.DEVNULL,
                                stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                                start_new_session=True)
        proc.started = time.monotonic()
        self.procs.append(proc)
        return proc

    def write_settings(self, text):
        write_settings(self.folder, text)

    def start_saver(self, pointer_at=(0, 0)):
        """Starts the saver with the pointer first at `pointer_at` (None: where
        it is; at the origin a first report is no move) and waits until it
        covers the screen with the pointer hidden."""
        if pointer_at is not None:
            self.xdotool("mousemove", *pointer_at)
        proc = self.start("/s")
        self.wait_ready(proc)
        return proc

    def window_manager(self):
        """Starts openbox on the session's display and waits until it runs."""
        wm = subprocess.Popen(["openbox"], env=self.env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                              start_new_session=True)
        self.procs.append(wm)
        check(wait_for(lambda: bool(self.probe_lines("wm")), 10), "the window manager did not start")
        return wm

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.close()

    def close(self):
        end_all(self.procs)
        if self.backend == "wine":
            subprocess.run(["wineserver", "-k"], env=self.env, stdout=subprocess.DEVNULL,
                           stderr=subprocess.DEVNULL)
            subprocess.run(["wineserver", "-w"], env=self.env, stdout=subprocess.DEVNULL,
                           stderr=subprocess.DEVNULL)
        end_strays(self.temp)
        self.x.close()
        shutil.rmtree(self.temp, ignore_errors=True)

    # -- what the X server shows ---------------------------------------
    def probe(self, what):
        out = subprocess.run([self.args.probe, what], env=self.env, capture_output=True, text=True,
                             timeout=10)
        return out.stdout

    def probe_lines(self, *words):
        out = subprocess.run([self.args.probe, *words], env=self.env, capture_output=True, text=True,
                             timeout=10)
        return [line for line in out.stdout.splitlines() if line.strip()]

    def cursor_hidden(self):
        return self.probe("cursor").strip() == "hidden"

    def full_screen_window(self):
        wanted = f"0 0 {self.x.width} {self.x.height}"
        return any(line.strip() == wanted for line in self.probe("windows").splitlines())

    def saver_ready(self, proc):
        """The saver covers the screen and has hidden the pointer."""
        return proc.poll() is None and self.full_screen_window() and self.cursor_hidden()

    def wait_ready(self, proc, timeout=None):
        timeout = timeout or (20 if self.backend == "wine" else 5)
        check(wait_for(lambda: self.saver_ready(proc), timeout),
              f"the saver did not cover the screen with the pointer hidden within {timeout} s")

    def screenshot(self, name, screen=0):
        """The X screen's root window (the display's first screen unless told)."""
        self.shots += 1
        path = os.path.join(self.args.artifacts, f"{self.shots:02d}-{name}.png")
        os.makedirs(self.args.artifacts, exist_ok=True)
        subprocess.run(["import", "-display", f"{self.x.display}.{screen}", "-window", "root", path],
                       check=True, timeout=20, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        return Image.open(path).convert("RGB")

    # -- input ----------------------------------------------------------
    def xdotool(self, *words):
        subprocess.run(["xdotool", *map(str, words)], env=self.env, check=True, timeout=10)

    def ends_within(self, proc, seconds):
        return ends_within(proc, seconds)

    def at_once(self):
        """How long a start that shows nothing may take to end: under Wine
        the process start itself takes most of it, and over 5 s on a machine
        busy with the other tests."""
        return 1.0 if self.backend == "linux" else 8.0

    def check_ends_unseen(self, proc, name):
        """`proc` ends within at_once() without covering the screen meanwhile."""
        showed = False
        while proc.poll() is None and time.monotonic() - proc.started < 30:
            showed = showed or self.full_screen_window()
            time.sleep(0.02)
        elapsed = time.monotonic() - proc.started
        check(not showed, f"{name!r} showed a window")
        check(elapsed < self.at_once(), f"{name!r}: the process took {elapsed:.1f} s to end")


# -- wine prefix, shared by the wine tests of one run -------------------
FONT_REPLACEMENTS = {
    # Windows fonts the program asks for, drawn with metric-compatible or
    # Japanese fonts that Debian ships.
    "Times New Roman": "Liberation Serif",
    "MS PGothic": "IPAPGothic",
    "ＭＳ Ｐゴシック": "IPAPGothic",
    # Wine links Tahoma, its dialog and title-bar font, to this face for
    # Japanese text: without it, the dialog's title shows boxes.
    "MS UI Gothic": "IPAPGothic",
}


WINE_MARLETT = "/usr/share/wine/fonts/marlett.ttf"


def create_prefix(prefix):
    shutil.rmtree(prefix, ignore_errors=True)
    env = dict(os.environ, WINEPREFIX=prefix, DISPLAY="", **WINE_ENV)
    subprocess.run(["wineboot", "-i"], env=env, check=True, stdout=subprocess.DEVNULL,
                   stderr=subprocess.DEVNULL, timeout=240)
    for name, replacement in FONT_REPLACEMENTS.items():
        subprocess.run(["wine", "reg", "add", r"HKCU\Software\Wine\Fonts\Replacements", "/v", name,
                        "/t", "REG_SZ", "/d", replacement, "/f"], env=env, check=True,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=120)
    # With no window manager on the test's X server, Wine draws the title bar
    # and close box of the settings dialog itself; the close box's cross is a
    # glyph of Wine's Marlett (Debian's fonts-wine), which this Wine finds
    # only in the prefix's font folder.
    if os.path.isfile(WINE_MARLETT):
        fonts = os.path.join(prefix, "drive_c", "windows", "Fonts")
        os.makedirs(fonts, exist_ok=True)
        shutil.copy(WINE_MARLETT, fonts)
    subprocess.run(["wine", "reg", "add", r"HKCU\Software\Wine\X11 Driver", "/v", "Decorated", "/t", "REG_SZ",
                    "/d", "N", "/f"], env=env, check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                   timeout=120)
    subprocess.run(["wineserver", "-w"], env=env, timeout=120)


def remove_prefix(prefix):
    env = dict(os.environ, WINEPREFIX=prefix, **WINE_ENV)
    if os.path.isdir(prefix):
        subprocess.run(["wineserver", "-k"], env=env, stdout=subprocess.DEVNULL,
                       stderr=subprocess.DEVNULL)
    shutil.rmtree(prefix, ignore_errors=True)

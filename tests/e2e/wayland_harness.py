"""A Wayland desktop for one test: headless sway with its own runtime
folder, run as another user (sway will not run as root), a copy of the
program beside its own pelvo.ini, screenshots with grim, keys with wtype
and a pointer driven by the tests' virtual-pointer probe; on request, sway's
Xwayland for X programs."""

import glob
import json
import os
import shutil
import subprocess
import tempfile

from PIL import Image

from harness import NOBODY, as_user, check, end_all, ends_within, wait_for, write_settings

BACKGROUND = (63, 63, 63)  # what headless sway shows where no client draws


def as_nobody(command):
    return as_user(NOBODY, command)


class Sway:
    def __init__(self, args, width=1024, height=768, config="", xwayland=False):
        self.args = args
        self.width, self.height = width, height
        self.temp = tempfile.mkdtemp(prefix="nupika-e2e-wayland-")
        os.chmod(self.temp, 0o755)
        self.folder = os.path.join(self.temp, "ヌピカ saver")
        os.makedirs(self.folder)
        # The program's folder and its pelvo.ini are the desktop user's own.
        os.chown(self.folder, NOBODY, NOBODY)
        self.program = os.path.join(self.folder, os.path.basename(args.program))
        shutil.copy2(args.program, self.program)
        self.run_dir = os.path.join(self.temp, "run")
        self.home = os.path.join(self.temp, "home")
        for folder in (self.run_dir, self.home):
            os.makedirs(folder, mode=0o700)
            os.chown(folder, NOBODY, NOBODY)
        with open(os.path.join(self.temp, "sway.config"), "w") as f:
            f.write(f"output HEADLESS-1 mode {width}x{height}\nxwayland {'enable' if xwayland else 'disable'}\n"
                    f"{config}")
        self.env = {
            "PATH": os.environ.get("PATH", "/usr/bin:/bin"),
            "HOME": self.home,
            "XDG_RUNTIME_DIR": self.run_dir,
            "LANG": "C.UTF-8",
        }
        for name in ("ASAN_OPTIONS", "UBSAN_OPTIONS", "LSAN_OPTIONS"):
            if name in os.environ:
                self.env[name] = os.environ[name]
        self.procs = []
        self.pointer_proc = None
        self.shots = 0
        self.log = open(os.path.join(self.temp, "sway.log"), "w")
        self.sway = subprocess.Popen(
            as_nobody(["sway", "-c", os.path.join(self.temp, "sway.config")]),
            env=dict(self.env, WLR_BACKENDS="headless", WLR_LIBINPUT_NO_DEVICES="1", WLR_RENDERER="pixman"),
            stdin=subprocess.DEVNULL, stdout=self.log, stderr=self.log, start_new_session=True)
        try:
            check(wait_for(self._sockets, 10), "headless sway did not start")
            check(wait_for(lambda: self.swaymsg("-t", "get_outputs").returncode == 0, 5), "sway does not answer")
        except BaseException:
            self.close()
            raise

    def _sockets(self):
        displays = [p for p in glob.glob(os.path.join(self.run_dir, "wayland-*")) if not p.endswith(".lock")]
        ipc = glob.glob(os.path.join(self.run_dir, "sway-ipc.*.sock"))
        if not displays or not ipc:
            return False
        self.env["WAYLAND_DISPLAY"] = os.path.basename(displays[0])
        self.env["SWAYSOCK"] = ipc[0]
        return True

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.close()

    def close(self):
        if self.pointer_proc and self.pointer_proc.poll() is None:
            self.pointer_proc.stdin.close()
            self.pointer_proc.kill()
            self.pointer_proc.wait()
        end_all(self.procs)
        self.kill_sway()
        self.log.close()
        shutil.rmtree(self.temp, ignore_errors=True)

    def kill_sway(self):
        if self.sway.poll() is None:
            os.killpg(self.sway.pid, 9)
            self.sway.wait()

    # -- processes -----------------------------------------------------
    def command(self, *words, **kwargs):
        return subprocess.run(as_nobody(list(words)), env=self.env, capture_output=True, text=True, timeout=20,
                              **kwargs)

    def start(self, *switches, command=None, extra_env=None):
        proc = subprocess.Popen(as_nobody(command or [self.program, *switches]), env=dict(self.env, **(extra_env or {})),
                                cwd=self.temp, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                                stderr=subprocess.DEVNULL, start_new_session=True)
        self.procs.append(proc)
        return proc

    def write_settings(self, text):
        write_settings(self.folder, text)
        os.chown(os.path.join(self.folder, "pelvo.ini"), NOBODY, NOBODY)

    def use_xwayland(self):
        """Sets DISPLAY to sway's Xwayland, as sway sets it for what it starts."""
        path = os.path.join(self.run_dir, "display")
        result = self.swaymsg("exec", f'echo "$DISPLAY" > "{path}.part" && mv "{path}.part" "{path}"')
        check(result.returncode == 0, f"swaymsg exec failed: {result.stderr.strip()}")
        check(wait_for(lambda: os.path.exists(path), 5), "sway ran nothing for exec")
        with open(path) as f:
            display = f.read().strip()
        check(display.startswith(":"), f"sway gives its children DISPLAY={display!r}: no Xwayland")
        self.env["DISPLAY"] = display

    def views(self):
        """The windows sway manages, tiled or floating, from its tree."""
        result = self.swaymsg("-t", "get_tree")
        check(result.returncode == 0, f"swaymsg -t get_tree failed: {result.stderr.strip()}")
        found, nodes = [], [json.loads(result.stdout)]
        while nodes:
            node = nodes.pop()
            if "shell" in node:
                found.append(node)
            nodes += node.get("nodes", []) + node.get("floating_nodes", [])
        return found

    def swaymsg(self, *words):
        return self.command("swaymsg", *words)

    def ends_within(self, proc, seconds):
        return ends_within(proc, seconds)

    # -- what the outputs show -----------------------------------------
    def screenshot(self, name, output=None, cursor=False):
        self.shots += 1
        inside = os.path.join(self.run_dir, "shot.png")
        words = ["grim"] + (["-c"] if cursor else []) + (["-o", output] if output else []) + [inside]
        result = self.command(*words)
        check(result.returncode == 0, f"grim failed: {result.stderr.strip()}")
        os.makedirs(self.args.artifacts, exist_ok=True)
        path = os.path.join(self.args.artifacts, f"{self.shots:02d}-{name}.png")
        shutil.copyfile(inside, path)
        return Image.open(path).convert("RGB")

    def covered(self, output=None):
        """No pixel of the compositor's own background shows any more."""
        shot = self.screenshot("cover", output)
        return BACKGROUND not in (c for _, c in shot.getcolors(shot.width * shot.height))

    def wait_ready(self, proc, output=None, timeout=5):
        check(wait_for(lambda: proc.poll() is None and self.covered(output), timeout, interval=0.2),
              f"the saver did not cover the output within {timeout} s")

    # -- input ------------------------------------------------------------
    def pointer(self, *steps):
        """Drives the virtual pointer, which stays for the session (as a
        mouse would) once the first step has made it."""
        if self.pointer_proc is None:
            self.pointer_proc = subprocess.Popen(as_nobody([self.args.pointer]), env=self.env,
                                                 stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True)
        self.pointer_proc.stdin.write(" ".join(map(str, steps)) + "\n")
        self.pointer_proc.stdin.flush()
        check(self.pointer_proc.stdout.readline().strip() == "ok", f"the pointer probe failed at {steps}")

    def move(self, x, y, extent=None):
        w, h = extent or (self.width, self.height)
        self.pointer("move", x, y, w, h)

    def key(self, *words):
        # wtype's keyboard is new to the seat: the pause lets the clients
        # bind it before the key goes down, as they would have a real one.
        result = self.command("wtype", "-s", "300", *words)
        check(result.returncode == 0, f"wtype failed: {result.stderr.strip()}")

"""The Debian package as Debian builds it and a user meets it: built twice by
dpkg-buildpackage (scripts/package), checked by lintian, its autopkgtest
run, and installed, for this test alone, over the system's folders in a
mount namespace of its own (tests run side by side, and the machine's
folders stay as they were)."""

import glob
import os
import re
import shutil
import subprocess
import tempfile

from clock_cases import DARK_YELLOW, clock_rect, pixels_of
from dialog_cases import ends, start_dialog
from doc_snippets import page_block
from harness import NOBODY, Session, Skip, as_user, check, private_mounts, wait_for
from hosted_cases import preview_shows_the_pet, running_copies, stop_keeping_log, window_shot
from pet_cases import lit_box
from registry import case

TREE = os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", ".."))
PROGRAM = "/usr/libexec/xscreensaver/nupika"
THEME = "/usr/share/applications/screensavers/nupika.desktop"
# The libraries the program must take from Debian's packages, not carry.
SHARED = ("libfltk.so.1.3", "libfontconfig.so.1", "libfreetype.so.6", "libstdc++.so.6")


def build_package(folder):
    """The package's files ({name: path}), made as the README says, into
    `folder`."""
    made = subprocess.run([os.path.join(TREE, "scripts", "package"), folder], capture_output=True, text=True,
                          timeout=900)
    check(made.returncode == 0, f"scripts/package failed:\n{(made.stdout + made.stderr)[-4000:]}")
    return {os.path.basename(p): p for p in glob.glob(os.path.join(folder, "nupika*_*"))}


def install_privately(deb, root):
    """The package's files shown in the system's folders, for this process
    and what it starts only: each folder the package adds to becomes an
    overlay of the package's files over the system's own."""
    subprocess.run(["dpkg-deb", "-x", deb, root], check=True)
    for folder in ("usr/bin", "usr/libexec/xscreensaver", "usr/share/xscreensaver/config", "usr/share/man/man6",
                   "usr/share/doc", "usr/share/applications/screensavers"):
        system = "/" + folder
        check(os.path.isdir(system), f"the system has no {system}")
        subprocess.run(["mount", "-t", "overlay", "overlay", "-o",
                        f"lowerdir={os.path.join(root, folder)}:{system}", system], check=True)


def autopkgtest_passes(deb, folder):
    """debian/tests run by autopkgtest on this machine (the null testbed),
    which installs the package: in a child's mount namespace whose /usr,
    /var and /etc take every write into a throwaway layer."""
    tests = os.path.join(folder, "tests-source")
    shutil.copytree(os.path.join(TREE, "debian"), os.path.join(tests, "debian"))
    layers = os.path.join(folder, "layers")
    os.makedirs(layers)
    script = (f"set -e; mount --make-rprivate /; mount -t tmpfs tmpfs {layers}; "
              "for d in usr var etc; do mkdir -p " + layers + "/$d.up " + layers + "/$d.work; "
              "mount -t overlay overlay -o lowerdir=/$d,upperdir=" + layers + "/$d.up,workdir=" + layers +
              f"/$d.work /$d; done; exec autopkgtest {deb} {tests}/ -- null")
    run = subprocess.run(["unshare", "--mount", "sh", "-c", script], capture_output=True, text=True, timeout=600)
    check(run.returncode == 0 and re.search(r"^installed-saver\s+PASS", run.stdout, re.M),
          f"autopkgtest: {run.returncode}\n{(run.stdout + run.stderr)[-3000:]}")


@case("linux", timeout=1500)
def package_built_as_debian_builds_it(args):
    """dpkg-buildpackage makes the package, byte for byte the same from
    another folder at another time; lintian --pedantic finds nothing to
    say and the package overrides none of it; the program is hardened and
    takes FLTK, fontconfig, FreeType and the C++ runtime from Debian; the
    autopkgtest passes. Installed: `man nupika`; an ordinary user's OK
    stores into ~/.config/nupika/pelvo.ini, which the saver then reads; the
    XScreenSaver switch adds the docs' line once and xscreensaver-settings
    then lists and previews it; MATE's preferences list and preview it, and
    mate-screensaver runs it in its window."""
    if os.geteuid() != 0:
        raise Skip("mounting over the system's folders takes root")
    with tempfile.TemporaryDirectory(prefix="nupika-package-") as folder:
        os.chmod(folder, 0o755)
        first = build_package(os.path.join(folder, "first"))
        debs = sorted(name for name in first if name.endswith(".deb"))
        main = [name for name in debs if name.startswith("nupika_")]
        check(len(main) == 1, f"the build made {sorted(first)}")
        # debian/changelog's version is the project's.
        with open(os.path.join(TREE, "CMakeLists.txt")) as f:
            version = re.search(r"project\(nupika VERSION (\S+)", f.read()).group(1)
        check(main[0].startswith(f"nupika_{version}_"), f"the package {main[0]} is not version {version}")
        deb = first[main[0]]
        changes = [path for name, path in first.items() if name.endswith(".changes")]
        check(len(changes) == 1, f"the build made {sorted(first)}")

        linted = subprocess.run(["lintian", "--pedantic", "-I", "-E", "--tag-display-limit", "0", changes[0]],
                                capture_output=True, text=True, timeout=600)
        said = [line for line in linted.stdout.splitlines() if re.match(r"^[EW]: ", line)]
        check(linted.returncode == 0 and not said, "lintian --pedantic:\n" + linted.stdout + linted.stderr)
        contents = subprocess.run(["dpkg-deb", "-c", deb], capture_output=True, text=True, check=True).stdout
        check("lintian/overrides" not in contents, "the package overrides lintian")
        depends = subprocess.run(["dpkg-deb", "-f", deb, "Depends"], capture_output=True, text=True,
                                 check=True).stdout
        for wanted in ("libfltk1.3", "libfontconfig1", "libfreetype6", "libxrandr2", "fonts-ipafont-gothic |"):
            check(wanted in depends, f"Depends has no {wanted}: {depends}")

        # Another folder, a build that starts after the first ended.
        second = build_package(os.path.join(folder, "second", "elsewhere"))
        check(sorted(n for n in second if n.endswith(".deb")) == debs, f"the second build made {sorted(second)}")
        for name in debs:
            with open(first[name], "rb") as a, open(second[name], "rb") as b:
                check(a.read() == b.read(), f"{name} differs between two builds")

        autopkgtest_passes(deb, folder)

        private_mounts()
        install_privately(deb, os.path.join(folder, "root"))
        check(os.path.realpath("/usr/bin/nupika") == PROGRAM, "nupika on the PATH is not the packaged hack")
        dynamic = subprocess.run(["objdump", "-p", PROGRAM], capture_output=True, text=True, check=True).stdout
        needed = re.findall(r"NEEDED\s+(\S+)", dynamic)
        for library in SHARED:
            check(library in needed, f"the program does not load {library}: {needed}")
        hardened = subprocess.run(["hardening-check", "--nocfprotection", PROGRAM], capture_output=True, text=True)
        check(hardened.returncode == 0, f"hardening-check:\n{hardened.stdout}")

        with Session(args) as session:
            os.chmod(session.temp, 0o755)
            os.chmod(session.env["XDG_RUNTIME_DIR"], 0o777)
            home = os.path.join(session.temp, "home")
            os.makedirs(home)
            subprocess.run(["chown", "-R", f"{NOBODY}:{NOBODY}", home], check=True)
            session.env["HOME"] = home
            session.program = "nupika"  # as a user types it, from the PATH
            user = as_user(NOBODY, ["env", "-i", f"DISPLAY={session.x.display}", f"HOME={home}",
                                    "PATH=/usr/bin:/bin", "LANG=C.UTF-8"])

            page = subprocess.run([*user, "man", "-P", "cat", "nupika"], capture_output=True, text=True, timeout=60)
            check(page.returncode == 0 and "NAME" in page.stdout and "pelvo.ini" in page.stdout,
                  f"man nupika: {page.returncode} {page.stderr.strip()}")

            usage = subprocess.run([*user, "nupika", "--help"], capture_output=True, text=True, timeout=10).stdout
            copy = os.path.join(home, ".config", "nupika", "pelvo.ini")
            check(f"Settings: {copy}" in usage, f"--help names another file:\n{usage}")

            added_to_xscreensaver(args, session, user, home)
            mate_lists_and_runs_it(args, session, user, home)

            dialog = start_dialog(session, "/c", user=NOBODY)
            dialog.click("ClockBox")
            dialog.click("UpperLeftBox")
            dialog.click("OkButton")
            ends(dialog, "OK")
            check(os.path.exists(copy), f"OK stored nothing in {copy}")
            with open(copy, encoding="latin-1") as f:
                stored = f.read()
            check("Val1=1" in stored and "Val5=1" in stored, f"{copy} holds:\n{stored}")
            check(not os.path.exists(os.path.join(os.path.dirname(PROGRAM), "pelvo.ini")),
                  "a file appeared beside the packaged program")

            # The saver reads the user's copy: the clock at the upper left.
            session.start("/s", user=NOBODY)
            box = clock_rect(session, 20, 20)
            check(wait_for(lambda: len(pixels_of(session.screenshot("saver"), DARK_YELLOW, box)) > 30, 10, 0.3),
                  f"no clock at the upper left, as {copy} asks")


# A user's ~/.xscreensaver as the settings tool writes it, Maze chosen: its
# list's lines continued, the last into a blank line.
XSCREENSAVER_FILE = ("# XScreenSaver Preferences File\n"
                     "mode:\t\tone\n"
                     "selected:\t0\n"
                     "programs:\t\t\t\t\t\t\t\t      \\\n"
                     "\t\t\t\tmaze -root\t\t\t\t    \\n\\\n"
                     "\n"
                     "\n"
                     "pointerHysteresis:\t10\n")


def docs_entry():
    """The list entry the packaging page shows."""
    entry = page_block("docs/packaging.md", "xscreensaver-entry").strip()
    check(re.fullmatch(r'"Nupika" \S+ --root', entry) is not None, f"docs/packaging.md shows the entry as {entry!r}")
    return entry


def added_to_xscreensaver(args, session, user, home):
    """`nupika --add-to-xscreensaver` puts the page's entry at the end of the
    user's list, adds the missing timeout and keeps every other byte; the
    second time it writes nothing. With the new entry chosen (as a click in
    its list would), xscreensaver-settings reads the packaged description
    and previews the pet."""
    path = os.path.join(home, ".xscreensaver")
    with open(path, "w") as f:
        f.write(XSCREENSAVER_FILE)
    subprocess.run(["chown", f"{NOBODY}:{NOBODY}", path], check=True)
    command = page_block("docs/packaging.md", "add-to-xscreensaver").split()
    check(command == ["nupika", "--add-to-xscreensaver"], f"the packaging page's command is {command}")
    added = subprocess.run([*user, *command], capture_output=True, text=True, timeout=10)
    entry = docs_entry()
    check(added.returncode == 0 and entry in added.stdout, f"the switch: {added.returncode} {added.stdout}{added.stderr}")
    with open(path) as f:
        listed = f.read()
    blank = XSCREENSAVER_FILE.index("\n\n\npointer") + 1
    check(listed == "timeout:\t0:10:00\n" + XSCREENSAVER_FILE[:blank] + f"\t\t\t\t{entry} \\n\\\n" +
          XSCREENSAVER_FILE[blank:], f"~/.xscreensaver became:\n{listed}")
    before = os.stat(path)
    again = subprocess.run([*user, *command], capture_output=True, text=True, timeout=10)
    after = os.stat(path)
    check(again.returncode == 0 and (after.st_ino, after.st_mtime_ns) == (before.st_ino, before.st_mtime_ns),
          f"the second time: {again.returncode} {again.stdout}{again.stderr}, the file rewritten")

    with open(path, "w") as f:
        f.write(listed.replace("selected:\t0", "selected:\t1"))
    log_path = os.path.join(session.temp, "settings.log")
    with open(log_path, "w") as log:
        proc = subprocess.Popen([*user, "xscreensaver-settings", "--debug"], stdin=subprocess.DEVNULL, stdout=log,
                                stderr=subprocess.STDOUT, start_new_session=True)
    try:
        preview_shows_the_pet(args, session, PROGRAM, proc.pid)
    finally:
        stop_keeping_log(args, proc, log_path)
    with open(log_path, encoding="utf-8", errors="replace") as f:
        log = f.read()
    check("reading /usr/share/xscreensaver/config/nupika.xml" in log,
          "the settings tool read no nupika.xml from the system folder")


# MATE's screen saver's settings, Nupika chosen, in GLib's key file (no
# dconf service to start).
MATE_SETTINGS = """[org/mate/screensaver]
mode='single'
themes=['screensavers-nupika']
lock-enabled=false
"""


def hosted_child(parent_name):
    """The window a running copy of the hack was handed, if its parent is
    `parent_name`."""
    for pid in running_copies(PROGRAM):
        try:
            with open(f"/proc/{pid}/stat") as f:
                parent = f.read().rsplit(")", 1)[1].split()[1]
            with open(f"/proc/{parent}/comm") as f:
                if not parent_name.startswith(f.read().strip()):
                    continue
            with open(f"/proc/{pid}/environ", "rb") as f:
                env = dict(v.split(b"=", 1) for v in f.read().split(b"\0") if b"=" in v)
        except (OSError, IndexError):
            continue
        if b"XSCREENSAVER_WINDOW" in env:
            return env[b"XSCREENSAVER_WINDOW"].decode()
    return None


def pet_in(session, window, name):
    """The window shows the pet alone on black: its lit pixels span one
    frame at most, and more than a few. (MATE sizes its windows after it
    starts the hack, so the walker's places are not those of a fresh start
    at the final size.)"""
    def shown():
        box = lit_box(window_shot(session, window, name))
        return box is not None and 30 <= box[2] - box[0] <= 100 and 30 <= box[3] - box[1] <= 100

    check(wait_for(shown, 10, interval=0.3), f"no pet in {name}'s window {window}")


def mate_lists_and_runs_it(args, session, user, home):
    """With only the package's theme file added to the system's folder,
    mate-screensaver-preferences lists Nupika, chosen, and previews it;
    mate-screensaver, told to start, runs it in its own window."""
    check(os.path.isfile(THEME), f"no {THEME}")
    keyfile = os.path.join(home, ".config", "glib-2.0", "settings", "keyfile")
    os.makedirs(os.path.dirname(keyfile), exist_ok=True)
    with open(keyfile, "w") as f:
        f.write(MATE_SETTINGS)
    subprocess.run(["chown", "-R", f"{NOBODY}:{NOBODY}", os.path.join(home, ".config")], check=True)
    mate = [*user, "GSETTINGS_BACKEND=keyfile", "NO_AT_BRIDGE=1", "dbus-run-session", "--"]
    log_path = os.path.join(session.temp, "mate.log")
    with open(log_path, "w") as log:
        prefs = subprocess.Popen([*mate, "mate-screensaver-preferences"], stdin=subprocess.DEVNULL, stdout=log,
                                 stderr=subprocess.STDOUT, start_new_session=True)
    try:
        check(wait_for(lambda: hosted_child("mate-screensaver-preferences"), 20, interval=0.2),
              "MATE's preferences started no preview of Nupika")
        pet_in(session, hosted_child("mate-screensaver-preferences"), "mate-preferences")
        session.screenshot("mate-preferences")
    finally:
        stop_keeping_log(args, prefs, log_path)

    with open(log_path, "a") as log:
        daemon = subprocess.Popen([*mate, "sh", "-c", "mate-screensaver --no-daemon & sleep 2; "
                                   "mate-screensaver-command --activate; wait"],
                                  stdin=subprocess.DEVNULL, stdout=log, stderr=subprocess.STDOUT,
                                  start_new_session=True)
    try:
        check(wait_for(lambda: hosted_child("mate-screensaver"), 20, interval=0.2),
              "mate-screensaver did not run Nupika")
        pet_in(session, hosted_child("mate-screensaver"), "mate-screensaver")
    finally:
        stop_keeping_log(args, daemon, log_path)

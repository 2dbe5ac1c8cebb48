"""The Debian package as a user meets it: built by CPack, checked by
lintian, and installed, for this test alone, over the system's folders in a
mount namespace of its own (tests run side by side, and the machine's
folders stay as they were)."""

import glob
import os
import subprocess
import tempfile

from clock_cases import DARK_YELLOW, clock_rect, pixels_of
from dialog_cases import ends, start_dialog
from harness import NOBODY, Session, Skip, as_user, check, private_mounts, wait_for
from hosted_cases import preview_shows_the_pet, stop_keeping_log
from registry import case

PROGRAM = "/usr/libexec/xscreensaver/nupika"


def build_package(args, folder):
    """The package, made from the build the tests run against."""
    build = os.path.dirname(args.program)
    made = subprocess.run(["cpack", "--config", os.path.join(build, "CPackConfig.cmake"), "-B", folder],
                          capture_output=True, text=True, timeout=300)
    check(made.returncode == 0, f"cpack failed:\n{made.stdout}{made.stderr}")
    debs = glob.glob(os.path.join(folder, "nupika_*_*.deb"))
    check(len(debs) == 1, f"cpack made {debs}")
    return debs[0]


def install_privately(deb, root):
    """The package's files shown in the system's folders, for this process
    and what it starts only: each folder the package adds to becomes an
    overlay of the package's files over the system's own."""
    subprocess.run(["dpkg-deb", "-x", deb, root], check=True)
    private_mounts()
    for folder in ("usr/bin", "usr/libexec/xscreensaver", "usr/share/xscreensaver/config", "usr/share/man/man6",
                   "usr/share/doc"):
        system = "/" + folder
        check(os.path.isdir(system), f"the system has no {system}")
        subprocess.run(["mount", "-t", "overlay", "overlay", "-o",
                        f"lowerdir={os.path.join(root, folder)}:{system}", system], check=True)


@case("linux", timeout=600)
def package_installed_for_a_user(args):
    """lintian finds no error in the package. Installed, the manual page is
    found by `man nupika`; xscreensaver-settings, with only the package's
    description in the system's folder, previews the hack; and an ordinary
    user's OK stores into ~/.config/nupika/pelvo.ini, which the saver then
    reads."""
    if os.geteuid() != 0:
        raise Skip("mounting over the system's folders takes root")
    with tempfile.TemporaryDirectory(prefix="nupika-package-") as folder:
        deb = build_package(args, folder)
        os.chmod(folder, 0o755)
        linted = subprocess.run(["lintian", "--no-tag-display-limit", deb], capture_output=True, text=True, timeout=300)
        errors = [line for line in linted.stdout.splitlines() if line.startswith("E:")]
        check(not errors, "lintian reports errors:\n" + "\n".join(errors))

        install_privately(deb, os.path.join(folder, "root"))
        check(os.path.realpath("/usr/bin/nupika") == PROGRAM, "nupika on the PATH is not the packaged hack")
        with Session(args) as session:
            os.chmod(session.temp, 0o755)
            os.chmod(session.env["XDG_RUNTIME_DIR"], 0o777)
            home = os.path.join(session.temp, "home")
            os.makedirs(home)
            with open(os.path.join(home, ".xscreensaver"), "w") as f:
                f.write(f'mode: one\nselected: 0\nprograms: "Nupika" {PROGRAM} --root \\n\n')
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

            settings_tool_previews(args, session, user)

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


def settings_tool_previews(args, session, user):
    """xscreensaver-settings finds the packaged description and starts the
    packaged hack in its preview pane, which shows the pet."""
    log_path = os.path.join(session.temp, "settings.log")
    with open(log_path, "w") as log:
        proc = subprocess.Popen([*user, "xscreensaver-settings", "--debug"], stdin=subprocess.DEVNULL, stdout=log,
                                stderr=subprocess.STDOUT, start_new_session=True)
    try:
        preview_shows_the_pet(args, session, PROGRAM)
    finally:
        stop_keeping_log(args, proc, log_path)
    with open(log_path, encoding="utf-8", errors="replace") as f:
        log = f.read()
    check("reading /usr/share/xscreensaver/config/nupika.xml" in log,
          "the settings tool read no nupika.xml from the system folder")

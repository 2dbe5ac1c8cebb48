"""The command sequences the pages print, run as printed and in their order
on a fresh copy of the tree: what a user does on a new clone."""

import contextlib
import glob
import os
import shutil
import subprocess
import tempfile
import zipfile

from doc_snippets import ROOT, page_block
from harness import Session, Skip, check
from saver_cases import check_ended
from registry import case


def fresh_tree(folder):
    """The tree's files as a new clone has them (with what is changed and
    not yet committed), without any build."""
    listed = subprocess.run(["git", "-C", ROOT, "ls-files", "-z", "--cached", "--others", "--exclude-standard"],
                            capture_output=True, timeout=60)
    if listed.returncode != 0:
        raise Skip("the source is no git checkout")
    for name in filter(None, listed.stdout.decode().split("\0")):
        source = os.path.join(ROOT, name)
        if os.path.lexists(source):  # not a file deleted and not yet committed
            os.makedirs(os.path.dirname(os.path.join(folder, name)), exist_ok=True)
            shutil.copy2(source, os.path.join(folder, name), follow_symlinks=False)


def without_root(block):
    """The block with each `sudo apt-get install` a simulation: a test
    installs nothing on the machine."""
    return block.replace("sudo apt-get install", "apt-get install --simulate")


def run_block(block, cwd, env):
    """Each line of a page's block in turn, in one shell, stopping at the
    first that fails; returns what it printed."""
    result = subprocess.run(["bash", "-e", "-c", block], cwd=cwd, env=env, capture_output=True, text=True,
                            timeout=500)
    check(result.returncode == 0, f"the block failed ({result.returncode}):\n{block}\n{result.stdout[-2000:]}"
          f"{result.stderr[-2000:]}")
    return result.stdout


@contextlib.contextmanager
def fresh_clone_after(page, name):
    """Runs the block marked `name` on `page` on a fresh copy of the tree
    with a HOME of its own; yields the copy, the HOME and the environment."""
    with tempfile.TemporaryDirectory(prefix="nupika-clone-") as temp:
        tree, home = os.path.join(temp, "nupika"), os.path.join(temp, "home")
        os.makedirs(home)
        fresh_tree(tree)
        # The machine is shared: a build takes four jobs, not one per core.
        env = {"PATH": "/usr/bin:/bin", "HOME": home, "LANG": "C.UTF-8", "CMAKE_BUILD_PARALLEL_LEVEL": "4"}
        printed = run_block(without_root(page_block(page, name)), tree, env)
        yield tree, home, env, printed


@case("linux", timeout=600)
def own_folder_install_on_a_fresh_clone(args):
    """The README's commands for a folder of one's own: they install the
    program, its link on the PATH, the manual page, which man then finds,
    and the hack's description; the linked program runs."""
    with fresh_clone_after("README.md", "own-folder-commands") as (_, home, env, _printed):
        local = os.path.join(home, ".local")
        for path in ("lib/nupika/nupika", "bin/nupika", "share/man/man6/nupika.6.gz",
                     "share/xscreensaver/config/nupika.xml"):
            check(os.path.exists(os.path.join(local, path)), f"the install put no ~/.local/{path}")
        env["PATH"] = f"{local}/bin:{env['PATH']}"
        found = subprocess.run(["man", "-w", "nupika"], env=env, capture_output=True, text=True, timeout=20)
        check(found.stdout.strip() == os.path.join(local, "share/man/man6/nupika.6.gz"),
              f"man finds {found.stdout.strip() or found.stderr.strip()!r}, not the installed page")
        usage = subprocess.run(["nupika", "--help"], env=env, capture_output=True, text=True, timeout=20)
        check(usage.returncode == 0 and os.path.join(local, "lib/nupika/pelvo.ini") in usage.stdout,
              f"the installed program's --help said {usage.stdout!r} ({usage.returncode})")


@case("linux", timeout=900)
def package_on_a_fresh_clone(args):
    """The README's commands for the Debian package: they build it, and apt
    would install it (simulated)."""
    with fresh_clone_after("README.md", "package-commands") as (tree, _, _env, printed):
        packages = glob.glob(os.path.join(tree, "build", "linux", "nupika_*.deb"))
        check(len(packages) == 1, f"the commands made {len(packages)} packages")
        check("\nInst nupika " in printed, "apt would not install the package")


@case("linux", timeout=600)
def windows_build_on_a_fresh_clone(args):
    """The Windows page's commands: nupika.scr and the zip the README
    names, holding the saver, its README and its licences."""
    with fresh_clone_after("docs/windows.md", "windows-build-commands") as (tree, _, _env, _printed):
        build = os.path.join(tree, "build", "win32")
        check(os.path.exists(os.path.join(build, "nupika.scr")), "the commands made no build/win32/nupika.scr")
        zips = glob.glob(os.path.join(build, "nupika-*-windows.zip"))
        check(len(zips) == 1, f"the commands made {len(zips)} zips")
        with zipfile.ZipFile(zips[0]) as z:
            names = sorted(z.namelist())
        check(names == ["LICENCES.txt", "README.txt", "nupika.scr"], f"the zip holds {names}")


@case("linux", timeout=600)
def scripts_run_on_a_fresh_clone(args):
    """The README's first command for a checkout, on a fresh copy of the
    tree: it builds the program and starts the saver, which covers the
    screen and ends on a key. (The block's other command, scripts/test, is
    the whole test suite.)"""
    first = page_block("README.md", "checkout-commands").splitlines()[0].split("#")[0].strip()
    check(first.startswith("scripts/run"), f"the README's commands for a checkout start with {first!r}")
    with Session(args) as session, tempfile.TemporaryDirectory(prefix="nupika-clone-") as temp:
        tree = os.path.join(temp, "nupika")
        fresh_tree(tree)
        env = dict(session.env, CMAKE_BUILD_PARALLEL_LEVEL="4")
        session.xdotool("mousemove", 0, 0)
        proc = subprocess.Popen(["bash", "-e", "-c", first], cwd=tree, env=env, stdin=subprocess.DEVNULL,
                                stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, start_new_session=True)
        session.procs.append(proc)
        session.wait_ready(proc, timeout=400)
        session.xdotool("key", "a")
        check_ended(session, proc, "a key after scripts/run")
        check(proc.returncode == 0, f"scripts/run ended with {proc.returncode}")

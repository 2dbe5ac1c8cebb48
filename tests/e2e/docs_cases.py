"""The command sequences the pages print, run as printed and in their order
on a fresh copy of the tree: what a user does on a new clone."""

import os
import shutil
import subprocess
import tempfile

from doc_snippets import ROOT, page_block
from harness import Skip, check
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


def run_block(block, cwd, env):
    """Each line of a page's block in turn, in one shell, stopping at the
    first that fails; returns what it printed."""
    result = subprocess.run(["bash", "-e", "-c", block], cwd=cwd, env=env, capture_output=True, text=True,
                            timeout=500)
    check(result.returncode == 0, f"the block failed ({result.returncode}):\n{block}\n{result.stdout[-2000:]}"
          f"{result.stderr[-2000:]}")
    return result.stdout


@case("linux", timeout=600)
def own_folder_install_on_a_fresh_clone(args):
    """The README's commands for a folder of one's own, on a fresh copy of
    the tree with a HOME of the test's own: they install the program, its
    link on the PATH, the manual page, which man then finds, and the hack's
    description; the linked program runs."""
    with tempfile.TemporaryDirectory(prefix="nupika-clone-") as temp:
        tree, home = os.path.join(temp, "nupika"), os.path.join(temp, "home")
        os.makedirs(home)
        fresh_tree(tree)
        # The machine is shared: the build takes four jobs, not one per core.
        env = {"PATH": "/usr/bin:/bin", "HOME": home, "LANG": "C.UTF-8", "CMAKE_BUILD_PARALLEL_LEVEL": "4"}
        run_block(page_block("README.md", "own-folder-commands"), tree, env)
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

"""Every C++ source of the checkout (git ls-files, so no build folder counts)
is as clang-format leaves it with the tree's .clang-format. Other major
versions of clang-format lay the same code out otherwise, so the check takes
the one the tree is formatted with, Debian 12's; where it is missing, or the
clang-format there is another version, the check is skipped, except in CI
(CI=true), which must run it."""

import os
import re
import shutil
import subprocess
import sys

ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..")
MAJOR = 14
SKIPPED = 77  # the test's SKIP_RETURN_CODE
FIX = "clang-format -i $(git ls-files '*.cpp' '*.h')"


def cannot_check(why):
    if os.environ.get("CI") == "true":
        print(f"clang_format: {why}; CI checks the sources with clang-format {MAJOR} (scripts/setup --all)")
        return 1
    print(f"clang_format: skipped: {why}")
    return SKIPPED


def tool():
    """The clang-format to run: $CLANG_FORMAT, else clang-format-14, else clang-format."""
    named = os.environ.get("CLANG_FORMAT")
    if named:
        return shutil.which(named)
    return shutil.which(f"clang-format-{MAJOR}") or shutil.which("clang-format")


def major_version(program):
    answer = subprocess.run([program, "--version"], capture_output=True, text=True).stdout
    found = re.search(r"version (\d+)\.", answer)
    return (int(found.group(1)) if found else None), answer.strip()


def sources():
    listed = subprocess.run(["git", "ls-files", "-z", "*.cpp", "*.h"], cwd=ROOT, capture_output=True, text=True)
    if listed.returncode != 0:
        return None
    # A file deleted but not yet committed is no source to check.
    return [name for name in listed.stdout.split("\0") if name and os.path.exists(os.path.join(ROOT, name))]


def main():
    program = tool()
    if not program:
        return cannot_check(f"no clang-format {MAJOR} is installed")
    major, answer = major_version(program)
    if major != MAJOR:
        return cannot_check(f"{program} is \"{answer}\", not clang-format {MAJOR}, which formats otherwise")
    files = sources() if shutil.which("git") else None
    if files is None:
        return cannot_check("not a git checkout: no list of the tree's sources")
    checked = subprocess.run([program, "--dry-run", "-Werror", "--style=file", *files], cwd=ROOT,
                             capture_output=True, text=True)
    if checked.returncode != 0:
        differ = sorted(set(re.findall(r"^(\S[^:\n]*):\d+:\d+: error:", checked.stderr, re.M)))
        print(checked.stderr[:20000], end="")
        print(f"clang_format: {len(differ)} file(s) not as clang-format {MAJOR} leaves them:")
        for name in differ:
            print(f"  {name}")
        print(f"clang_format: format them with: {FIX}")
        return 1
    print(f"clang_format: {len(files)} sources as clang-format {MAJOR} leaves them")
    return 0


if __name__ == "__main__":
    sys.exit(main())

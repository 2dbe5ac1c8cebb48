"""Every code block of README.md, docs/*.md and the manual page is one the
tests run: marked by a name (`<!-- NAME -->` ... `<!-- /NAME -->` on a
page, `; example: NAME` in the manual page's source) that a case under
tests/e2e reads, or, on a page, marked `<!-- not run: REASON -->`. A block
added without a test fails here, so a page and its test cannot drift."""

import glob
import os
import re
import sys

ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..")
FENCE = re.compile(r"^(```|~~~)")


def test_sources():
    text = ""
    for path in glob.glob(os.path.join(ROOT, "tests", "e2e", "*.py")):
        with open(path, encoding="utf-8") as f:
            text += f.read()
    return text


def read(tests, name):
    return f'"{name}"' in tests


def page_lines(path):
    with open(path, encoding="utf-8") as f:
        return f.read().split("\n")


def block_starts(lines):
    """The numbers (from 1) of the lines that open a code block."""
    fenced = False
    for number, line in enumerate(lines, 1):
        if FENCE.match(line):
            fenced = not fenced
            if fenced:
                yield number


def page_faults(path, tests):
    lines = page_lines(path)
    where = os.path.relpath(path, ROOT)
    for number in block_starts(lines):
        before = lines[number - 2].strip() if number > 1 else ""
        mark = re.fullmatch(r"<!-- (.+?) -->", before)
        if not mark:
            yield f"{where}:{number}: a code block with no mark before it"
            continue
        name = mark.group(1)
        if name.startswith("not run: "):
            continue
        end = next((n for n in range(number, len(lines)) if FENCE.match(lines[n])), None)
        if end is None or end + 1 >= len(lines) or lines[end + 1].strip() != f"<!-- /{name} -->":
            yield f"{where}:{number}: the block marked {name} does not end with <!-- /{name} -->"
        if not read(tests, name):
            yield f"{where}:{number}: no case under tests/e2e reads the block marked {name}"


def manual_faults(path, tests):
    lines = page_lines(path)
    for number in block_starts(lines):
        mark = re.fullmatch(r"; example: (\S+)", lines[number - 2] if number > 1 else "")
        if not mark:
            yield f"docs/nupika.6.scd:{number}: a code block with no '; example: NAME' line before it"
        elif not read(tests, mark.group(1)):
            yield f"docs/nupika.6.scd:{number}: no case under tests/e2e reads the example {mark.group(1)}"


def main():
    tests = test_sources()
    pages = [os.path.join(ROOT, "README.md")] + sorted(glob.glob(os.path.join(ROOT, "docs", "*.md")))
    faults = [fault for page in pages for fault in page_faults(page, tests)]
    faults += manual_faults(os.path.join(ROOT, "docs", "nupika.6.scd"), tests)
    for fault in faults:
        print(fault)
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())

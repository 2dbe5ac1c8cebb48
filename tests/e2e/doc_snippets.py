"""The lines the pages tell users to copy, read from the pages themselves,
so that what a page prints is what the tests run: a code block of a
Markdown page between `<!-- NAME -->` and `<!-- /NAME -->`, and a block of
the manual page's EXAMPLES as man shows it (scdoc drops the backslash of a
lone `\\n`, so its source is not what the user sees), the one after its
`; example: NAME` line."""

import os
import re
import subprocess
import tempfile

from harness import check

ROOT = os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", ".."))
MANUAL = os.path.join(ROOT, "docs", "nupika.6.scd")
# Where the manual page's lines name the program: the package's place.
PACKAGE_PROGRAM = "/usr/libexec/xscreensaver/nupika"


def page_block(page, name):
    """The code block marked NAME on `page` (a path from the top of the tree)."""
    with open(os.path.join(ROOT, page), encoding="utf-8") as f:
        text = f.read()
    start, end = f"<!-- {name} -->", f"<!-- /{name} -->"
    check(start in text and end in text, f"{page} has no block marked {name}")
    block = text.split(start, 1)[1].split(end, 1)[0].strip()
    check(block.startswith("```") and block.endswith("```"), f"the block marked {name} on {page} is no code block")
    return block.split("\n", 1)[1].rsplit("```", 1)[0]


def manual_text():
    """The manual page as man shows it, wide enough for no line to wrap."""
    with open(MANUAL, "rb") as source, tempfile.NamedTemporaryFile(suffix=".6") as page:
        subprocess.run(["scdoc"], stdin=source, stdout=page, check=True, timeout=20)
        page.flush()
        shown = subprocess.run(["man", "-l", page.name], capture_output=True, text=True, check=True, timeout=20,
                               env=dict(os.environ, MANWIDTH="250", LANG="C.UTF-8")).stdout
    return re.sub(".\b", "", shown)  # no overstrike, should a man make it


def manual_example(name):
    """The block of the manual page's EXAMPLES after `; example: NAME`, as
    shown, its indent taken off."""
    with open(MANUAL, encoding="utf-8") as f:
        source = f.read()
    names = re.findall(r"^; example: (\S+)\n```", source, re.M)
    check(name in names, f"the manual page marks no example {name} right before a code block")
    section = manual_text().split("\nEXAMPLES\n", 1)[1]
    section = re.split(r"\n(?=\S)", section, maxsplit=1)[0]  # up to the next heading
    # Prose stands at the section's indent, a code block deeper.
    paragraphs = [p for p in re.split(r"\n\s*\n", section) if p.strip()]
    prose = min(len(line) - len(line.lstrip()) for p in paragraphs for line in p.splitlines())
    blocks = [p for p in paragraphs if all(len(line) - len(line.lstrip()) > prose for line in p.splitlines())]
    check(len(blocks) == len(names), f"the manual page shows {len(blocks)} example blocks for {len(names)} marked")
    lines = blocks[names.index(name)].splitlines()
    indent = min(len(line) - len(line.lstrip()) for line in lines)
    return "\n".join(line[indent:] for line in lines) + "\n"

"""Every relative link and picture in README.md and docs/ names a file that
is there, and a link to a heading of a page names a heading it has."""

import os
import re
import sys

ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..")
# [text](target) and ![alt](target), the target up to a blank or the closing
# parenthesis; <img src="target">.
LINK = re.compile(r"!?\[[^\]]*\]\(\s*<?([^)\s>]+)>?(?:\s+\"[^\"]*\")?\s*\)")
IMG = re.compile(r"<img\s[^>]*src=\"([^\"]+)\"")
FENCE = re.compile(r"^(```|~~~)")


def pages():
    yield os.path.join(ROOT, "README.md")
    docs = os.path.join(ROOT, "docs")
    for name in sorted(os.listdir(docs)):
        if name.endswith(".md"):
            yield os.path.join(docs, name)


def prose(path):
    """The page's lines outside code blocks, with inline code taken out."""
    fenced = False
    with open(path, encoding="utf-8") as f:
        for number, line in enumerate(f, 1):
            if FENCE.match(line.lstrip()):
                fenced = not fenced
                continue
            if not fenced:
                yield number, re.sub(r"`[^`]*`", "", line)


def anchor(heading):
    """The anchor GitHub gives a heading."""
    text = re.sub(r"[^\w\- ]", "", heading.strip().lower())
    return text.replace(" ", "-")


def anchors(path):
    return {anchor(line.lstrip("#")) for _, line in prose(path) if line.startswith("#")}


def broken():
    for page in pages():
        here = os.path.dirname(page)
        for number, line in prose(page):
            for target in LINK.findall(line) + IMG.findall(line):
                if re.match(r"^[a-z][a-z0-9+.-]*:", target):
                    continue  # https:, mailto: and the like
                path, _, heading = target.partition("#")
                where = os.path.normpath(os.path.join(here, path)) if path else page
                name = f"{os.path.relpath(page, ROOT)}:{number}: {target}"
                if not os.path.exists(where):
                    yield f"{name}: no such file"
                elif heading and where.endswith(".md") and heading not in anchors(where):
                    yield f"{name}: no such heading"


def main():
    faults = list(broken())
    for fault in faults:
        print(fault)
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())

"""Each block of the manual page's EXAMPLES shows as its source writes it,
scdoc's escaped backslashes aside: a lone backslash, which scdoc drops
(`\\n` shows as `n`), would have users copy a line that fails."""

import os
import re
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "e2e"))
from doc_snippets import MANUAL, manual_example  # noqa: E402
from harness import Failure  # noqa: E402


def faults():
    with open(MANUAL, encoding="utf-8") as f:
        source = f.read()
    for name, block in re.findall(r"^; example: (\S+)\n```\n(.*?)^```", source, re.M | re.S):
        meant = block.replace("\\\\", "\\")
        try:
            shown = manual_example(name)
        except Failure as failure:
            yield f"{name}: {failure}"
            continue
        if shown != meant:
            yield f"{name}: the source writes\n{meant}but man shows\n{shown}"


def main():
    found = list(faults())
    for fault in found:
        print(fault)
    return 1 if found else 0


if __name__ == "__main__":
    sys.exit(main())

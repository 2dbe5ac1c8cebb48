"""What the tests look for on the screen, read from the program's own
tables by the layout tool (layout.cpp): the dialog's controls in pixels, its
title and the order of the pet's frames."""

import functools
import os
import subprocess

TOOL = None  # the layout tool; run.py sets it


def _lines(*words):
    return subprocess.run([TOOL, *words], capture_output=True, text=True, check=True).stdout.splitlines()


@functools.lru_cache(maxsize=None)
def dialog(dpi=96):
    """(client size (w, h), {name: (x, y, w, h)} in table order), pixels at `dpi`."""
    lines = _lines("dialog", str(dpi))
    client = tuple(map(int, lines[0].split()[1:]))
    controls = {}
    for line in lines[1:]:
        name, *rect = line.split()
        controls[name] = tuple(map(int, rect))
    return client, controls


@functools.lru_cache(maxsize=None)
def title():
    """The dialog's title."""
    return _lines("title")[0]


@functools.lru_cache(maxsize=None)
def frames():
    """The pet's frames' file names, without their extension, frame 0 first."""
    return [os.path.splitext(os.path.basename(line))[0] for line in _lines("frames")]

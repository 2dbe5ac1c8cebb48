"""The end-to-end cases, each registered where it is written with the systems
it runs on. run.py imports every case module, runs one case and lists them
all; CTest adds a test e2e.SYSTEM.NAME for each line of that list."""

import collections

SYSTEMS = ("linux", "wine", "wayland")

Case = collections.namedtuple("Case", "function timeout")

# (system, name) -> Case
CASES = {}


def case(*systems, name=None, timeout=None):
    """Registers the function below as the case `name` (its own name unless
    given) on each of `systems`; `timeout` (seconds) where the system's
    usual one is too short."""
    def register(function):
        for system in systems:
            if system not in SYSTEMS:
                raise ValueError(f"{function.__name__}: no system {system!r}")
            key = (system, name or function.__name__)
            if key in CASES:
                raise ValueError(f"case {system}.{key[1]} registered twice")
            CASES[key] = Case(function, timeout)
        return function
    return register

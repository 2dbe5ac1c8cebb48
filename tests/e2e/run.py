#!/usr/bin/python3
"""Runs one end-to-end case against the real program, on any system; lists
the cases for CTest.

  run.py --backend linux|wine --case NAME --program PATH --probe PATH --track PATH --layout PATH --frames DIR --artifacts DIR [--prefix DIR]
  run.py --backend wayland --case NAME --program PATH --pointer PATH --inhibitor PATH --kwin-probe PATH --track PATH --layout PATH --frames DIR --artifacts DIR
  run.py --backend wine --create-prefix DIR | --remove-prefix DIR
  run.py --list    one line "SYSTEM NAME [timeout=SECONDS]" a case
"""

import argparse
import glob
import importlib
import os
import sys
import time
import traceback

import geometry
import harness
import registry

# Every *_cases.py beside this file registers its cases as it is imported.
MODULES = [importlib.import_module(os.path.basename(path)[:-3])
           for path in sorted(glob.glob(os.path.join(os.path.dirname(os.path.abspath(__file__)), "*_cases.py")))]


def find(system, name):
    found = registry.CASES.get((system, name))
    if not found:
        raise SystemExit(f"no case {system}.{name}")
    return found.function


def list_cases():
    for (system, name), found in sorted(registry.CASES.items()):
        print(system, name, *([f"timeout={found.timeout}"] if found.timeout else []))


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--list", action="store_true")
    parser.add_argument("--backend", choices=registry.SYSTEMS)
    parser.add_argument("--case")
    parser.add_argument("--program")
    parser.add_argument("--probe")
    parser.add_argument("--pointer")
    parser.add_argument("--inhibitor")
    parser.add_argument("--kwin-probe")
    parser.add_argument("--track")
    parser.add_argument("--layout")
    parser.add_argument("--frames")
    parser.add_argument("--artifacts", default="e2e-artifacts")
    parser.add_argument("--prefix")
    parser.add_argument("--create-prefix")
    parser.add_argument("--remove-prefix")
    args = parser.parse_args()

    if args.list:
        list_cases()
        return 0
    if args.create_prefix:
        harness.create_prefix(args.create_prefix)
        return 0
    if args.remove_prefix:
        harness.remove_prefix(args.remove_prefix)
        return 0

    geometry.TOOL = args.layout
    case = find(args.backend, args.case)
    started = time.monotonic()
    try:
        case(args)
    except harness.Skip as reason:
        print(f"SKIPPED {args.backend}/{args.case}: {reason}")
        return harness.SKIP_CODE
    except harness.Failure as failure:
        print(f"FAILED {args.backend}/{args.case}: {failure}")
        print("0 passed, 1 failed")
        return 1
    except Exception:
        traceback.print_exc()
        print("0 passed, 1 failed")
        return 1
    print(f"passed {args.backend}/{args.case} in {time.monotonic() - started:.1f} s")
    return 0


if __name__ == "__main__":
    sys.exit(main())

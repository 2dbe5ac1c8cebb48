#!/usr/bin/python3
"""Runs one end-to-end case against the real program.

  run.py --backend linux|wine --case NAME --program PATH --probe PATH --track PATH --layout PATH --artifacts DIR [--prefix DIR]
  run.py --backend wine --create-prefix DIR | --remove-prefix DIR
"""

import argparse
import sys
import time
import traceback

import clock_cases
import daemon_cases
import desktop_cases
import dialog_cases
import fitting_cases
import geometry
import harness
import hardening_cases
import hosted_cases
import package_cases
import pet_cases
import saver_cases
import screens_cases
import session_cases
import settings_file_cases
import win32_dialog_cases

CASES = {**saver_cases.CASES, **saver_cases.LINUX_ONLY, **pet_cases.CASES, **clock_cases.CASES,
         **dialog_cases.CASES, **dialog_cases.LINUX_ONLY,
         **hosted_cases.CASES, **win32_dialog_cases.CASES,
         **hardening_cases.CASES, **hardening_cases.LINUX_ONLY, **hardening_cases.WINE_ONLY,
         **screens_cases.CASES, **desktop_cases.CASES, **fitting_cases.CASES,
         **daemon_cases.CASES, **package_cases.CASES, **session_cases.CASES,
         **settings_file_cases.CASES, **settings_file_cases.LINUX_ONLY}


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--backend", choices=["linux", "wine"], required=True)
    parser.add_argument("--case")
    parser.add_argument("--program")
    parser.add_argument("--probe")
    parser.add_argument("--track")
    parser.add_argument("--layout")
    parser.add_argument("--frames")
    parser.add_argument("--artifacts", default="e2e-artifacts")
    parser.add_argument("--prefix")
    parser.add_argument("--create-prefix")
    parser.add_argument("--remove-prefix")
    args = parser.parse_args()

    if args.create_prefix:
        harness.create_prefix(args.create_prefix)
        return 0
    if args.remove_prefix:
        harness.remove_prefix(args.remove_prefix)
        return 0

    geometry.TOOL = args.layout
    case = CASES[args.case]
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

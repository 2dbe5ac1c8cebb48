#!/bin/sh
# Runs profile_cases.exe (the Windows build's) under Wine, in the Wine prefix
# the wine tests share. A console program: no display.
exe=$1
export WINEPREFIX="$2" WINEDLLOVERRIDES="mscoree,mshtml=" WINEDEBUG=-all DISPLAY=
if [ ! -f "$exe" ]; then
  echo "FAILED: $exe is missing; build it with:" >&2
  echo "  cmake --preset win32 && cmake --build --preset win32 --target profile_cases" >&2
  exit 1
fi
# A UTF-8 locale lets Wine name the Japanese folders on disk; the prefix's
# code page stays 1252, so the table's 8-bit bytes pass Wine's ANSI files
# unchanged.
export LC_ALL=C.UTF-8
# The next test finds no wineserver of ours left running.
trap 'wineserver -k >/dev/null 2>&1' EXIT
trap 'exit 130' INT TERM
wine "$exe"

#!/bin/sh
# Runs profile_cases.exe (the Windows build's) under Wine, in a Wine prefix
# made for this run and removed after it. A console program: no display.
exe=$1
if [ ! -f "$exe" ]; then
  echo "FAILED: $exe is missing; build it with:" >&2
  echo "  cmake --preset win32 && cmake --build --preset win32 --target profile_cases" >&2
  exit 1
fi
for tool in wine wineboot wineserver; do
  command -v "$tool" >/dev/null 2>&1 || { echo "FAILED: $tool is not installed" >&2; exit 1; }
done

prefix=$(mktemp -d "${TMPDIR:-/tmp}/nupika-wine.XXXXXX") || exit 1
export WINEPREFIX="$prefix" WINEDLLOVERRIDES="mscoree,mshtml=" WINEDEBUG=-all DISPLAY=
# A UTF-8 locale lets Wine name the Japanese folders on disk; the prefix's
# code page stays 1252, so the table's 8-bit bytes pass Wine's ANSI files
# unchanged.
export LC_ALL=C.UTF-8
cleanup() {
  wineserver -k >/dev/null 2>&1
  rm -rf "$prefix"
}
trap cleanup EXIT
trap 'exit 130' INT TERM

if ! wineboot -i >/dev/null 2>&1; then
  echo "FAILED: wineboot -i could not make the prefix" >&2
  exit 1
fi
wine "$exe"

"""The Windows build's OK under Wine keeps what the Unix file has: its mode,
its extended attributes, its other name's share of the text, its encoding,
and leaves nothing beside it. Run by the test "wine.profile_keeps_the_file"
with profile_cases.exe's "--edit"."""
import os
import stat
import subprocess
import sys
import tempfile

exe, prefix = sys.argv[1], sys.argv[2]
env = dict(os.environ, WINEPREFIX=prefix, WINEDLLOVERRIDES="mscoree,mshtml=", WINEDEBUG="-all", DISPLAY="",
           LC_ALL="C.UTF-8")


def utf16(text):
    return b"\xff\xfe" + text.encode("utf-16-le")


CASES = [
    # name, bytes before, mode, bytes after storing Val1=1
    ("UTF-8 with its mark, private", b"\xef\xbb\xbf[time]\r\nVal1=0\r\n", 0o600, b"\xef\xbb\xbf[time]\r\nVal1=1\r\n"),
    ("UTF-16", utf16("[time]\r\nVal1=0\r\n"), 0o644, utf16("[time]\r\nVal1=1\r\n")),
    ("CR line ends, readable by the group only", b"[time]\rVal1=0\r", 0o640, b"[time]\rVal1=1\r"),
]

failed = 0
try:
    for name, before, mode, after in CASES:
        with tempfile.TemporaryDirectory(prefix="nupika wine file ") as folder:
            path = os.path.join(folder, "pelvo.ini")
            with open(path, "wb") as f:
                f.write(before)
            os.chmod(path, mode)
            attributes = True
            try:
                os.setxattr(path, "user.nupika", b"mine")
            except OSError:
                attributes = False
            other = os.path.join(folder, "other name.ini")
            os.link(path, other)
            result = subprocess.run(["wine", exe, "--edit", "Z:" + path.replace("/", "\\"), "time", "Val1", "1"],
                                    env=env, capture_output=True, timeout=120)
            problems = []
            if result.returncode != 0:
                problems.append(f"--edit answered {result.returncode}: {result.stdout!r} {result.stderr[-300:]!r}")
            with open(path, "rb") as f:
                text = f.read()
            if text != after:
                problems.append(f"file {text!r}, wanted {after!r}")
            with open(other, "rb") as f:
                if f.read() != after:
                    problems.append("the other name keeps the old text")
            if stat.S_IMODE(os.stat(path).st_mode) != mode:
                problems.append(f"mode {oct(stat.S_IMODE(os.stat(path).st_mode))}, wanted {oct(mode)}")
            if attributes and os.getxattr(path, "user.nupika") != b"mine":
                problems.append("the extended attribute is gone")
            left = sorted(set(os.listdir(folder)) - {"pelvo.ini", "other name.ini"})
            if left:
                problems.append(f"left beside it: {left}")
            print(("ok    " if not problems else "FAIL  ") + name)
            for p in problems:
                print("      " + p)
            failed += bool(problems)
finally:
    subprocess.run(["wineserver", "-k"], env=env, capture_output=True)
sys.exit(1 if failed else 0)

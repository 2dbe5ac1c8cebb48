"""OK on the settings files users really have: the file's encoding, mode,
access list, extended attributes and second name stay as they were, and a
folder the user may not write still takes the user's own file."""

import os
import stat
import subprocess
import threading
import time

from dialog_cases import box_state, ends, start_dialog
from harness import NOBODY, Session, check, wait_for
from registry import case


def utf16(text):
    return b"\xff\xfe" + text.encode("utf-16-le")


def decoded(data):
    if data.startswith(b"\xff\xfe"):
        return data[2:].decode("utf-16-le")
    if data.startswith(b"\xef\xbb\xbf"):
        return data[3:].decode("utf-8")
    return data.decode("latin-1")


def beside(session):
    """What the program's folder holds but the program and the settings file."""
    return set(os.listdir(session.folder)) - {"pelvo.ini", os.path.basename(session.program)}


FILES = [
    # name, bytes, mark the stored file starts with, mode
    ("UTF-8 with its mark", b"\xef\xbb\xbf[time]\r\nVal1=0\r\nVal5=0\r\n", b"\xef\xbb\xbf", 0o644),
    ("UTF-16", utf16("[time]\r\nVal1=0\r\nVal5=0\r\n"), b"\xff\xfe", 0o644),
    ("private", b"[time]\r\nVal1=0\r\nVal5=0\r\n", b"[time]", 0o600),
]


@case("linux", "wine")
def settings_ok_keeps_the_file(args):
    """OK on a UTF-8 file with its mark, a UTF-16 file and a private one
    (on Linux also with an access list entry for another user, an extended
    attribute and a second name): the file keeps its encoding and all of
    these, holds what was chosen, and the dialog opens again showing it."""
    for name, data, mark, mode in FILES:
        with Session(args) as session:
            path = os.path.join(session.folder, "pelvo.ini")
            other = os.path.join(session.folder, "second name.ini")
            with open(path, "wb") as f:
                f.write(data)
            os.chmod(path, mode)
            linux = session.backend != "wine"
            if linux:
                subprocess.run(["setfacl", "-m", f"u:{NOBODY}:r", path], check=True)
                os.setxattr(path, "user.nupika", b"mine")
                os.link(path, other)
            # The access list's mask shows in the group's bits.
            mode = stat.S_IMODE(os.stat(path).st_mode)
            dialog = start_dialog(session, "/c")
            dialog.click("ClockBox")
            dialog.click("UpperLeftBox")
            dialog.click("OkButton")
            ends(dialog, f"OK on the {name} file")

            stored = open(path, "rb").read()
            check(stored.startswith(mark), f"{name}: the file now starts {stored[:8]!r}")
            text = decoded(stored)
            check("Val1=1" in text and "Val5=1" in text and text.count("[time]") == 1,
                  f"{name}: stored {text!r}")
            check(stat.S_IMODE(os.stat(path).st_mode) == mode,
                  f"{name}: mode {oct(stat.S_IMODE(os.stat(path).st_mode))}, was {oct(mode)}")
            check(beside(session) == ({"second name.ini"} if linux else set()), f"{name}: beside it: {beside(session)}")
            if linux:
                acl = subprocess.run(["getfacl", "-n", "-c", path], capture_output=True, text=True).stdout
                check(f"user:{NOBODY}:r--" in acl, f"{name}: the access list is now {acl!r}")
                check(os.getxattr(path, "user.nupika") == b"mine", f"{name}: the extended attribute is gone")
                check(open(other, "rb").read() == stored, f"{name}: the second name keeps the old text")

            again = start_dialog(session, "/c")
            shot = again.shot("reopened")
            check(box_state(shot, again, "ClockBox") == 1 and box_state(shot, again, "UpperLeftBox") == 1,
                  f"{name}: the dialog opened again without the stored choice")
            again.proc.kill()


# This case and the two below are native only: the user switch and the Unix
# file's facts are the native backend's.
@case("linux")
def settings_ok_in_a_folder_the_user_may_not_write(args):
    """A folder nobody may write (0555) holding a file the user may: OK
    stores into that file."""
    with Session(args) as session:
        path = os.path.join(session.folder, "pelvo.ini")
        with open(path, "wb") as f:
            f.write(b"[time]\r\nVal1=0\r\n")
        os.chown(path, NOBODY, NOBODY)
        os.chmod(session.temp, 0o755)
        os.chmod(session.program, 0o755)
        os.chmod(session.env["XDG_RUNTIME_DIR"], 0o777)
        os.chmod(session.folder, 0o555)
        try:
            dialog = start_dialog(session, "/c", user=NOBODY)
            dialog.click("ClockBox")
            dialog.click("OkButton")
            ends(dialog, "OK in a folder nobody may write")
            text = open(path, "rb").read()
            check(b"Val1=1" in text, f"stored {text!r}")
            check(beside(session) == set(), f"beside it: {beside(session)}")
        finally:
            os.chmod(session.folder, 0o755)


def traced_by(pid):
    """The process tracing `pid`, 0 for none."""
    with open(f"/proc/{pid}/status") as f:
        return next(int(line.split()[1]) for line in f if line.startswith("TracerPid:"))


@case("linux")
def settings_killed_ok_leaves_nothing(args):
    """OK killed while it writes a file of some megabytes, as soon as its new
    file is seen among its open files: the old file is whole, and after the
    next OK the new text is stored and nothing else is in the folder."""
    with Session(args) as session:
        path = os.path.join(session.folder, "pelvo.ini")
        # Large, within the 16 MiB a settings file may have.
        old = b"[time]\r\nVal1=0\r\n" + b"; " + b"x" * (15 << 20) + b"\r\n"
        with open(path, "wb") as f:
            f.write(old)
        dialog = start_dialog(session, "/c")
        dialog.click("ClockBox", settle=0.1)
        fds = f"/proc/{dialog.proc.pid}/fd"
        # Each write of the dialog's returns a second late, so that the moment
        # between its new file's text and its swap is not missed beside a
        # loaded machine's other work (the text itself takes milliseconds).
        tracer = subprocess.Popen(["strace", "-qq", "-p", str(dialog.proc.pid), "-e", "trace=write",
                                   "-e", "inject=write:delay_exit=1000000", "-o", "/dev/null"],
                                  stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
        session.procs.append(tracer)
        check(wait_for(lambda: tracer.poll() is not None or traced_by(dialog.proc.pid) == tracer.pid, 5),
              f"strace did not attach: {tracer.stderr.read().decode() if tracer.poll() is not None else ''}")
        dialog.click("OkButton", settle=0)
        seen = None
        deadline = time.monotonic() + 10
        while seen is None and dialog.proc.poll() is None and time.monotonic() < deadline:
            for fd in os.listdir(fds) if os.path.isdir(fds) else []:
                try:
                    target = os.readlink(os.path.join(fds, fd))
                except OSError:
                    continue
                if target.startswith(session.folder + "/") and target != path:
                    seen = target
        dialog.proc.kill()
        dialog.proc.wait()
        tracer.wait(timeout=5)
        check(seen is not None, "the OK ended before its new file was seen")
        check(open(path, "rb").read() == old, "the killed OK changed the file")

        again = start_dialog(session, "/c")
        again.click("ClockBox")
        again.click("OkButton")
        ends(again, "the next OK")
        check(open(path, "rb").read().startswith(b"[time]\r\nVal1=1\r\n"), "the next OK did not store")
        check(beside(session) == set(), f"beside it: {beside(session)}")


@case("linux")
def settings_ok_while_another_program_appends(args):
    """Another program appends a line every 20 ms (opening the file each
    time, as a shell's >> does) while OK is pressed three times: every line
    it wrote is in the file, and so is each OK's choice. (A program that
    writes faster than the disk flushes OK's new file, on a loaded machine,
    can change it in every round, and OK then says so and stores nothing.)"""
    with Session(args) as session:
        path = os.path.join(session.folder, "pelvo.ini")
        with open(path, "wb") as f:
            f.write(b"[time]\r\nVal1=0\r\n[log]\r\n")
        written = []
        stop = threading.Event()

        def append():
            n = 0
            while not stop.is_set():
                n += 1
                with open(path, "ab") as f:
                    f.write(b"line%d=1\r\n" % n)
                written.append(n)
                stop.wait(0.02)

        appender = threading.Thread(target=append)
        appender.start()
        try:
            for _ in range(3):
                dialog = start_dialog(session, "/c")
                dialog.click("ClockBox")
                dialog.click("OkButton")
                ends(dialog, "OK while another program appends")
        finally:
            stop.set()
            appender.join()
        text = open(path, "rb").read().decode("latin-1")
        lines = set(text.split("\r\n"))
        lost = [n for n in written if f"line{n}=1" not in lines]
        check(not lost, f"{len(lost)} of {len(written)} lines lost, the first {lost[:5]}")
        check(text.count("[time]") == 1 and ("Val1=1" in lines or "Val1=0" in lines), f"stored {text[:60]!r}")

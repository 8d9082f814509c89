#!/usr/bin/env python3
"""Two windows of the real program started from one program folder, in a real X
server, lose nothing of each other's list.

The program is copied into a temporary folder (its list file lives beside it).
Window A takes the list file "~convertor.tmp" there; window B, started while A
runs, must leave A's file alone and keep its entries in a file of its own,
"$XDG_RUNTIME_DIR/pelmaro/~convertor-<B's process id>.tmp"; closing A removes
A's file and not B's, and each window's lock ends with it. Then two windows are
killed outright (SIGKILL) and the next window must still remove both files they
leave, since their locks died with them.

Usage: two_windows_test.py <pelmaro> <artifact folder>
"""
import atexit
import fcntl
import os
import shutil
import signal
import subprocess
import sys
import tempfile

from window_driver import WINDOW_TITLE, add_files, close
from xsession import XSession, wait_until

LIST_NAME = "~convertor.tmp"


def read(path):
    with open(path, "rb") as file:
        return file.read()


def write(path, data):
    with open(path, "wb") as file:
        file.write(data)


def locked(list_file):
    """Whether a window holds the lock of `list_file`."""
    with open(list_file + ".lock", "rb") as lock:
        try:
            fcntl.flock(lock, fcntl.LOCK_EX | fcntl.LOCK_NB)
        except BlockingIOError:
            return True
        return False


def list_bytes(*paths):
    return b"[Files]\r\n" + b"".join(p.encode() + b"=2x2\r\n" for p in paths)


class Run:
    """The copied program, the folder of pictures and the windows started."""

    def __init__(self, session, root, program):
        self.session = session
        self.folder = os.path.join(root, "program")
        self.pictures = os.path.join(root, "pictures")
        runtime = os.path.join(root, "runtime")
        for folder in (self.folder, self.pictures, runtime):
            os.makedirs(folder)
        os.chmod(runtime, 0o700)
        self.program = os.path.join(self.folder, "pelmaro")
        shutil.copy2(program, self.program)
        self.shared = os.path.join(self.folder, LIST_NAME)
        self.user_folder = os.path.join(runtime, "pelmaro")
        self.env = dict(session.env, XDG_RUNTIME_DIR=runtime)
        self.processes = []

    def start(self):
        """Starts a window; returns (process, window id) once it is shown. The
        window takes its list file before it shows."""
        process = subprocess.Popen([self.program], env=self.env, cwd="/")
        self.processes.append(process)
        window = self.session.wait_for_window(WINDOW_TITLE, pid=process.pid)
        return process, window

    def private_file(self, process):
        return os.path.join(self.user_folder, f"~convertor-{process.pid}.tmp")

    def picture(self, name):
        path = os.path.join(self.pictures, name)
        write(path, bytes(8))
        return path

    def add(self, window, path):
        add_files(self.session, window, self.pictures, [os.path.basename(path)])

    def kill_all(self):
        for process in self.processes:
            if process.poll() is None:
                process.kill()
                process.wait(timeout=10)


def two_live_windows(run):
    write(run.shared, list_bytes("/left/over.raw"))
    a_process, a_window = run.start()
    wait_until(lambda: not os.path.exists(run.shared), "A removed the stale list file")

    a_picture = run.picture("a(2x2).raw")
    run.add(a_window, a_picture)
    wait_until(lambda: os.path.exists(run.shared), "A wrote its list file")
    assert read(run.shared) == list_bytes(a_picture)

    b_process, b_window = run.start()
    assert os.path.exists(run.shared), "starting B deleted A's list file"
    assert read(run.shared) == list_bytes(a_picture)

    # B is the top window; the chooser adds to B's list.
    b_file = run.private_file(b_process)
    b_picture = run.picture("b(2x2).raw")
    run.add(b_window, b_picture)
    wait_until(lambda: os.path.exists(b_file), f"B wrote {b_file}")
    assert read(b_file) == list_bytes(b_picture), "B's list holds another window's entries"
    assert read(run.shared) == list_bytes(a_picture), "B's Add changed A's list file"

    close(run.session, a_window, a_process)
    assert not os.path.exists(run.shared), "A left its list file behind"
    assert not locked(run.shared), "A's lock outlived A"
    assert read(b_file) == list_bytes(b_picture), "closing A changed B's list file"

    c_picture = run.picture("c(2x2).raw")
    run.add(b_window, c_picture)
    wait_until(lambda: read(b_file) == list_bytes(b_picture, c_picture), "B's second Add kept its first entry")

    close(run.session, b_window, b_process)
    assert not os.path.exists(b_file), "B left its list file behind"
    assert not locked(b_file), "B's lock outlived B"


def killed_windows_leave_stale_files(run):
    first, _ = run.start()
    second, _ = run.start()
    second_file = run.private_file(second)
    write(run.shared, list_bytes("/first/entry.raw"))
    write(second_file, list_bytes("/second/entry.raw"))
    for process in (first, second):
        process.send_signal(signal.SIGKILL)
        process.wait(timeout=10)
    assert os.path.exists(run.shared) and os.path.exists(second_file)

    process, window = run.start()
    assert not os.path.exists(run.shared), "the list file of a killed window was not removed"
    assert not os.path.exists(second_file), "the private list file of a killed window was not removed"
    assert not os.path.exists(second_file + ".lock")
    assert locked(run.shared), "the new window did not take the shared list file"
    close(run.session, window, process)
    assert not locked(run.shared), "the new window's lock outlived it"
    assert sorted(os.listdir(run.folder)) == ["pelmaro", LIST_NAME + ".lock"], os.listdir(run.folder)
    assert os.listdir(run.user_folder) == [], os.listdir(run.user_folder)


def main():
    program, artifacts = sys.argv[1], sys.argv[2]
    os.makedirs(artifacts, exist_ok=True)
    session = XSession()
    root = tempfile.mkdtemp(prefix="pelmaro-two-windows-")
    atexit.register(shutil.rmtree, root, ignore_errors=True)  # also when the test stops early
    run = Run(session, root, program)
    try:
        two_live_windows(run)
        killed_windows_leave_stale_files(run)
    except BaseException:
        session.screenshot(os.path.join(artifacts, "two-windows-failure.png"))
        raise
    finally:
        run.kill_all()
        session.close()
        shutil.rmtree(root, ignore_errors=True)
    print("two windows: ok")


if __name__ == "__main__":
    main()

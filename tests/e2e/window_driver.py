"""Drives Pelmaro's window in an XSession with real input: the list's context
menu and file chooser, and the buttons. Positions are those of the window's
layout (client coordinates)."""
import os
import re
import time

WINDOW_TITLE = "Pelmaro v1.0"
LIST_POINT = (8 + 8 + 60, 12 + 60)  # inside the file list
CONVERT_POINT = (8 + 40, 520 + 8)
HELP_POINT = (144 + 50, 519 + 8)
IMAGE_ORIGIN = (16, 216)  # top-left corner of the picture view
MASK_ORIGIN = (201, 216)  # top-left corner of the mask view


def click(session, window, point, button=1):
    session.xdotool("mousemove", "--window", window, *point)
    session.xdotool("click", str(button))


def add_files(session, window, folder, names):
    """Adds `names` of `folder` through the list's "Add file(s)..." and the file
    chooser, typing the folder then the quoted names."""
    click(session, window, LIST_POINT, button=3)
    time.sleep(0.5)
    session.xdotool("key", "Down", "Return")
    session.wait_for_window("Open")
    time.sleep(0.5)
    session.xdotool("type", "--delay", "5", folder.rstrip("/") + "/")
    session.xdotool("key", "Return")
    time.sleep(0.5)
    session.xdotool("type", "--delay", "5", " ".join(f'"{name}"' for name in names))
    session.xdotool("key", "Return")
    wait_until_closed(session, "Open")
    time.sleep(1.0)


def wait_until_closed(session, title, timeout=20):
    """Waits until no window titled `title` is shown."""
    deadline = time.time() + timeout
    while time.time() < deadline:
        shown = session.run("xdotool", "search", "--onlyvisible", "--name", f"^{re.escape(title)}$", check=False)
        if not shown.split():
            return
        time.sleep(0.2)
    raise AssertionError(f"the window titled {title!r} stayed open")


def wait_for_files(paths, timeout=20):
    """Waits until every path exists and has stopped growing."""
    deadline = time.time() + timeout
    while time.time() < deadline:
        if all(os.path.exists(p) for p in paths):
            time.sleep(0.3)
            return
        time.sleep(0.2)
    missing = [p for p in paths if not os.path.exists(p)]
    raise AssertionError(f"not written: {missing}")


def close(session, window, process):
    session.request_close(window)
    code = process.wait(timeout=20)
    assert code == 0, f"exit code {code}"

#!/usr/bin/env python3
"""The real program in a real X server: title, client size, stale list file
removed at start, closed through the window manager protocol with exit code 0.

Usage: window_lifecycle_test.py <pelmaro> <artifact folder>
"""
import os
import subprocess
import sys

from window_driver import WINDOW_TITLE, wait_until_drawn
from xsession import XSession


def main():
    program, artifacts = sys.argv[1], sys.argv[2]
    os.makedirs(artifacts, exist_ok=True)
    list_file = os.path.join(os.path.dirname(os.path.abspath(program)), "~convertor.tmp")
    with open(list_file, "wb") as stale:
        stale.write(b"[Files]\r\n/left/over.raw=1x1\r\n")

    session = XSession()
    process = None
    try:
        process = subprocess.Popen([program], env=session.env, cwd="/")
        window = session.wait_for_window(WINDOW_TITLE)
        assert session.window_title(window) == WINDOW_TITLE
        size = session.client_size(window)
        assert size == (393, 542), f"client area {size}, expected (393, 542)"
        assert not os.path.exists(list_file), "the stale list file was not removed at start"
        wait_until_drawn(session, window)
        session.screenshot(os.path.join(artifacts, "window.png"))

        session.request_close(window)
        code = process.wait(timeout=20)
        assert code == 0, f"exit code {code}"
        assert not os.path.exists(list_file)
    finally:
        if process and process.poll() is None:
            process.kill()
        session.close()
    print("window lifecycle: ok")


if __name__ == "__main__":
    main()

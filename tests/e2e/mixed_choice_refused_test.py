#!/usr/bin/env python3
"""A mixed choice typed into the real file chooser is refused as a whole: with
the RAW filter shown, typing "y1.bmp" "y2(4x4).raw" brings the error box
captioned "Error" (different extensions) and adds neither file, so no list file
is written; the window goes on running.

Usage: mixed_choice_refused_test.py <pelmaro> <artifact folder>
"""
import atexit
import os
import shutil
import subprocess
import sys
import tempfile

from window_driver import WINDOW_TITLE, add_files, close, wait_until_closed
from xsession import XSession

NAMES = ["y1.bmp", "y2(4x4).raw"]


def main():
    program, artifacts = sys.argv[1], sys.argv[2]
    os.makedirs(artifacts, exist_ok=True)
    list_file = os.path.join(os.path.dirname(os.path.abspath(program)), "~convertor.tmp")
    folder = tempfile.mkdtemp(prefix="pelmaro-e2e-")
    atexit.register(shutil.rmtree, folder, ignore_errors=True)  # also when the test stops early
    with open(os.path.join(folder, "y1.bmp"), "wb") as bmp:
        # A 1 x 1 24-bit bitmap.
        bmp.write(b"BM" + (58).to_bytes(4, "little") + bytes(4) + (54).to_bytes(4, "little")
                  + (40).to_bytes(4, "little") + (1).to_bytes(4, "little") + (1).to_bytes(4, "little")
                  + (1).to_bytes(2, "little") + (24).to_bytes(2, "little") + bytes(24) + bytes(4))
    with open(os.path.join(folder, "y2(4x4).raw"), "wb") as raw:
        raw.write(bytes(2 * 4 * 4))

    session = XSession()
    process = None
    try:
        process = subprocess.Popen([program], env=session.env, cwd="/")
        window = session.wait_for_window(WINDOW_TITLE)
        add_files(session, window, folder, NAMES, listed_after=False)
        box = session.wait_for_window("Error")
        session.screenshot(os.path.join(artifacts, "mixed-choice-refused.png"))
        assert not os.path.exists(list_file), "a file of the refused choice was added"
        session.xdotool("key", "Return")
        wait_until_closed(session, "Error")
        assert not os.path.exists(list_file), "a file of the refused choice was added"
        close(session, window, process)
    finally:
        if process and process.poll() is None:
            process.kill()
        session.close()
        shutil.rmtree(folder, ignore_errors=True)
    print("a mixed choice is refused as a whole")


if __name__ == "__main__":
    main()

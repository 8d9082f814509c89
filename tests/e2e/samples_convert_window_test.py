#!/usr/bin/env python3
"""The window's Convert on the pictures of samples/, in a real X server with
real input: a list of the RAW samples, then a list of the BMP samples (the badge
with its _mask.bmp beside it), each added through the file chooser and converted
as a whole. Every output must hold what the samples encode, and nothing else may
be written.

Usage: samples_convert_window_test.py <pelmaro> <artifact folder>
"""
import atexit
import os
import shutil
import subprocess
import sys
import tempfile

from samples_support import COMPANIONS, CONVERSIONS, SAMPLES_DIR, check_outputs, expected_sizes
from window_driver import WINDOW_TITLE, add_files, click, close, CONVERT_POINT, wait_for_files
from xsession import XSession

# One list per type: a list holds RAW files or BMP files, never both.
LISTS = [
    ("raw", ["logo(176x220).raw", "icon(32x32).raw"]),
    ("bmp", ["badge.bmp", "sunset.bmp"]),
]


def convert_list(program, artifacts, label, sources):
    folder = tempfile.mkdtemp(prefix=f"pelmaro-window-{label}-")
    atexit.register(shutil.rmtree, folder, ignore_errors=True)  # also when the test stops early
    copied = sources + [c for s in sources for c in COMPANIONS.get(s, [])]
    for name in copied:
        shutil.copy(os.path.join(SAMPLES_DIR, name), folder)
    outputs = [o for source, names in CONVERSIONS if source in sources for o in names]

    session = XSession()
    process = None
    try:
        process = subprocess.Popen([program], env=session.env, cwd="/")
        window = session.wait_for_window(WINDOW_TITLE)
        add_files(session, window, folder, sources)
        session.screenshot(os.path.join(artifacts, f"samples-{label}-added.png"))
        click(session, window, CONVERT_POINT)
        sizes = expected_sizes()
        wait_for_files({os.path.join(folder, o): sizes[o] for o in outputs})
        session.screenshot(os.path.join(artifacts, f"samples-{label}-converted.png"))
        check_outputs(folder, sources)
        leftovers = sorted(set(os.listdir(folder)) - set(copied) - set(outputs))
        assert not leftovers, f"unexpected files: {leftovers}"
        close(session, window, process)
    except AssertionError:
        session.screenshot(os.path.join(artifacts, f"samples-{label}-failed.png"))
        raise
    finally:
        if process and process.poll() is None:
            process.kill()
        session.close()
        shutil.rmtree(folder, ignore_errors=True)


def main():
    program, artifacts = sys.argv[1], sys.argv[2]
    os.makedirs(artifacts, exist_ok=True)
    for label, sources in LISTS:
        convert_list(program, artifacts, label, sources)
    print("convert samples with the window: ok")


if __name__ == "__main__":
    main()

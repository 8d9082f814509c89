#!/usr/bin/env python3
"""Takes the README's picture of the window: the real program in a private X
server with the two RAW samples added through the file chooser, the logo
previewed. Before the picture is written, its preview areas must show exactly
the logo's colours and mask, whole, each inside its 1-pixel lowered outline.

Usage: make_screenshot.py <pelmaro> <output.png>

`cmake --build <build> --target screenshot` writes docs/screenshot.png with it.
"""
import atexit
import os
import shutil
import struct
import subprocess
import sys
import tempfile
import zlib

from samples_support import SAMPLES_DIR, raw_colours, raw_mask_colours, size_in_name
from window_driver import IMAGE_ORIGIN, MASK_ORIGIN, WINDOW_TITLE, add_files, close
from xsession import XSession, wait_until

# The last file added is the one selected and previewed.
ADDED = ["icon(32x32).raw", "logo(176x220).raw"]
PREVIEWED = "logo(176x220).raw"


def png_file(width, height, colours):
    """An 8-bit RGB PNG file of the colours, row by row from the top."""
    rows = bytearray()
    for y in range(height):
        rows.append(0)
        for colour in colours[y * width:(y + 1) * width]:
            rows += bytes(colour)

    def chunk(kind, body):
        return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body))

    header = struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(bytes(rows), 9))
            + chunk(b"IEND", b""))


def area_difference(name, shot, origin, size, expected, shown_size=None):
    """Where the picture `expected` (size[0] x size[1] colours) does not appear
    in the screenshot with its top-left corner at `origin`, or None when it
    does; only its top-left `shown_size` part counts when something is drawn
    over the rest."""
    width, _, colours = shot
    shown_width, shown_height = shown_size or size
    for y in range(shown_height):
        for x in range(shown_width):
            shown = colours[(origin[1] + y) * width + origin[0] + x]
            wanted = expected[y * size[0] + x]
            if shown != wanted:
                return f"{name} at ({x}, {y}) shows {shown}, expected {wanted}"
    return None


def check_outline(name, shot, origin, size):
    """The view of `size` at `origin` must sit in a 1-pixel lowered outline:
    its top and left edges darker than its bottom and right edges (corners
    left out)."""
    width, _, colours = shot

    def grey(x, y):
        return sum(colours[y * width + x]) / 3

    left, top = origin[0] - 1, origin[1] - 1
    right, bottom = origin[0] + size[0], origin[1] + size[1]
    for x in range(left + 1, right):
        assert grey(x, top) < grey(x, bottom), f"{name}'s outline at column {x}: top not darker than bottom"
    for y in range(top + 1, bottom):
        assert grey(left, y) < grey(right, y), f"{name}'s outline at row {y}: left not darker than right"


def main():
    program, output = sys.argv[1], sys.argv[2]
    # A short folder name, so that the list shows the file names whole.
    folder = tempfile.mkdtemp(prefix="")
    atexit.register(shutil.rmtree, folder, ignore_errors=True)  # also when the test stops early
    for name in ADDED:
        shutil.copy(os.path.join(SAMPLES_DIR, name), folder)
    width, height = size_in_name(PREVIEWED)
    with open(os.path.join(SAMPLES_DIR, PREVIEWED), "rb") as file:
        data = file.read()
    count = width * height

    session = XSession()
    process = None
    try:
        process = subprocess.Popen([program], env=session.env, cwd="/")
        window = session.wait_for_window(WINDOW_TITLE)
        pid = session.window_pid(window)
        add_files(session, window, folder, ADDED)
        # The pointer leaves the list, so that no hint of it stays in the picture.
        session.xdotool("mousemove", "--window", window, 390, 300)
        picture = raw_colours(data, count)
        mask = raw_mask_colours(data[2 * count:], count)
        state = {}

        def previewed():
            # Only the window itself is shown (no hint, menu or chooser over it),
            # and it previews the last file added.
            state["windows"] = session.windows(pid=pid)
            if state["windows"] != [window]:
                return None
            shot = session.window_pixels(window)
            state["difference"] = (
                area_difference("the picture", shot, IMAGE_ORIGIN, (width, height), picture)
                or area_difference("the mask", shot, MASK_ORIGIN, (width, height), mask))
            return None if state["difference"] else shot

        shot = wait_until(previewed, lambda: f"the window alone previews {PREVIEWED}: {state}")
        for name, origin in (("the picture", IMAGE_ORIGIN), ("the mask", MASK_ORIGIN)):
            check_outline(name, shot, origin, (width, height))
        os.makedirs(os.path.dirname(os.path.abspath(output)), exist_ok=True)
        with open(output, "wb") as file:
            file.write(png_file(*shot))
        close(session, window, process)
    finally:
        if process and process.poll() is None:
            process.kill()
        session.close()
        shutil.rmtree(folder, ignore_errors=True)
    print(f"screenshot of the window: {output}")


if __name__ == "__main__":
    main()

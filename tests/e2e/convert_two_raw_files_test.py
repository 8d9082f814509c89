#!/usr/bin/env python3
"""The real program in a real X server, driven with real input: two RAW files
added through the file chooser of the list's context menu, then "Convert". The
four pictures written must hold exactly the colours and mask the RAW files
encode.

Usage: convert_two_raw_files_test.py <pelmaro> <artifact folder>
"""
import atexit
import os
import random
import struct
import shutil
import subprocess
import sys
import tempfile

from window_driver import CONVERT_POINT, WINDOW_TITLE, add_files, bmp_size, click, wait_for_files
from xsession import XSession

WIDTH, HEIGHT = 6, 3


def raw_file(seed):
    generator = random.Random(seed)
    pixels = bytes(generator.randrange(256) for _ in range(2 * WIDTH * HEIGHT))
    count = WIDTH * HEIGHT
    mask = bytearray(generator.randrange(256) for _ in range((count + 7) // 8))
    if count % 8:
        mask[-1] &= (0xFF << (8 - count % 8)) & 0xFF
    return pixels, bytes(mask)


def expected_colours(pixels):
    colours = []
    for i in range(WIDTH * HEIGHT):
        word = pixels[2 * i] << 8 | pixels[2 * i + 1]
        colours.append((((word >> 11) & 0x1F) << 3, ((word >> 5) & 0x3F) << 2, (word & 0x1F) << 3))
    return colours


def expected_mask(mask):
    colours = []
    for i in range(WIDTH * HEIGHT):
        black = mask[i // 8] >> (7 - i % 8) & 1
        colours.append((0, 0, 0) if black else (255, 255, 255))
    return colours


def bitmap_colours(path):
    """The pixels of a 24-bit bottom-up BMP file, in row order from the top."""
    with open(path, "rb") as f:
        data = f.read()
    assert data[:2] == b"BM", path
    offset, = struct.unpack_from("<I", data, 10)
    header_size, width, height, _, bits = struct.unpack_from("<IiiHH", data, 14)
    assert (header_size, width, height, bits) == (40, WIDTH, HEIGHT, 24), (path, header_size, width, height, bits)
    stride = (width * 3 + 3) & ~3
    colours = []
    for y in range(height):
        row = offset + (height - 1 - y) * stride
        for x in range(width):
            blue, green, red = data[row + 3 * x:row + 3 * x + 3]
            colours.append((red, green, blue))
    return colours


def main():
    program, artifacts = sys.argv[1], sys.argv[2]
    os.makedirs(artifacts, exist_ok=True)
    folder = tempfile.mkdtemp(prefix="pelmaro-e2e-")
    atexit.register(shutil.rmtree, folder, ignore_errors=True)  # also when the test stops early
    names = [f"a({WIDTH}x{HEIGHT}).raw", f"b({WIDTH}x{HEIGHT}).raw"]
    sources = {}
    for seed, name in enumerate(names):
        pixels, mask = raw_file(seed)
        sources[name] = (pixels, mask)
        with open(os.path.join(folder, name), "wb") as f:
            f.write(pixels + mask)

    session = XSession()
    process = None
    try:
        process = subprocess.Popen([program], env=session.env, cwd="/")
        window = session.wait_for_window(WINDOW_TITLE)
        # Right click on the list, "Add file(s)..." of its menu, and both names
        # typed in the chooser.
        add_files(session, window, folder, names)
        session.screenshot(os.path.join(artifacts, "after-add.png"))
        click(session, window, CONVERT_POINT)
        outputs = []
        for name in names:
            base = os.path.join(folder, name[:-3])
            outputs += [base + "BMP", base[:-1] + "_mask.BMP"]
        wait_for_files({output: bmp_size(WIDTH, HEIGHT) for output in outputs})
        session.screenshot(os.path.join(artifacts, "after-convert.png"))

        for name in names:
            pixels, mask = sources[name]
            base = os.path.join(folder, name[:-3])
            assert bitmap_colours(base + "BMP") == expected_colours(pixels), name
            assert bitmap_colours(base[:-1] + "_mask.BMP") == expected_mask(mask), name
        leftovers = sorted(set(os.listdir(folder)) - set(names) - {os.path.basename(p) for p in outputs})
        assert not leftovers, f"unexpected files: {leftovers}"

        session.request_close(window)
        assert process.wait(timeout=20) == 0
    finally:
        if process and process.poll() is None:
            process.kill()
        session.close()
        shutil.rmtree(folder, ignore_errors=True)
    print("convert two RAW files: ok")


if __name__ == "__main__":
    main()

#!/usr/bin/env python3
"""Writes the small pictures of this folder with the standard library alone.

two-frames.gif: an animation of 4 x 3 pixels on a palette of red, green, blue
and white. Its first frame makes white (index 3) transparent and draws
    red   green blue  white
    white blue  green red
    red   red   green green
its second frame draws every pixel green. A decoder of the first frame must
give the first frame's pixels, white ones transparent.
"""
import os
import struct

HERE = os.path.dirname(os.path.abspath(__file__))


def lzw_codes(indices):
    """The pixels as 3-bit codes of a 2-bit LZW stream that never grows its
    code width: a clear code before every two pixels."""
    clear, end = 4, 5
    codes = []
    for start in range(0, len(indices), 2):
        codes.append(clear)
        codes.extend(indices[start:start + 2])
    codes.append(end)
    bits, count, out = 0, 0, bytearray()
    for code in codes:
        bits |= code << count
        count += 3
        while count >= 8:
            out.append(bits & 0xFF)
            bits >>= 8
            count -= 8
    if count:
        out.append(bits & 0xFF)
    return bytes(out)


def frame(indices, transparent=None):
    flags = 0x01 if transparent is not None else 0x00
    control = b"\x21\xf9\x04" + bytes([flags]) + b"\x00\x00" + bytes([transparent or 0]) + b"\x00"
    descriptor = b"\x2c" + struct.pack("<HHHH", 0, 0, 4, 3) + b"\x00"
    data = lzw_codes(indices)
    return control + descriptor + b"\x02" + bytes([len(data)]) + data + b"\x00"


def two_frames():
    palette = bytes([255, 0, 0, 0, 255, 0, 0, 0, 255, 255, 255, 255])
    screen = b"GIF89a" + struct.pack("<HH", 4, 3) + b"\x81\x00\x00" + palette
    first = frame([0, 1, 2, 3, 3, 2, 1, 0, 0, 0, 1, 1], transparent=3)
    second = frame([1] * 12)
    return screen + first + second + b"\x3b"


def main():
    with open(os.path.join(HERE, "two-frames.gif"), "wb") as out:
        out.write(two_frames())


if __name__ == "__main__":
    main()

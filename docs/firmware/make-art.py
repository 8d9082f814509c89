#!/usr/bin/env python3
"""Draws art/icon.png, the example's picture: a 24 x 24 round badge with a soft
edge and transparent corners, its alpha channel making the mask. Run it to draw
it again, byte for byte the same."""
import struct
import zlib
from pathlib import Path

SIZE = 24


def pixel_at(x, y):
    """(red, green, blue, alpha): an orange disc with a white bar, its rim fading out."""
    distance = ((x + 0.5 - SIZE / 2) ** 2 + (y + 0.5 - SIZE / 2) ** 2) ** 0.5
    alpha = max(0, min(255, round((11.5 - distance) * 255)))
    if alpha == 0:
        return (0, 0, 0, 0)
    if 5 <= x < 19 and 10 <= y < 14:
        return (255, 255, 255, alpha)
    return (240, 120 + 4 * y, 16, alpha)


def png_bytes():
    rows = b"".join(
        b"\x00" + b"".join(bytes(pixel_at(x, y)) for x in range(SIZE)) for y in range(SIZE))

    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    header = struct.pack(">IIBBBBB", SIZE, SIZE, 8, 6, 0, 0, 0)  # 8-bit RGBA
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(rows, 9)) +
            chunk(b"IEND", b""))


if __name__ == "__main__":
    target = Path(__file__).resolve().parent / "art" / "icon.png"
    target.parent.mkdir(exist_ok=True)
    target.write_bytes(png_bytes())

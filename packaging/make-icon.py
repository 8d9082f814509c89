#!/usr/bin/env python3
"""Draws Pelmaro's icon, a small LCD panel showing colour bars beside its black
and white mask, as pelmaro-32.png and pelmaro.svg (the same pixels, one SVG
rectangle per run of a colour in a row, so the scalable icon stays sharp). Run it to regenerate both."""
import struct
import zlib
from pathlib import Path

SIZE = 32


def colour_at(x, y):
    if x < 2 or y < 4 or x > 29 or y > 27:
        return None  # transparent
    if x in (2, 29) or y in (4, 27):
        return (48, 56, 64)  # the panel's frame
    if y == 5 or y == 26 or x in (3, 28):
        return (88, 96, 104)
    if x < 16:  # the picture: red, green and blue bars fading down
        shade = 255 - (y - 6) * 9
        band = (x - 4) // 4
        return tuple(shade if band == i else 24 for i in range(3)) if band < 3 else (shade, shade, shade)
    # the mask: a black and white shape
    inside = (x - 22) ** 2 + (y - 16) ** 2 <= 30
    return (0, 0, 0) if inside else (255, 255, 255)


def png_bytes():
    rows = b""
    for y in range(SIZE):
        rows += b"\x00"
        for x in range(SIZE):
            c = colour_at(x, y)
            rows += bytes(c + (255,)) if c else b"\x00\x00\x00\x00"

    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    header = struct.pack(">IIBBBBB", SIZE, SIZE, 8, 6, 0, 0, 0)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(rows, 9))
            + chunk(b"IEND", b""))


def svg_text():
    cells = []
    for y in range(SIZE):
        x = 0
        while x < SIZE:
            c = colour_at(x, y)
            run = 1
            while x + run < SIZE and colour_at(x + run, y) == c:
                run += 1
            if c:
                cells.append(f'<rect x="{x}" y="{y}" width="{run}" height="1" '
                             f'fill="#{c[0]:02x}{c[1]:02x}{c[2]:02x}"/>')
            x += run
    return ('<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 32 32" width="32" height="32" '
            'shape-rendering="crispEdges">\n' + "\n".join(cells) + "\n</svg>\n")


here = Path(__file__).resolve().parent
(here / "pelmaro-32.png").write_bytes(png_bytes())
(here / "pelmaro.svg").write_text(svg_text())

#!/usr/bin/env python3
"""Writes the input pictures of the golden cases into inputs/ beside this file.

Standard library only: PNG and BMP files are encoded here by hand. The PNG rows
cycle through the five filter types so that a reader meets each of them. The
JPEG input is made from a PNG of this script by ImageMagick's `convert` when it
is installed; otherwise the committed photo.jpg is kept. The other files come
out the same on every run.

Usage: make-inputs.py [--no-jpeg]
"""
import os
import shutil
import struct
import subprocess
import sys
import tempfile
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))
INPUTS = os.path.join(HERE, "inputs")


# --- pixels -------------------------------------------------------------------

def wave(x, y, a, b, c):
    """A byte that changes from pixel to pixel, with every low bit in use."""
    return (a * x + b * y + c * x * y + (x ^ (3 * y)) * 7) % 256


def colours(width, height):
    """Rows of (r, g, b): a few exact colours first, then a varied field."""
    fixed = [(0, 0, 0), (255, 255, 255), (255, 0, 0), (0, 255, 0), (0, 0, 255),
             (128, 128, 128), (7, 3, 7), (8, 4, 8), (252, 253, 254), (16, 52, 80),
             (135, 136, 137), (1, 2, 3), (250, 6, 129)]
    rows = []
    for y in range(height):
        row = []
        for x in range(width):
            i = y * width + x
            if i < len(fixed):
                row.append(fixed[i])
            else:
                row.append((wave(x, y, 19, 37, 3), wave(x, y, 41, 11, 5), wave(x, y, 7, 53, 1)))
        rows.append(row)
    return rows


ALPHAS = [0, 255, 1, 127, 128, 254, 64, 200, 0, 255, 129, 32, 192]


def alpha(x, y, width):
    return ALPHAS[(y * width + x) % len(ALPHAS)]


# --- PNG ----------------------------------------------------------------------

def chunk(kind, data):
    return (struct.pack(">I", len(data)) + kind + data
            + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF))


def paeth(a, b, c):
    p = a + b - c
    pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
    if pa <= pb and pa <= pc:
        return a
    return b if pb <= pc else c


def filtered(rows, bpp):
    """Each row of bytes behind its filter byte, the filter types in turn."""
    out = bytearray()
    previous = bytes(len(rows[0])) if rows else b""
    for number, row in enumerate(rows):
        kind = number % 5
        line = bytearray()
        for i, value in enumerate(row):
            left = row[i - bpp] if i >= bpp else 0
            up = previous[i]
            corner = previous[i - bpp] if i >= bpp else 0
            predictor = [0, left, up, (left + up) // 2, paeth(left, up, corner)][kind]
            line.append((value - predictor) % 256)
        out.append(kind)
        out += line
        previous = row
    return bytes(out)


ADAM7 = [(0, 0, 8, 8), (4, 0, 8, 8), (0, 4, 4, 8), (2, 0, 4, 4), (0, 2, 2, 4), (1, 0, 2, 2),
         (0, 1, 1, 2)]


def png(width, height, colour_type, depth, pixels, palette=None, transparency=None,
        interlaced=False):
    """pixels: rows of tuples of samples (1 to 4 per pixel, each 0..2^depth-1)."""
    samples = {0: 1, 2: 3, 3: 1, 4: 2, 6: 4}[colour_type]
    assert depth in (8, 16)
    bpp = samples * depth // 8

    def row_bytes(row):
        out = bytearray()
        for pixel in row:
            assert len(pixel) == samples
            for value in pixel:
                out += struct.pack(">H", value) if depth == 16 else bytes([value])
        return bytes(out)

    if interlaced:
        data = bytearray()
        for x0, y0, dx, dy in ADAM7:
            rows = [row_bytes(pixels[y][x0::dx]) for y in range(y0, height, dy)]
            rows = [row for row in rows if row]
            if rows:
                data += filtered(rows, bpp)
    else:
        data = filtered([row_bytes(row) for row in pixels], bpp)
    header = struct.pack(">IIBBBBB", width, height, depth, colour_type, 0, 0,
                         1 if interlaced else 0)
    out = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header)
    if palette is not None:
        out += chunk(b"PLTE", b"".join(bytes(entry) for entry in palette))
    if transparency is not None:
        out += chunk(b"tRNS", bytes(transparency))
    return out + chunk(b"IDAT", zlib.compress(bytes(data), 9)) + chunk(b"IEND", b"")


# --- BMP ----------------------------------------------------------------------

def bmp(width, height, rows):
    """A 24-bit bottom-up BMP (BITMAPINFOHEADER), rows padded to 4 bytes."""
    stride = (width * 3 + 3) // 4 * 4
    pixels = bytearray()
    for row in reversed(rows):
        line = bytearray()
        for r, g, b in row:
            line += bytes([b, g, r])
        pixels += line + bytes(stride - len(line))
    header = struct.pack("<2sIHHI", b"BM", 54 + len(pixels), 0, 0, 54)
    info = struct.pack("<IiiHHIIiiII", 40, width, height, 1, 24, 0, len(pixels), 3780, 3780, 0, 0)
    return header + info + bytes(pixels)


# --- RAW ----------------------------------------------------------------------

def raw(width, height, with_mask):
    words = bytearray()
    for y in range(height):
        for x in range(width):
            words += struct.pack(">H", (wave(x, y, 29, 13, 11) << 8) | wave(x, y, 5, 61, 17))
    if not with_mask:
        return bytes(words)
    count = width * height
    mask = bytearray((count + 7) // 8)
    for i in range(count):
        if (i * 5 + i // 3) % 7 < 4:
            mask[i // 8] |= 0x80 >> (i % 8)
    return bytes(words + mask)


# --- the inputs ---------------------------------------------------------------

def main():
    make_jpeg = "--no-jpeg" not in sys.argv[1:]
    os.makedirs(INPUTS, exist_ok=True)
    files = {}

    w, h = 13, 7
    rgb = colours(w, h)
    files["rgb.png"] = png(w, h, 2, 8, rgb)
    files["rgba.png"] = png(w, h, 6, 8, [[(*rgb[y][x], alpha(x, y, w)) for x in range(w)]
                                         for y in range(h)])

    gw, gh = 17, 5
    grey = [[(wave(x, y, 23, 71, 9),) for x in range(gw)] for y in range(gh)]
    files["grey.png"] = png(gw, gh, 0, 8, grey)
    files["greya.png"] = png(gw, gh, 4, 8, [[(grey[y][x][0], alpha(x, y, gw)) for x in range(gw)]
                                            for y in range(gh)])

    palette = [(0, 0, 0), (255, 255, 255), (250, 6, 129), (16, 52, 80), (7, 3, 7), (135, 136, 137),
               (255, 128, 0), (0, 200, 100), (33, 66, 99), (252, 253, 254), (128, 0, 255),
               (90, 90, 10)]
    indices = [[((x * 5 + y * 3 + x * y) % len(palette),) for x in range(w)] for y in range(h)]
    files["palette.png"] = png(w, h, 3, 8, indices, palette=palette)
    # Index 0 fully transparent, 1 opaque, 2 to 4 partly, the rest opaque (tRNS
    # shorter than the palette).
    files["palette-trns.png"] = png(w, h, 3, 8, indices, palette=palette,
                                    transparency=[0, 255, 127, 128, 1])

    iw, ih = 17, 5
    interlaced = colours(iw, ih)
    files["interlaced.png"] = png(iw, ih, 2, 8, interlaced, interlaced=True)

    # 16 bits a channel. 0x8800 becomes 135 when rounded to 8 bits but 136 when
    # its low byte is dropped (red 16 or 17): the two rules tell apart there.
    sixteen = []
    special = [0x0000, 0xFFFF, 0x8800, 0x87FF, 0x0800, 0x07FF, 0x7F80, 0x8080, 0x00FF, 0xFF00]
    for y in range(h):
        row = []
        for x in range(w):
            i = y * w + x
            if i < len(special):
                value = special[i]
                row.append((value, value, value))
            else:
                row.append(tuple((wave(x, y, a, b, c) << 8) | wave(x, y, c, a, b)
                                 for a, b, c in ((3, 17, 5), (31, 7, 2), (13, 29, 7))))
        sixteen.append(row)
    files["rgb16.png"] = png(w, h, 2, 16, sixteen)

    # A picture with a mask file: the mask is grey, drawn where darker than half.
    files["masked.png"] = png(w, h, 2, 8, [[rgb[h - 1 - y][x] for x in range(w)] for y in range(h)])
    files["masked_mask.png"] = png(w, h, 0, 8, [[((x * 37 + y * 91) % 256,) for x in range(w)]
                                                for y in range(h)])

    # BMP pictures: one with a mask file (black is drawn, (1, 1, 1) is not).
    files["pic.bmp"] = bmp(w, h, [[rgb[y][w - 1 - x] for x in range(w)] for y in range(h)])
    mask_rows = []
    for y in range(h):
        row = []
        for x in range(w):
            kind = (x + 2 * y) % 4
            row.append([(0, 0, 0), (255, 255, 255), (1, 1, 1), (0, 0, 0)][kind])
        mask_rows.append(row)
    files["pic_mask.bmp"] = bmp(w, h, mask_rows)
    files["plain.bmp"] = bmp(gw, gh, colours(gw, gh))

    # RAW pictures, one with a mask plane (12 bytes, the last one partly used).
    files["art(13x7).raw"] = raw(13, 7, True)
    files["plain(17x5).raw"] = raw(17, 5, False)

    for name, data in sorted(files.items()):
        with open(os.path.join(INPUTS, name), "wb") as out:
            out.write(data)

    jpeg = os.path.join(INPUTS, "photo.jpg")
    magick = shutil.which("convert-im6.q16") or "/usr/bin/convert"
    if make_jpeg and os.path.exists(magick):
        # Smooth colours, no chroma subsampling: little for two decoders to
        # disagree on.
        pw, ph = 17, 5
        smooth = [[(40 + 12 * x, 230 - 8 * x - 10 * y, 60 + 30 * y) for x in range(pw)]
                  for y in range(ph)]
        with tempfile.TemporaryDirectory() as folder:
            source = os.path.join(folder, "photo.png")
            with open(source, "wb") as out:
                out.write(png(pw, ph, 2, 8, smooth))
            subprocess.run([magick, source, "-strip", "-quality", "95", "-sampling-factor", "1x1",
                            jpeg], check=True)
    elif not os.path.exists(jpeg):
        sys.exit("no ImageMagick convert and no committed photo.jpg")
    else:
        print("photo.jpg kept as committed")


if __name__ == "__main__":
    main()

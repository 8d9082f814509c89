"""The pixels of a PNG file, for tests that check what the programs write or
install: 8 bits a sample, not interlaced, of any colour type."""
import struct
import zlib


def png_pixels(data):
    """(width, height, RGBA bytes) of a PNG of 8 bits a sample, not interlaced,
    the PNGs the converter writes."""
    if data[:8] != b"\x89PNG\r\n\x1a\n":
        raise ValueError("not a PNG")
    at, idat, header, palette, trns = 8, b"", None, b"", b""
    while at < len(data):
        length, kind = struct.unpack(">I4s", data[at:at + 8])
        body = data[at + 8:at + 8 + length]
        at += 12 + length
        if kind == b"IHDR":
            header = struct.unpack(">IIBBBBB", body)
        elif kind == b"PLTE":
            palette = body
        elif kind == b"tRNS":
            trns = body
        elif kind == b"IDAT":
            idat += body
    width, height, depth, colour, _, _, interlace = header
    channels = {0: 1, 2: 3, 3: 1, 4: 2, 6: 4}[colour]
    if depth != 8 or interlace:
        raise ValueError(f"PNG of depth {depth}, interlace {interlace}: not read here")
    raw = zlib.decompress(idat)
    stride = width * channels
    rows, previous = [], bytearray(stride)
    for y in range(height):
        kind = raw[y * (stride + 1)]
        row = bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
        for x in range(stride):
            left = row[x - channels] if x >= channels else 0
            up = previous[x]
            upper_left = previous[x - channels] if x >= channels else 0
            if kind == 1:
                row[x] = (row[x] + left) & 255
            elif kind == 2:
                row[x] = (row[x] + up) & 255
            elif kind == 3:
                row[x] = (row[x] + (left + up) // 2) & 255
            elif kind == 4:
                p = left + up - upper_left
                pa, pb, pc = abs(p - left), abs(p - up), abs(p - upper_left)
                guess = left if pa <= pb and pa <= pc else up if pb <= pc else upper_left
                row[x] = (row[x] + guess) & 255
        rows.append(bytes(row))
        previous = row
    rgba = bytearray()
    for row in rows:
        for x in range(width):
            sample = row[x * channels:(x + 1) * channels]
            if colour == 0:
                rgba += bytes([sample[0]] * 3 + [255])
            elif colour == 4:
                rgba += bytes([sample[0]] * 3 + [sample[1]])
            elif colour == 2:
                rgba += sample + b"\xff"
            elif colour == 6:
                rgba += sample
            else:
                index = sample[0]
                rgba += palette[index * 3:index * 3 + 3]
                rgba.append(trns[index] if index < len(trns) else 255)
    return width, height, bytes(rgba)

#!/usr/bin/env python3
"""Makes the sample pictures of samples/: two RAW files and two BMP pictures.

    python3 samples/make-samples.py [output-folder]

writes them into output-folder (default: the folder of this script). The
pictures are drawn with integer arithmetic only, so every run on every machine
writes the same bytes; the committed samples are this script's output.

  logo(176x220).raw   a striped sun, "PELMARO" and "RGB565"; with a mask plane
                      (the sun and the letters)
  icon(32x32).raw     a "P" on a gradient tile; no mask plane
  badge.bmp           a rainbow badge saying "LCD", with badge_mask.bmp (the
                      badge's outline)
  sunset.bmp          a sun setting into a striped sea; no mask file

The module is also read by the tests: `pictures()` gives every picture as
colours, and `raw_file_of_picture()` the RAW file that converting a BMP picture
must give.
"""
import os
import struct
import sys

# 5 x 7 letters, one string per row, "#" for a stroke.
GLYPHS = {
    "P": ["####.", "#...#", "#...#", "####.", "#....", "#....", "#...."],
    "E": ["#####", "#....", "#....", "####.", "#....", "#....", "#####"],
    "L": ["#....", "#....", "#....", "#....", "#....", "#....", "#####"],
    "M": ["#...#", "##.##", "#.#.#", "#.#.#", "#...#", "#...#", "#...#"],
    "A": [".###.", "#...#", "#...#", "#####", "#...#", "#...#", "#...#"],
    "R": ["####.", "#...#", "#...#", "####.", "#.#..", "#..#.", "#...#"],
    "O": [".###.", "#...#", "#...#", "#...#", "#...#", "#...#", ".###."],
    "G": [".###.", "#...#", "#....", "#.###", "#...#", "#...#", ".###."],
    "B": ["####.", "#...#", "#...#", "####.", "#...#", "#...#", "####."],
    "C": [".###.", "#...#", "#....", "#....", "#....", "#...#", ".###."],
    "D": ["####.", "#...#", "#...#", "#...#", "#...#", "#...#", "####."],
    "5": ["#####", "#....", "####.", "....#", "....#", "#...#", ".###."],
    "6": ["..##.", ".#...", "#....", "####.", "#...#", "#...#", ".###."],
}


class Picture:
    """A width x height picture: colours are (red, green, blue) tuples of 0-255,
    row by row from the top; `mask` is None or one bool per pixel (True: black)."""

    def __init__(self, width, height, fill):
        self.width = width
        self.height = height
        self.colours = [fill] * (width * height)
        self.mask = None

    def set(self, x, y, colour):
        if 0 <= x < self.width and 0 <= y < self.height:
            self.colours[y * self.width + x] = colour

    def mark(self, x, y):
        if self.mask is None:
            self.mask = [False] * (self.width * self.height)
        if 0 <= x < self.width and 0 <= y < self.height:
            self.mask[y * self.width + x] = True

    def text(self, left, top, scale, word, colour, masked=False):
        """Draws `word` in the 5 x 7 letters, each dot `scale` pixels square."""
        for index, letter in enumerate(word):
            glyph = GLYPHS[letter]
            for row, line in enumerate(glyph):
                for column, dot in enumerate(line):
                    if dot != "#":
                        continue
                    for dy in range(scale):
                        for dx in range(scale):
                            x = left + (6 * index + column) * scale + dx
                            y = top + row * scale + dy
                            self.set(x, y, colour)
                            if masked:
                                self.mark(x, y)

    @staticmethod
    def text_width(word, scale):
        return (6 * len(word) - 1) * scale


def blend(first, second, step, steps):
    """The colour `step` / `steps` of the way from `first` to `second`."""
    return tuple(a + (b - a) * step // steps for a, b in zip(first, second))


def inside_circle(x, y, centre_x, centre_y, radius):
    return (x - centre_x) ** 2 + (y - centre_y) ** 2 <= radius * radius


def inside_rounded_rectangle(x, y, left, top, right, bottom, radius):
    """Whether (x, y) lies in the rectangle left..right x top..bottom (inclusive)
    whose corners are rounded with `radius`."""
    if not (left <= x <= right and top <= y <= bottom):
        return False
    nearest_x = min(max(x, left + radius), right - radius)
    nearest_y = min(max(y, top + radius), bottom - radius)
    return inside_circle(x, y, nearest_x, nearest_y, radius)


def logo():
    picture = Picture(176, 220, (0, 0, 0))
    for y in range(picture.height):
        for x in range(picture.width):
            sky = blend((12, 24, 88), (0, 150, 160), y, picture.height - 1)
            picture.set(x, y, blend(sky, (40, 40, 120), x, 4 * (picture.width - 1)))
    centre_x, centre_y, radius = 88, 78, 58
    for y in range(centre_y - radius - 4, centre_y + radius + 5):
        for x in range(centre_x - radius - 4, centre_x + radius + 5):
            if inside_circle(x, y, centre_x, centre_y, radius):
                # Retro stripes across the lower half, thicker towards the bottom.
                below = y - centre_y
                if below > 0 and below % 14 < 2 + below // 14:
                    continue
                picture.set(x, y, blend((255, 236, 64), (255, 64, 128), y - (centre_y - radius), 2 * radius))
                picture.mark(x, y)
            elif inside_circle(x, y, centre_x, centre_y, radius + 4):
                picture.set(x, y, (255, 255, 255))
                picture.mark(x, y)
    word = "PELMARO"
    picture.text((picture.width - Picture.text_width(word, 3)) // 2, 152, 3, word, (255, 255, 255), True)
    word = "RGB565"
    picture.text((picture.width - Picture.text_width(word, 2)) // 2, 186, 2, word, (255, 224, 96), True)
    return picture


def icon():
    picture = Picture(32, 32, (255, 255, 255))
    for y in range(32):
        for x in range(32):
            if inside_rounded_rectangle(x, y, 0, 0, 31, 31, 6):
                picture.set(x, y, blend((32, 96, 255), (160, 32, 192), x + y, 62))
    picture.text(9, 5, 3, "P", (255, 255, 255))
    return picture


def badge():
    picture = Picture(93, 61, (230, 230, 230))
    rainbow = [(228, 3, 3), (255, 140, 0), (255, 237, 0), (0, 128, 38), (0, 77, 255), (117, 7, 135)]
    left, top, right, bottom = 3, 3, 89, 57
    for y in range(picture.height):
        for x in range(picture.width):
            if inside_rounded_rectangle(x, y, left, top, right, bottom, 12):
                picture.mark(x, y)
                if not inside_rounded_rectangle(x, y, left + 3, top + 3, right - 3, bottom - 3, 9):
                    picture.set(x, y, (40, 40, 40))
                    continue
                # Across the badge through the six colours, lighter towards the bottom.
                position = (x - left) * (len(rainbow) - 1) * 64 // (right - left)
                band, step = divmod(position, 64)
                colour = blend(rainbow[band], rainbow[min(band + 1, len(rainbow) - 1)], step, 64)
                picture.set(x, y, blend(colour, (255, 255, 255), y - top, 3 * (bottom - top)))
    word = "LCD"
    picture.text((picture.width - Picture.text_width(word, 3)) // 2, 20, 3, word, (255, 255, 255))
    return picture


def sunset():
    picture = Picture(122, 76, (0, 0, 0))
    horizon = 50
    for y in range(picture.height):
        for x in range(picture.width):
            if y < horizon:
                colour = blend((255, 94, 58), (92, 38, 134), horizon - 1 - y, horizon - 1)
            else:
                colour = blend((24, 56, 120), (6, 18, 52), y - horizon, picture.height - 1 - horizon)
            picture.set(x, y, colour)
    centre_x, centre_y, radius = 61, 52, 22
    for y in range(centre_y - radius, centre_y + radius + 1):
        for x in range(centre_x - radius, centre_x + radius + 1):
            if not inside_circle(x, y, centre_x, centre_y, radius):
                continue
            if y < horizon:
                picture.set(x, y, blend((255, 247, 153), (255, 170, 51), y - (centre_y - radius), horizon))
            elif (y - horizon) % 5 < 2:
                # The sun's reflection breaks into ripples on the water.
                half = radius * (picture.height - y) // (picture.height - horizon)
                if abs(x - centre_x) <= half:
                    picture.set(x, y, (255, 186, 77))
    return picture


def pictures():
    """Every sample picture by file name (a BMP picture's mask is its _mask.bmp)."""
    return {
        "logo(176x220).raw": logo(),
        "icon(32x32).raw": icon(),
        "badge.bmp": badge(),
        "sunset.bmp": sunset(),
    }


def rgb565(colour):
    red, green, blue = colour
    return (red >> 3) << 11 | (green >> 2) << 5 | blue >> 3


def mask_plane(mask):
    """ceil(N / 8) bytes: pixel i is bit 7 - (i mod 8) of byte i div 8."""
    plane = bytearray((len(mask) + 7) // 8)
    for index, black in enumerate(mask):
        if black:
            plane[index // 8] |= 0x80 >> (index % 8)
    return bytes(plane)


def raw_file_of_picture(picture):
    """The RAW file of a picture: its words most significant byte first, then
    the mask plane; a picture without a mask gets a plane of 0xFF bytes."""
    pixels = b"".join(struct.pack(">H", rgb565(colour)) for colour in picture.colours)
    if picture.mask is None:
        return pixels + b"\xff" * ((picture.width * picture.height + 7) // 8)
    return pixels + mask_plane(picture.mask)


def raw_sample_file(picture):
    """A RAW sample as committed: the pixel plane, and the mask plane when the
    picture has a mask."""
    pixels = b"".join(struct.pack(">H", rgb565(colour)) for colour in picture.colours)
    return pixels if picture.mask is None else pixels + mask_plane(picture.mask)


def bmp_file(width, height, colours):
    """A 24-bit bottom-up BMP file with a 40-byte information header, 96 dots per
    inch, rows padded to a multiple of four bytes."""
    stride = (3 * width + 3) & ~3
    rows = bytearray()
    for y in reversed(range(height)):
        row = bytearray()
        for red, green, blue in colours[y * width:(y + 1) * width]:
            row += bytes((blue, green, red))
        rows += row + b"\0" * (stride - len(row))
    dots_per_metre = 3780
    info = struct.pack("<IiiHHIIiiII", 40, width, height, 1, 24, 0, len(rows), dots_per_metre, dots_per_metre, 0, 0)
    header = struct.pack("<2sIHHI", b"BM", 14 + len(info) + len(rows), 0, 0, 14 + len(info))
    return header + info + bytes(rows)


def sample_files():
    """Every file of samples/ by name, with its bytes."""
    files = {}
    for name, picture in pictures().items():
        if name.endswith(".raw"):
            files[name] = raw_sample_file(picture)
            continue
        files[name] = bmp_file(picture.width, picture.height, picture.colours)
        if picture.mask is not None:
            black, white = (0, 0, 0), (255, 255, 255)
            mask_colours = [black if masked else white for masked in picture.mask]
            files[name[:-4] + "_mask.bmp"] = bmp_file(picture.width, picture.height, mask_colours)
    return files


def main(arguments):
    if len(arguments) > 1:
        print(__doc__.split("\n\n")[1].strip(), file=sys.stderr)
        return 2
    folder = arguments[0] if arguments else os.path.dirname(os.path.abspath(__file__))
    os.makedirs(folder, exist_ok=True)
    for name, data in sample_files().items():
        with open(os.path.join(folder, name), "wb") as file:
            file.write(data)
        print(f"{os.path.join(folder, name)}  {len(data)} bytes")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))

"""What converting the pictures of samples/ must give, for the tests that convert
them with the window, with pelmaro-convert and through run.sh.

RAW samples become BMP pictures whose colours are the RAW words widened by a
shift (red and blue << 3, green << 2), read here straight from the committed RAW
bytes; BMP samples become RAW files equal to what samples/make-samples.py says
their pictures give.
"""
import importlib.util
import os
import struct
import sys

from window_driver import bmp_size

SOURCE_ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
SAMPLES_DIR = os.path.join(SOURCE_ROOT, "samples")
GENERATOR = os.path.join(SAMPLES_DIR, "make-samples.py")

# Each sample converted, and the files that converting it writes.
CONVERSIONS = [
    ("logo(176x220).raw", ["logo(176x220).BMP", "logo(176x220)_mask.BMP"]),
    ("icon(32x32).raw", ["icon(32x32).BMP"]),
    ("badge.bmp", ["badge.RAW"]),
    ("sunset.bmp", ["sunset.RAW"]),
]
# Files of samples/ that are read with a sample but not converted themselves.
COMPANIONS = {"badge.bmp": ["badge_mask.bmp"]}


def load_generator():
    # Reading the generator must leave no compiled copy in samples/.
    writes_bytecode = sys.dont_write_bytecode
    sys.dont_write_bytecode = True
    try:
        module_spec = importlib.util.spec_from_file_location("make_samples", GENERATOR)
        module = importlib.util.module_from_spec(module_spec)
        module_spec.loader.exec_module(module)
    finally:
        sys.dont_write_bytecode = writes_bytecode
    return module


def read_bmp(path):
    """(width, height, colours from the top row down) of a 24-bit bottom-up BMP
    file with a 40-byte information header; anything else fails."""
    with open(path, "rb") as file:
        data = file.read()
    assert data[:2] == b"BM", f"{path}: not a BMP file"
    file_length, _, _, offset = struct.unpack_from("<IHHI", data, 2)
    assert file_length == len(data), f"{path}: header says {file_length} bytes, file has {len(data)}"
    header_size, width, height, planes, bits, compression = struct.unpack_from("<IiiHHI", data, 14)
    assert (header_size, planes, bits, compression) == (40, 1, 24, 0), \
        f"{path}: header {header_size}, planes {planes}, {bits} bits, compression {compression}"
    assert width > 0 and height > 0, f"{path}: size {width} x {height} is not a bottom-up picture"
    stride = (3 * width + 3) & ~3
    assert offset + stride * height <= len(data), f"{path}: rows run past the end"
    colours = []
    for y in range(height):
        row = offset + (height - 1 - y) * stride
        for x in range(width):
            blue, green, red = data[row + 3 * x:row + 3 * x + 3]
            colours.append((red, green, blue))
    return width, height, colours


def size_in_name(name):
    """(width, height) of a name like logo(176x220).raw."""
    inside = name[name.rindex("(") + 1:name.rindex(")")]
    width, height = inside.split("x")
    return int(width), int(height)


def raw_colours(data, count):
    """The colours of the first `count` words of a pixel plane."""
    colours = []
    for i in range(count):
        word = data[2 * i] << 8 | data[2 * i + 1]
        colours.append(((word >> 11 & 0x1F) << 3, (word >> 5 & 0x3F) << 2, (word & 0x1F) << 3))
    return colours


def raw_mask_colours(data, count):
    """Black for each set bit of a mask plane, white for each clear one."""
    return [(0, 0, 0) if data[i // 8] >> (7 - i % 8) & 1 else (255, 255, 255) for i in range(count)]


def expected_outputs(samples_dir=SAMPLES_DIR):
    """Every output file name with a check of its bytes: a function taking the
    file's path and raising AssertionError with the reason when it is wrong."""
    generator = load_generator()
    pictures = generator.pictures()
    checks = {}

    def picture_check(expected_width, expected_height, expected_colours):
        def check(path):
            width, height, colours = read_bmp(path)
            assert (width, height) == (expected_width, expected_height), \
                f"{path}: {width} x {height}, expected {expected_width} x {expected_height}"
            wrong = [i for i, (a, b) in enumerate(zip(colours, expected_colours)) if a != b]
            assert not wrong, (f"{path}: {len(wrong)} pixels differ, first at ({wrong[0] % width}, "
                               f"{wrong[0] // width}): {colours[wrong[0]]} instead of {expected_colours[wrong[0]]}")
        return check

    def bytes_check(expected):
        def check(path):
            with open(path, "rb") as file:
                data = file.read()
            assert len(data) == len(expected), f"{path}: {len(data)} bytes, expected {len(expected)}"
            first = next((i for i, (a, b) in enumerate(zip(data, expected)) if a != b), None)
            assert first is None, f"{path}: byte {first} is {data[first]:#04x}, expected {expected[first]:#04x}"
        return check

    for source, outputs in CONVERSIONS:
        if source.endswith(".raw"):
            width, height = size_in_name(source)
            count = width * height
            with open(os.path.join(samples_dir, source), "rb") as file:
                data = file.read()
            checks[outputs[0]] = picture_check(width, height, raw_colours(data, count))
            if len(outputs) > 1:
                checks[outputs[1]] = picture_check(width, height, raw_mask_colours(data[2 * count:], count))
        else:
            checks[outputs[0]] = bytes_check(generator.raw_file_of_picture(pictures[source]))
    return checks


def expected_sizes():
    """The length in bytes of every output file: 24-bit BMP pictures of the RAW
    samples' sizes, and the RAW files the BMP samples give."""
    generator = load_generator()
    pictures = generator.pictures()
    sizes = {}
    for source, outputs in CONVERSIONS:
        if source.endswith(".raw"):
            width, height = size_in_name(source)
            for output in outputs:
                sizes[output] = bmp_size(width, height)
        else:
            sizes[outputs[0]] = len(generator.raw_file_of_picture(pictures[source]))
    return sizes


def check_outputs(folder, sources=None):
    """Checks the outputs of converting `sources` (default: every sample) found
    in `folder`: each must be there with the right content."""
    sources = sources or [source for source, _ in CONVERSIONS]
    checks = expected_outputs()
    outputs = [output for source, names in CONVERSIONS if source in sources for output in names]
    missing = [name for name in outputs if not os.path.isfile(os.path.join(folder, name))]
    assert not missing, f"not written in {folder}: {missing}"
    for name in outputs:
        checks[name](os.path.join(folder, name))
    return outputs

#!/usr/bin/env python3
"""Runs a built pelmaro-convert over cases of cases.txt and compares what it
writes with expected/, as the golden test of the test suite does, for builds
that have no test suite: pelmaro-convert.exe cross-built for Windows and run
under Wine (`ctest --preset windows`).

Usage: check-golden.py [--run-with <program>] [--backslashes] <pelmaro-convert> [<case> ...]
--run-with runs the converter through <program> (wine64). --backslashes gives
the converter its paths with "\\" for "/", as Windows users write them (the
files written are the same). Without case names every case is checked. Prints one line a failed case and exits with 1 when any
failed.
"""
import importlib.util
import os
import shutil
import struct
import subprocess
import sys
import tempfile
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))
INPUTS = os.path.join(HERE, "inputs")
EXPECTED = os.path.join(HERE, "expected")

_spec = importlib.util.spec_from_file_location("make_golden", os.path.join(HERE, "make-golden.py"))
make_golden = importlib.util.module_from_spec(_spec)
_spec.loader.exec_module(make_golden)


def read_cases(path):
    """The cases with the kind of comparison of each output (make-golden.py
    keeps the names alone)."""
    cases = []
    with open(path, encoding="utf-8") as table:
        for line in table:
            if not line.strip() or line.lstrip().startswith("#"):
                continue
            key, *rest = make_golden.words(line.rstrip("\r\n"))
            if key == "case":
                cases.append({"name": rest[0], "in": [], "run": [], "out": []})
            elif key == "in":
                for word in rest:
                    target, _, source = word.partition("=")
                    cases[-1]["in"].append((target, source or target))
            elif key == "run":
                cases[-1]["run"] = rest
            elif key == "out":
                cases[-1]["out"].append((rest[0], rest[1:]))
    return cases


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


def near_raw(kept, written, width, height, steps):
    """None when the RAW files have one length and mask plane and each pixel's
    channels are within `steps`; else what differs."""
    if len(kept) != len(written):
        return f"{len(written)} bytes, kept {len(kept)}"
    pixels = 2 * width * height
    if kept[pixels:] != written[pixels:]:
        return "another mask plane"
    for i in range(0, pixels, 2):
        a = kept[i] << 8 | kept[i + 1]
        b = written[i] << 8 | written[i + 1]
        for shift, bits in ((11, 31), (5, 63), (0, 31)):
            if abs((a >> shift & bits) - (b >> shift & bits)) > steps:
                return f"pixel {i // 2}: kept word {a}, written {b}"
    return None


def check(run_with, converter, signature, case, backslashes=False):
    """The failures of one case, as text lines."""
    failures = []
    with tempfile.TemporaryDirectory() as root:
        for target, source in case["in"]:
            os.makedirs(os.path.dirname(os.path.join(root, target)), exist_ok=True)
            shutil.copyfile(os.path.join(INPUTS, source), os.path.join(root, target))
        words = [word.replace("/", "\\") for word in case["run"]] if backslashes else case["run"]
        run = subprocess.run(run_with + [converter] + words, cwd=root, capture_output=True)
        if run.returncode != 0 or run.stderr:
            return [f"exit {run.returncode}: {run.stderr.decode(errors='replace')}"]
        written = make_golden.files_below(root) - {target for target, _ in case["in"]}
        wanted = {name for name, _ in case["out"]}
        if written != wanted:
            failures.append(f"wrote {sorted(written)}, the table says {sorted(wanted)}")
        for target, source in case["in"]:
            with open(os.path.join(root, target), "rb") as a, \
                    open(os.path.join(INPUTS, source), "rb") as b:
                if a.read() != b.read():
                    failures.append(f"{target} changed")
        for name, kind in case["out"]:
            path = os.path.join(root, name)
            if not os.path.exists(path):
                continue
            with open(path, "rb") as output, \
                    open(os.path.join(EXPECTED, case["name"], name), "rb") as kept_file:
                data = output.read()
                kept = kept_file.read().replace(b"pelmaro-convert @VERSION@", signature)
            if kind[0] == "bytes" and data != kept:
                failures.append(f"{name}: other bytes than the kept file")
            elif kind[0] == "png" and png_pixels(data) != png_pixels(kept):
                failures.append(f"{name}: other pixels than the kept PNG")
            elif kind[0] == "near":
                width, height = (int(n) for n in kind[1].split("x"))
                difference = near_raw(kept, data, width, height, int(kind[2]))
                if difference:
                    failures.append(f"{name}: {difference}")
    return failures


def main():
    arguments = sys.argv[1:]
    run_with = []
    if arguments[:1] == ["--run-with"] and len(arguments) >= 2:
        run_with, arguments = [arguments[1]], arguments[2:]
    backslashes = arguments[:1] == ["--backslashes"]
    if backslashes:
        arguments = arguments[1:]
    if not arguments:
        sys.exit(__doc__)
    converter = os.path.abspath(arguments[0])
    signature = subprocess.run(run_with + [converter, "--version"], capture_output=True,
                               check=True).stdout.strip()
    if not signature.startswith(b"pelmaro-convert "):
        sys.exit(f"not the version line of pelmaro-convert: {signature}")
    cases = read_cases(os.path.join(HERE, "cases.txt"))
    names = {case["name"] for case in cases}
    for name in arguments[1:]:
        if name not in names:
            sys.exit(f"no case {name}")
    failed = 0
    for case in cases:
        if arguments[1:] and case["name"] not in arguments[1:]:
            continue
        for failure in check(run_with, converter, signature, case, backslashes):
            print(f"{case['name']}: {failure}")
            failed = 1
    sys.exit(failed)


if __name__ == "__main__":
    main()

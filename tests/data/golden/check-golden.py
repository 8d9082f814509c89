#!/usr/bin/env python3
"""Runs a built pelmaro-convert over cases of cases.txt and compares what it
writes with expected/, as the golden test of the test suite does, for builds
that have no test suite: pelmaro-convert.exe cross-built for Windows and run
under Wine (`ctest --preset windows`), and pelmaro-convert.js built to
WebAssembly and run in Node (`ctest --preset web`).

Usage: check-golden.py [--run-with <program>] [--backslashes] <pelmaro-convert> [<case> ...]
--run-with runs the converter through <program> (wine64, node). --backslashes gives
the converter its paths with "\\" for "/", as Windows users write them (the
files written are the same). Without case names every case is checked.
Prints one line a failed case and exits with 1 when any failed.
"""
import importlib.util
import os
import shutil
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
INPUTS = os.path.join(HERE, "inputs")
EXPECTED = os.path.join(HERE, "expected")

_spec = importlib.util.spec_from_file_location("make_golden", os.path.join(HERE, "make-golden.py"))
make_golden = importlib.util.module_from_spec(_spec)
_spec.loader.exec_module(make_golden)
sys.path.insert(0, os.path.join(HERE, "..", "..", "support"))
from png_reading import png_pixels  # noqa: E402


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
    cases = make_golden.read_cases(os.path.join(HERE, "cases.txt"))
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

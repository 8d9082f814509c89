#!/usr/bin/env python3
"""pelmaro-convert on the pictures of samples/: the RAW samples become BMP
pictures holding exactly their colours and mask, the BMP samples become the RAW
files their pictures give; --verbose lists each file written, then the bytes
each RAW file puts into flash and their total, and nothing else is written. Run twice: into an output folder, and beside copies of the sources.

Usage: samples_convert_cli_test.py <pelmaro-convert>
"""
import os
import re
import shutil
import subprocess
import sys
import tempfile

from samples_support import COMPANIONS, CONVERSIONS, SAMPLES_DIR, check_outputs


def convert(program, sources, arguments, cwd=None):
    result = subprocess.run([program, "--verbose", *arguments, *sources], cwd=cwd, capture_output=True, text=True)
    assert result.returncode == 0, f"exit status {result.returncode}: {result.stderr}"
    assert result.stderr == "", f"unexpected errors: {result.stderr}"
    return result.stdout.splitlines()


def check_costs(lines, folder, outputs, prefix=""):
    """The lines --verbose ends with: the length of each RAW output, named with
    the prefix as the outputs are listed, as pixels + mask, then their sum."""
    raws = [o for o in outputs if o.endswith(".RAW")]
    assert len(lines) == len(raws) + 1, f"cost lines {lines}"
    total = 0
    for line, raw in zip(lines, raws):
        match = re.fullmatch(r"(.*): (\d+) bytes of flash \((\d+) pixels \+ (\d+) mask\)", line)
        assert match, f"cost line {line!r}"
        name = os.path.join(prefix, raw)
        assert match.group(1) == name, f"{line!r} names another file than {name}"
        size = os.path.getsize(os.path.join(folder, raw))
        assert int(match.group(2)) == size == int(match.group(3)) + int(match.group(4)), line
        total += size
    assert lines[-1] == f"total: {total} bytes of flash", lines[-1]


def main():
    program = sys.argv[1]
    sources = [source for source, _ in CONVERSIONS]
    outputs = [output for _, names in CONVERSIONS for output in names]
    with tempfile.TemporaryDirectory(prefix="pelmaro-convert-samples-") as folder:
        # Into an output folder, straight from samples/.
        out = os.path.join(folder, "out")
        listed = convert(program, [os.path.join(SAMPLES_DIR, s) for s in sources], ["--output-dir", out])
        assert listed[:len(outputs)] == [os.path.join(out, o) for o in outputs], f"--verbose listed {listed}"
        check_costs(listed[len(outputs):], out, outputs, prefix=out)
        check_outputs(out)
        assert sorted(os.listdir(out)) == sorted(outputs), f"written: {sorted(os.listdir(out))}"

        # Beside the sources: the BMP sample with a mask finds its companion there.
        beside = os.path.join(folder, "beside")
        os.makedirs(beside)
        copied = sources + [c for cs in COMPANIONS.values() for c in cs]
        for name in copied:
            shutil.copy(os.path.join(SAMPLES_DIR, name), beside)
        listed = convert(program, sources, [], cwd=beside)
        assert listed[:len(outputs)] == outputs, f"--verbose listed {listed}"
        check_costs(listed[len(outputs):], beside, outputs)
        check_outputs(beside)
        assert sorted(os.listdir(beside)) == sorted(copied + outputs), f"files: {sorted(os.listdir(beside))}"
    print("convert samples with pelmaro-convert: ok")


if __name__ == "__main__":
    main()

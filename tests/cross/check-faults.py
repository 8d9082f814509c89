#!/usr/bin/env python3
"""Faults that Wine can produce, with the messages and exit codes of the Linux
build, the earlier files kept and no temporary file left behind:

- the output's name taken by a folder;
- a read-only output file (Windows' read-only attribute, which Wine takes from
  the file's mode), in a batch whose other input still converts;
- a missing input.

  check-faults.py --run-with WINE CONVERTER PICTURE_PNG"""
import os
import shutil
import stat
import sys
import tempfile

from emulated import arguments

args, converter = arguments("picture")
failures = []


def convert(*words, cwd):
    run = converter.run(*words, cwd=cwd)
    return run.returncode, run.errors


def check(name, got, expected):
    if got != expected:
        failures.append(f"{name}: {got!r}, not {expected!r}")


with tempfile.TemporaryDirectory(prefix="pelmaro-faults-") as folder:
    shutil.copy(args.picture, os.path.join(folder, "pic.png"))
    shutil.copy(args.picture, os.path.join(folder, "other.png"))

    os.mkdir(os.path.join(folder, "pic.RAW"))
    check("a folder in the output's place", convert("pic.png", cwd=folder),
          (1, "pelmaro-convert: pic.png: Is a directory\n"))
    check("the folder stays", os.path.isdir(os.path.join(folder, "pic.RAW")), True)
    os.rmdir(os.path.join(folder, "pic.RAW"))

    kept = os.path.join(folder, "pic.RAW")
    with open(kept, "w") as file:
        file.write("earlier")
    os.chmod(kept, stat.S_IRUSR | stat.S_IRGRP | stat.S_IROTH)
    check("a read-only output", convert("-q", "pic.png", "other.png", cwd=folder),
          (1, "pelmaro-convert: pic.png: Permission denied\n"))
    with open(kept) as file:
        check("the read-only output keeps its bytes", file.read(), "earlier")
    check("what the folder holds", sorted(os.listdir(folder)),
          ["other.RAW", "other.png", "pic.RAW", "pic.png"])
    os.chmod(kept, stat.S_IRUSR | stat.S_IWUSR)

    check("a missing input", convert("missing.png", cwd=folder),
          (1, 'pelmaro-convert: missing.png: Cannot open file "missing.png". '
              "No such file or directory\n"))

if failures:
    sys.exit("\n".join(failures))
print("a folder in the output's place, a read-only output and a missing input: as on Linux")

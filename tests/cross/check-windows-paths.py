#!/usr/bin/env python3
"""Paths as Windows users give them, through Wine (its drive Z: is the root of
this system, C: the folder drive_c of WINEPREFIX):

- two outputs whose names differ in letter case alone are one file there: both
  inputs are refused, naming each other, and nothing is written; so are two
  names of one folder (sub and SUB), as two names of one file are on Linux;
- a drive letter and "\\" in the input and in -o: C headers named after the
  file alone (logo, not Z_...);
- an output folder whose path is longer than MAX_PATH (260 characters);
- a picture at the root of a drive (C:\\x.png) and one of the same name in the
  current folder on that drive: two files, both converted (the root's folder is
  C:\\, never the drive's current folder C:).

  check-windows-paths.py --run-with WINE CONVERTER PICTURE_PNG"""
import os
import shutil
import sys
import tempfile

from emulated import arguments

args, converter = arguments("picture")
failures = []
convert = converter.run


def files_under(folder):
    return sorted(os.path.relpath(os.path.join(top, name), folder)
                  for top, _, names in os.walk(folder) for name in names)


def windows(path):
    return "Z:" + path.replace("/", "\\")


with tempfile.TemporaryDirectory(prefix="pelmaro-paths-") as folder:
    for name in ("x/Pic.png", "y/pic.png", "in/logo.png"):
        os.makedirs(os.path.dirname(os.path.join(folder, name)), exist_ok=True)
        shutil.copy(args.picture, os.path.join(folder, name))

    run = convert("-o", "out", "x\\Pic.png", "y\\pic.png", cwd=folder)
    errors = run.stderr.decode("utf-8", "replace")
    if run.returncode != 1 or "x/Pic.png" not in errors or "y/pic.png" not in errors:
        failures.append(f"letter case: exit {run.returncode}, {errors!r}")
    if os.path.exists(os.path.join(folder, "out")) and files_under(os.path.join(folder, "out")):
        failures.append(f"letter case: wrote {files_under(os.path.join(folder, 'out'))}")

    run = convert("in\\logo.png", "IN\\logo.png", cwd=folder)
    errors = run.stderr.decode("utf-8", "replace")
    if run.returncode != 1 or errors.count("writes too") != 2 or \
            os.path.exists(os.path.join(folder, "in", "logo.RAW")):
        failures.append(f"two names of one folder: exit {run.returncode}, {errors!r}")

    run = convert("-f", "c", "-o", windows(folder) + "\\headers",
                  windows(folder) + "\\in\\logo.png", cwd=folder)
    header = os.path.join(folder, "headers", "logo.h")
    if run.returncode != 0 or not os.path.exists(header) or \
            "LOGO_WIDTH" not in open(header, encoding="utf-8").read():
        failures.append(f"drive letter: exit {run.returncode}, {run.stderr!r}, "
                        f"{files_under(folder)}")

    deep = "\\".join(["a-folder-of-a-long-path"] * 12)
    run = convert("-o", deep, "in\\logo.png", cwd=folder)
    written = os.path.join(folder, deep.replace("\\", "/"), "logo.RAW")
    if run.returncode != 0 or not os.path.exists(written):
        failures.append(f"long path ({len(windows(written))} characters): exit {run.returncode}, "
                        f"{run.stderr!r}")

drive_c = os.path.join(os.environ["WINEPREFIX"], "drive_c")
name = f"pelmaro-root-{os.getpid()}"
here = os.path.join(drive_c, name + "-folder")
try:
    os.makedirs(here)
    shutil.copy(args.picture, os.path.join(drive_c, name + ".png"))
    shutil.copy(args.picture, os.path.join(here, name + ".png"))
    run = convert(f"C:\\{name}.png", f"{name}.png", cwd=here)
    if run.returncode != 0 or not os.path.exists(os.path.join(drive_c, name + ".RAW")) or \
            not os.path.exists(os.path.join(here, name + ".RAW")):
        failures.append(f"drive root: exit {run.returncode}, {run.stderr!r}")
finally:
    shutil.rmtree(here, ignore_errors=True)
    for extension in (".png", ".RAW"):
        if os.path.exists(os.path.join(drive_c, name + extension)):
            os.remove(os.path.join(drive_c, name + extension))

if failures:
    sys.exit("\n".join(failures))
print("letter case, drive letters, a long path and a drive's root: as on Windows")

#!/usr/bin/env python3
"""The dependency file of a run given Windows paths with a drive and "\\"
(Wine's drive Z: is the root of this system): every path is written with "/"
and its drive's colon escaped, as make and Ninja on Windows read it.

  check-depfile-drive.py --run-with WINE CONVERTER INPUT_RAW"""
import argparse
import os
import shutil
import subprocess
import sys
import tempfile

parser = argparse.ArgumentParser()
parser.add_argument("--run-with", default="")
parser.add_argument("converter")
parser.add_argument("raw")
args = parser.parse_args()
emulator = [args.run_with] if args.run_with else []

with tempfile.TemporaryDirectory(prefix="pelmaro-drive-") as folder:
    shutil.copy(args.raw, os.path.join(folder, "art(13x7).raw"))
    windows = "Z:" + folder.replace("/", "\\")
    run = subprocess.run(emulator + [args.converter, "--depfile", windows + "\\art.d",
                                     windows + "\\art(13x7).raw"],
                         capture_output=True, timeout=100)
    if run.returncode != 0:
        sys.exit("the converter failed: " + run.stderr.decode("utf-8", "replace"))
    with open(os.path.join(folder, "art.d"), encoding="utf-8") as file:
        text = file.read()
    at = "Z\\:" + folder
    expected = (f"{at}/art(13x7).BMP \\\n {at}/art(13x7)_mask.BMP: \\\n {at}/art(13x7).raw\n"
                f"\n{at}/art(13x7).raw:\n")
    if text != expected:
        sys.exit(f"the dependency file holds\n{text}\nnot\n{expected}")
    print(text)

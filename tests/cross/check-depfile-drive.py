#!/usr/bin/env python3
"""The dependency file of a run given Windows paths with a drive and "\\"
(Wine's drive Z: is the root of this system): every path is written with "/"
and its drive's colon escaped, as make and Ninja on Windows read it.

  check-depfile-drive.py --run-with WINE CONVERTER INPUT_RAW"""
import os
import shutil
import sys
import tempfile

from emulated import arguments

args, converter = arguments("raw")

with tempfile.TemporaryDirectory(prefix="pelmaro-drive-") as folder:
    shutil.copy(args.raw, os.path.join(folder, "art(13x7).raw"))
    windows = "Z:" + folder.replace("/", "\\")
    run = converter.run("--depfile", windows + "\\art.d", windows + "\\art(13x7).raw", cwd=folder)
    if run.returncode != 0:
        sys.exit("the converter failed: " + run.errors)
    with open(os.path.join(folder, "art.d"), encoding="utf-8") as file:
        text = file.read()
    at = "Z\\:" + folder
    expected = (f"{at}/art(13x7).BMP \\\n {at}/art(13x7)_mask.BMP: \\\n {at}/art(13x7).raw\n"
                f"\n{at}/art(13x7).raw:\n")
    if text != expected:
        sys.exit(f"the dependency file holds\n{text}\nnot\n{expected}")
    print(text)

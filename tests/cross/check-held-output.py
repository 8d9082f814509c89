#!/usr/bin/env python3
"""An output held open by another program, which Windows will not let anyone
replace: the converter tries again for a moment, then fails with a message
naming the file, and the outputs of the input are all left as they were (the
one placed before is taken back and its earlier content returns). No temporary
or kept file stays in the folder.

  check-held-output.py --run-with WINE CONVERTER HOLD_OPEN INPUT_RAW

The RAW input has a mask plane: it gives a picture and a mask BMP. The case runs
twice, holding the picture, then the mask, so that one run fails on the output
placed second."""
import os
import shutil
import subprocess
import sys
import tempfile

from emulated import arguments

args, converter = arguments("hold_open", "raw")

failures = []
for held in ["art(13x7).BMP", "art(13x7)_mask.BMP"]:
    with tempfile.TemporaryDirectory(prefix="pelmaro-held-") as folder:
        shutil.copy(args.raw, os.path.join(folder, "art(13x7).raw"))
        earlier = {"art(13x7).BMP": b"earlier picture", "art(13x7)_mask.BMP": b"earlier mask"}
        for name, content in earlier.items():
            with open(os.path.join(folder, name), "wb") as file:
                file.write(content)
        holder = subprocess.Popen(converter.emulator + [args.hold_open, held], cwd=folder,
                                  stdin=subprocess.PIPE, stdout=subprocess.PIPE)
        try:
            if holder.stdout.readline().strip() != b"held":
                sys.exit("the helper could not hold " + held)
            run = converter.run("art(13x7).raw", cwd=folder)
        finally:
            holder.stdin.close()
            holder.wait(timeout=60)
        stderr = run.errors
        where = f"holding {held}: "
        if run.returncode == 0:
            failures.append(where + "the converter succeeded")
        if held not in stderr:
            failures.append(where + "the message does not name the file: " + repr(stderr))
        for name, content in earlier.items():
            try:
                with open(os.path.join(folder, name), "rb") as file:
                    now = file.read()
            except FileNotFoundError:
                now = b"<missing>"
            if now != content:
                failures.append(f"{where}{name} holds {now[:20]!r}, not its earlier content")
        names = sorted(os.listdir(folder))
        if names != sorted(["art(13x7).raw", *earlier]):
            failures.append(where + "the folder holds " + " ".join(names))
        print(where + stderr.strip())

for failure in failures:
    print("FAIL " + failure)
sys.exit(1 if failures else 0)

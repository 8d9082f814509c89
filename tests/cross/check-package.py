#!/usr/bin/env python3
"""The Windows zip of `--target package`: one folder holding the stripped
converter (which starts under Wine and imports system DLLs alone), its manual as
plain text, the licence, the descriptors' header and the CMake package, which a
project finds with CMAKE_PREFIX_PATH=<the folder> and whose Pelmaro::convert is
bin/pelmaro-convert.exe there, or the program PELMARO_CONVERT names.

  check-package.py --run-with WINE --objdump OBJDUMP --cmake CMAKE BUILD SOURCE VERSION"""
import argparse
import os
import subprocess
import sys
import tempfile
import zipfile

parser = argparse.ArgumentParser()
parser.add_argument("--run-with", default="")
parser.add_argument("--objdump", required=True)
parser.add_argument("--cmake", required=True)
parser.add_argument("build")
parser.add_argument("source")
parser.add_argument("version")
args = parser.parse_args()
emulator = [args.run_with] if args.run_with else []
failures = []


def run(command, **options):
    result = subprocess.run(command, capture_output=True, text=True, timeout=240, **options)
    if result.returncode != 0:
        sys.exit(f"{command} failed:\n{result.stdout}\n{result.stderr}")
    return result.stdout


def read(path):
    with open(path, "rb") as file:
        return file.read()


run([args.cmake, "--build", args.build, "--target", "package"])
top = f"pelmaro-convert-{args.version}-windows-x64"
package = os.path.join(args.build, top + ".zip")
wanted = {"bin/pelmaro-convert.exe", "pelmaro-convert.txt", "LICENSE",
          "include/pelmaro/pelmaro_image.h",
          "lib/cmake/Pelmaro/PelmaroConfig.cmake", "lib/cmake/Pelmaro/PelmaroConfigVersion.cmake"}

with tempfile.TemporaryDirectory(prefix="pelmaro-zip-") as scratch:
    with zipfile.ZipFile(package) as archive:
        files = {name for name in archive.namelist() if not name.endswith("/")}
        archive.extractall(scratch)
    if files != {f"{top}/{name}" for name in wanted}:
        sys.exit(f"the zip holds {sorted(files)}")
    root = os.path.join(scratch, top)
    program = os.path.join(root, "bin", "pelmaro-convert.exe")

    for name, source in (("LICENSE", "LICENSE"), ("include/pelmaro/pelmaro_image.h",
                                                  "imaging/include/pelmaro_image.h")):
        if read(os.path.join(root, name)) != read(os.path.join(args.source, source)):
            failures.append(f"{name} is not the source's")
    manual = read(os.path.join(root, "pelmaro-convert.txt")).decode("ascii")
    for text in ("pelmaro-convert [options] FILE...", "--depfile", "--print-names"):
        if text not in manual:
            failures.append(f"the manual lacks {text!r}")
    if "\b" in manual or "\x1b" in manual:
        failures.append("the manual holds terminal escapes")

    version = run(emulator + [program, "--version"]).strip()
    if version != f"pelmaro-convert {args.version}":
        failures.append(f"--version says {version!r}")
    dlls = {line.split(":", 1)[1].strip().lower()
            for line in run([args.objdump, "-p", program]).splitlines() if "DLL Name:" in line}
    if not dlls or not dlls <= {"kernel32.dll", "msvcrt.dll", "shell32.dll", "user32.dll",
                                "advapi32.dll", "ws2_32.dll", "ucrtbase.dll"}:
        failures.append(f"the program imports {sorted(dlls)}")
    if any(section in run([args.objdump, "-h", program]) for section in (".debug_info",)):
        failures.append("the program is not stripped")

    # find_package from the unpacked folder, as a Windows project would.
    project = os.path.join(scratch, "project")
    os.makedirs(project)
    with open(os.path.join(project, "CMakeLists.txt"), "w") as file:
        file.write("cmake_minimum_required(VERSION 3.20)\nproject(find LANGUAGES NONE)\n"
                   "find_package(Pelmaro REQUIRED)\n"
                   "get_target_property(program Pelmaro::convert IMPORTED_LOCATION)\n"
                   'file(WRITE "${CMAKE_BINARY_DIR}/found.txt" "${program}")\n')
    other = os.path.join(root, "LICENSE")  # any existing file stands for another program
    for name, environment, expected in (
            ("its own", {}, program),
            ("PELMARO_CONVERT", {"PELMARO_CONVERT": other}, other)):
        build = os.path.join(scratch, "build-" + name.replace(" ", "-"))
        env = {key: value for key, value in os.environ.items() if key != "PELMARO_CONVERT"}
        run([args.cmake, "-S", project, "-B", build, f"-DCMAKE_PREFIX_PATH={root}"],
            env={**env, **environment})
        found = read(os.path.join(build, "found.txt")).decode()
        if os.path.realpath(found) != os.path.realpath(expected):
            failures.append(f"with {name}, Pelmaro::convert is {found}, not {expected}")

if failures:
    sys.exit("\n".join(failures))
print(f"{package}: {len(wanted)} files, the program imports {sorted(dlls)}")

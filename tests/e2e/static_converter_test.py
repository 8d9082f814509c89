#!/usr/bin/env python3
"""pelmaro-convert alone, linked statically, on a machine without Qt.

A build folder of its own (removed afterwards) is configured with
PELMARO_BUILD_WINDOW=OFF and PELMARO_STATIC=ON while CMake may not find Qt at
all, and builds the converter alone: ldd must call it not a dynamic executable,
it converts a sample, and its package target makes pelmaro-convert's package
alone, which depends on nothing and passes lintian.

Usage: static_converter_test.py <source folder> <build folder> <cmake argument>...
The arguments are given to the configure as they are (the generator, the build
type, the compiler and its launcher of the build folder).
"""
import os
import shutil
import subprocess
import sys
import tempfile

from packaging_support import COMPONENTS, LOADER_LIBRARY, files_under, linked_libraries
from samples_support import SAMPLES_DIR, check_outputs

SAMPLE = "icon(32x32).raw"
OVERRIDES = "share/lintian/overrides/pelmaro-convert"


def run(*command, **options):
    result = subprocess.run(command, capture_output=True, text=True, **options)
    assert result.returncode == 0, f"{' '.join(command)}: exit {result.returncode}\n{result.stdout}{result.stderr}"
    return result.stdout


def main():
    source, build, arguments = sys.argv[1], sys.argv[2], sys.argv[3:]
    version = os.environ["PELMARO_VERSION"]
    # Inside the build folder, so that the compiler's cache serves it as it
    # serves the build folder.
    folder = tempfile.mkdtemp(prefix="static-converter-", dir=build)
    try:
        run("cmake", "-S", source, "-B", folder, *arguments, "-DPELMARO_BUILD_WINDOW=OFF", "-DPELMARO_STATIC=ON",
            "-DCMAKE_DISABLE_FIND_PACKAGE_Qt6=ON")
        run("cmake", "--build", folder, "--target", "pelmaro-convert", "--parallel", str(os.cpu_count() or 1))
        converter = os.path.join(folder, "pelmaro-convert")

        libraries = linked_libraries(converter)
        others = [name for name in libraries or [] if not LOADER_LIBRARY.fullmatch(name)]
        assert not others, f"the static pelmaro-convert links {others}"
        assert run(converter, "--version") == f"pelmaro-convert {version}\n"
        out = os.path.join(folder, "converted")
        run(converter, "--output-dir", out, os.path.join(SAMPLES_DIR, SAMPLE))
        check_outputs(out, [SAMPLE])

        # The package of the converter alone: the converter's files and the
        # lintian override that a static program needs.
        run("cmake", "--build", folder, "--target", "package")
        architecture = run("dpkg", "--print-architecture").strip()
        debs = sorted(name for name in os.listdir(folder) if name.endswith(".deb"))
        package_name = f"pelmaro-convert_{version}_{architecture}.deb"
        assert debs == [package_name], f"the package target made {debs}"
        package = os.path.join(folder, package_name)
        depends = run("dpkg-deb", "--field", package, "Depends").strip()
        assert depends == "", f"the static converter's package depends on {depends}"
        root = os.path.join(folder, "unpacked")
        run("dpkg-deb", "--extract", package, root)
        expected = {"usr/" + name for name in COMPONENTS["converter"].paths() | {OVERRIDES}}
        assert set(files_under(root)) == expected, f"the package holds {sorted(files_under(root))}"
        result = subprocess.run(["lintian", "--fail-on", "error", package], capture_output=True, text=True)
        print(result.stdout, end="")
        assert result.returncode == 0, f"lintian: exit {result.returncode}\n{result.stdout}{result.stderr}"
    finally:
        shutil.rmtree(folder, ignore_errors=True)
    print("static pelmaro-convert without Qt: not a dynamic executable, converts, packaged alone")


if __name__ == "__main__":
    main()

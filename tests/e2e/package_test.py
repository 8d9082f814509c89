#!/usr/bin/env python3
"""The Debian packages: `cmake --build <build> --target package` makes
pelmaro-convert_<version>_<architecture>.deb (the converter, its manual page and
completion, the CMake package and pelmaro_image.h) and
pelmaro_<version>_<architecture>.deb (the window, which depends on the converter
of its version). dpkg-deb shows their metadata and contents, lintian finds no
error in them, and their programs, unpacked into scratch roots, run from there:
the converter's package alone, which must need no Qt (neither in its Depends nor
in what ldd lists for its program), converts a sample and serves the test
project of tests/cmake-package through its CMake package.

Every check runs, and the test lists each one that failed.

Usage: package_test.py <build folder> <project version>
"""
import gzip
import os
import subprocess
import sys
import tempfile
import traceback

import completion_support
from packaging_support import (COMPONENTS, RUNTIME_LIBRARY, RUNTIME_PACKAGES, depends_names,
                               linked_libraries)
from samples_support import SAMPLES_DIR, SOURCE_ROOT, check_outputs

sys.path.insert(0, os.path.join(SOURCE_ROOT, "tests", "cmake-package"))
import cmake_package_test  # noqa: E402

SAMPLE = "icon(32x32).raw"


def run(*command, **options):
    result = subprocess.run(command, capture_output=True, text=True, **options)
    assert result.returncode == 0, f"{' '.join(command)}: exit {result.returncode}\n{result.stdout}{result.stderr}"
    return result.stdout


def build_packages(build, version, architecture):
    """{component: its .deb} after building the package target."""
    run("cmake", "--build", build, "--target", "package")
    packages = {}
    for name, component in COMPONENTS.items():
        packages[name] = os.path.join(build, f"{component.package}_{version}_{architecture}.deb")
        assert os.path.isfile(packages[name]), f"no {packages[name]} after building the package target"
    return packages


def fields_of(package):
    names = ["Package", "Version", "Architecture", "Maintainer", "Section", "Priority", "Depends", "Description"]
    return {name: run("dpkg-deb", "--field", package, name).strip() for name in names}


def check_metadata(component, package, version, architecture):
    fields = fields_of(package)
    expected = {"Package": COMPONENTS[component].package, "Version": version, "Architecture": architecture,
                "Section": "graphics", "Priority": "optional"}
    for name, value in expected.items():
        assert fields[name] == value, f"{name}: {fields[name]!r}, expected {value!r}"
    assert "<" in fields["Maintainer"] and fields["Maintainer"].endswith(">"), f"Maintainer: {fields['Maintainer']!r}"
    summary, _, long_description = fields["Description"].partition("\n")
    assert summary and long_description.strip(), f"Description needs a summary and a long text: {fields['Description']!r}"


def check_window_depends(package, version):
    """dpkg-shlibdeps names Qt from the window's program; the font and the
    converter of the same version are named by hand."""
    depends = run("dpkg-deb", "--field", package, "Depends").strip()
    items = [item.strip() for item in depends.split(",")]
    assert f"pelmaro-convert (= {version})" in items, f"Depends lacks pelmaro-convert (= {version}): {depends}"
    names = depends_names(depends)
    for needed in ["libc6", "libstdc++6", "libqt6core6", "libqt6gui6", "libqt6widgets6", "fonts-liberation2"]:
        assert needed in names, f"Depends lacks {needed}: {depends}"


def check_converter_depends(package):
    """The converter's package installs on a machine without Qt: it depends on
    the C and C++ runtime alone (nothing at all when statically linked)."""
    depends = run("dpkg-deb", "--field", package, "Depends").strip()
    others = depends_names(depends) - RUNTIME_PACKAGES
    assert not others, f"pelmaro-convert's package depends on {sorted(others)}: {depends}"


def check_contents(component, package):
    """Owners, modes and the exact list of files and links, from dpkg-deb --contents."""
    entries = {}
    for line in run("dpkg-deb", "--contents", package).splitlines():
        mode, owner, _, _, _, name = line.split(None, 5)
        name, _, target = name.partition(" -> ")
        name = name.removeprefix("./").rstrip("/")
        assert name == "usr" or name.startswith("usr/"), f"{name}: outside /usr"
        assert owner == "root/root", f"{name}: owned by {owner}"
        entries[name] = (mode, target)
    parts = COMPONENTS[component]
    expected = {"usr/" + name: ("-rwxr-xr-x", "") for name in parts.programs}
    expected.update({"usr/" + name: ("-rw-r--r--", "") for name in parts.files})
    expected.update({"usr/" + name: ("lrwxrwxrwx", target) for name, target in parts.links.items()})
    shown = {name: value for name, value in entries.items() if not value[0].startswith("d")}
    assert shown == expected, (f"missing: {sorted(set(expected) - set(shown))}, "
                               f"unexpected: {sorted(set(shown) - set(expected))}, "
                               f"differing: {sorted(n for n in shown if n in expected and shown[n] != expected[n])}")
    for name, (mode, _) in entries.items():
        if mode.startswith("d"):
            assert mode == "drwxr-xr-x", f"{name}/: mode {mode}"


def check_unpacked(component, root, version):
    """The programs stripped, the doc folder and the manual page of one
    component's package, unpacked into `root`."""
    parts = COMPONENTS[component]
    for name in parts.programs:
        description = run("file", "--brief", os.path.join(root, "usr", name))
        assert "ELF" in description and ", stripped" in description, f"{name}: {description}"

    doc = os.path.join(root, "usr/share/doc", parts.package)
    changelog = os.path.join(doc, "changelog.Debian.gz")
    assert run("dpkg-parsechangelog", "--file", changelog, "--show-field", "Version").strip() == version
    with open(os.path.join(doc, "copyright")) as copyright_file:
        assert copyright_file.readline().startswith("Format: https://www.debian.org/doc/packaging-manuals/copyright-format/")
    page = os.path.basename(next(name for name in parts.files if name.startswith("share/man/man1/")))
    with gzip.open(os.path.join(root, "usr/share/man/man1", page), "rt") as manual:
        header = manual.readline()
    title = page.removesuffix(".1.gz").upper()
    assert header.startswith(f".TH {title} 1 ") and version in header, f"{page}: {header!r}"


def check_converter_runs(root, version):
    converter = os.path.join(root, "usr/bin/pelmaro-convert")
    assert run(converter, "--version") == f"pelmaro-convert {version}\n"
    out = os.path.join(root, "converted")
    run(converter, "--output-dir", out, os.path.join(SAMPLES_DIR, SAMPLE))
    check_outputs(out, [SAMPLE])


def check_converter_libraries(root):
    """What ldd lists for the packaged converter: the C and C++ runtime only."""
    converter = os.path.join(root, "usr/bin/pelmaro-convert")
    libraries = linked_libraries(converter)
    others = [name for name in libraries or [] if not RUNTIME_LIBRARY.fullmatch(name)]
    assert not others, f"pelmaro-convert links {others} besides the C and C++ runtime"


def check_window_runs(root, version):
    # The window program's link, followed from the scratch root; --version needs no display.
    assert run(os.path.join(root, "usr/bin/pelmaro"), "--version") == f"pelmaro {version}\n"


def check_completion(root):
    completion_support.check_completion(os.path.join(root, "usr/share/bash-completion/completions/pelmaro-convert"),
                                        os.path.join(root, "usr/bin/pelmaro-convert"))


def check_lintian(package):
    result = subprocess.run(["lintian", "--fail-on", "error", package], capture_output=True, text=True)
    print(result.stdout, end="")
    assert result.returncode == 0, f"lintian: exit {result.returncode}\n{result.stdout}{result.stderr}"


class Checks:
    """Runs each check, keeping the failures for the end."""

    def __init__(self):
        self.failed = []

    def __call__(self, name, check, *arguments):
        try:
            check(*arguments)
        except Exception:  # any failure, reported at the end
            self.failed.append(name)
            print(f"FAILED: {name}\n{traceback.format_exc()}", flush=True)
        else:
            print(f"ok: {name}", flush=True)


def main():
    build, version = sys.argv[1], sys.argv[2]
    architecture = run("dpkg", "--print-architecture").strip()
    packages = build_packages(build, version, architecture)
    converter, window = packages["converter"], packages["window"]
    check = Checks()
    for component, package in packages.items():
        name = os.path.basename(package)
        check(f"{name}: metadata", check_metadata, component, package, version, architecture)
        check(f"{name}: contents", check_contents, component, package)
    check("pelmaro's Depends: Qt, the font and pelmaro-convert of its version", check_window_depends, window, version)
    check("pelmaro-convert's Depends: no Qt, the C and C++ runtime only", check_converter_depends, converter)

    # The converter's package alone, as on a build machine without the window.
    with tempfile.TemporaryDirectory() as root:
        run("dpkg-deb", "--extract", converter, root)
        check("pelmaro-convert unpacked: stripped program, doc folder, manual page",
              check_unpacked, "converter", root, version)
        check("pelmaro-convert unpacked: converts a sample", check_converter_runs, root, version)
        check("pelmaro-convert unpacked: bash completion", check_completion, root)
        check("pelmaro-convert unpacked: ldd lists the C and C++ runtime only", check_converter_libraries, root)
        with tempfile.TemporaryDirectory() as work:
            check("pelmaro-convert unpacked: the CMake package builds tests/cmake-package",
                  cmake_package_test.check_project, os.path.join(root, "usr"), work)
    # Both packages, as apt installs the window's.
    with tempfile.TemporaryDirectory() as root:
        run("dpkg-deb", "--extract", converter, root)
        run("dpkg-deb", "--extract", window, root)
        check("pelmaro unpacked: stripped program, doc folder, manual page", check_unpacked, "window", root, version)
        check("pelmaro unpacked: the window's link runs it", check_window_runs, root, version)
    for package in packages.values():
        check(f"{os.path.basename(package)}: lintian finds no error", check_lintian, package)

    if check.failed:
        print("failed checks:\n" + "\n".join(f"  {name}" for name in check.failed))
        sys.exit(1)
    print(f"{os.path.basename(converter)}, {os.path.basename(window)}: metadata, contents, unpacked programs, "
          "completion, CMake package and lintian checked")


if __name__ == "__main__":
    main()

#!/usr/bin/env python3
"""The Debian package: `cmake --build <build> --target package` makes
pelmaro_<version>_<architecture>.deb, whose metadata and contents dpkg-deb shows,
which lintian finds no error in, and whose programs, unpacked into a scratch root,
run from there; the test project of tests/cmake-package builds against the
CMake package of that root.

Usage: package_test.py <build folder> <project version>
"""
import gzip
import os
import re
import subprocess
import sys
import tempfile

from samples_support import SAMPLES_DIR, SOURCE_ROOT, check_outputs

sys.path.insert(0, os.path.join(SOURCE_ROOT, "tests", "cmake-package"))
import cmake_package_test  # noqa: E402

SAMPLE = "icon(32x32).raw"

# Every file and link of the package, under /usr.
EXECUTABLES = ["usr/bin/pelmaro-convert", "usr/lib/pelmaro/pelmaro"]
LINKS = {"usr/bin/pelmaro": "../lib/pelmaro/pelmaro"}
FILES = [
    "usr/lib/pelmaro/Help/help.html",
    "usr/share/applications/pelmaro.desktop",
    "usr/share/icons/hicolor/32x32/apps/pelmaro.png",
    "usr/share/icons/hicolor/scalable/apps/pelmaro.svg",
    "usr/share/man/man1/pelmaro.1.gz",
    "usr/share/man/man1/pelmaro-convert.1.gz",
    "usr/share/bash-completion/completions/pelmaro-convert",
    "usr/include/pelmaro/pelmaro_image.h",
    "usr/share/doc/pelmaro/copyright",
    "usr/share/doc/pelmaro/changelog.Debian.gz",
    "usr/lib/cmake/Pelmaro/PelmaroConfig.cmake",
    "usr/lib/cmake/Pelmaro/PelmaroConfigVersion.cmake",
]


def run(*command, **options):
    result = subprocess.run(command, capture_output=True, text=True, **options)
    assert result.returncode == 0, f"{' '.join(command)}: exit {result.returncode}\n{result.stdout}{result.stderr}"
    return result.stdout


def build_package(build, version):
    run("cmake", "--build", build, "--target", "package")
    architecture = run("dpkg", "--print-architecture").strip()
    package = os.path.join(build, f"pelmaro_{version}_{architecture}.deb")
    assert os.path.isfile(package), f"no {package} after building the package target"
    return package, architecture


def check_metadata(package, version, architecture):
    fields = {}
    for name in ["Package", "Version", "Architecture", "Maintainer", "Section", "Priority", "Depends",
                 "Description"]:
        fields[name] = run("dpkg-deb", "--field", package, name).strip()
    expected = {"Package": "pelmaro", "Version": version, "Architecture": architecture,
                "Section": "graphics", "Priority": "optional"}
    for name, value in expected.items():
        assert fields[name] == value, f"{name}: {fields[name]!r}, expected {value!r}"
    assert "<" in fields["Maintainer"] and fields["Maintainer"].endswith(">"), f"Maintainer: {fields['Maintainer']!r}"
    summary, _, long_description = fields["Description"].partition("\n")
    assert summary and long_description.strip(), f"Description needs a summary and a long text: {fields['Description']!r}"
    # dpkg-shlibdeps names the libraries of both programs; the font is named by hand.
    depends = {item.split()[0] for item in fields["Depends"].replace("|", ",").split(",")}
    for needed in ["libc6", "libstdc++6", "libqt6core6", "libqt6gui6", "libqt6widgets6", "fonts-liberation2"]:
        assert needed in depends, f"Depends lacks {needed}: {fields['Depends']}"


def check_contents(package):
    """Owners, modes and the exact list of files and links, from dpkg-deb --contents."""
    entries = {}
    for line in run("dpkg-deb", "--contents", package).splitlines():
        mode, owner, _, _, _, name = line.split(None, 5)
        name, _, target = name.partition(" -> ")
        name = name.removeprefix("./").rstrip("/")
        assert name == "usr" or name.startswith("usr/"), f"{name}: outside /usr"
        assert owner == "root/root", f"{name}: owned by {owner}"
        entries[name] = (mode, target)
    expected = {name: ("-rwxr-xr-x", "") for name in EXECUTABLES}
    expected.update({name: ("-rw-r--r--", "") for name in FILES})
    expected.update({name: ("lrwxrwxrwx", target) for name, target in LINKS.items()})
    shown = {name: value for name, value in entries.items() if not value[0].startswith("d")}
    assert shown == expected, (f"missing: {sorted(set(expected) - set(shown))}, "
                               f"unexpected: {sorted(set(shown) - set(expected))}, "
                               f"differing: {sorted(n for n in shown if n in expected and shown[n] != expected[n])}")
    for name, (mode, _) in entries.items():
        if mode.startswith("d"):
            assert mode == "drwxr-xr-x", f"{name}/: mode {mode}"


def check_unpacked(package, root, version):
    run("dpkg-deb", "--extract", package, root)
    for name in EXECUTABLES:
        description = run("file", "--brief", os.path.join(root, name))
        assert "ELF" in description and ", stripped" in description, f"{name}: {description}"

    changelog = os.path.join(root, "usr/share/doc/pelmaro/changelog.Debian.gz")
    assert run("dpkg-parsechangelog", "--file", changelog, "--show-field", "Version").strip() == version
    with open(os.path.join(root, "usr/share/doc/pelmaro/copyright")) as copyright_file:
        assert copyright_file.readline().startswith("Format: https://www.debian.org/doc/packaging-manuals/copyright-format/")
    for page, title in [("pelmaro.1.gz", "PELMARO"), ("pelmaro-convert.1.gz", "PELMARO-CONVERT")]:
        with gzip.open(os.path.join(root, "usr/share/man/man1", page), "rt") as manual:
            header = manual.readline()
        assert header.startswith(f".TH {title} 1 ") and version in header, f"{page}: {header!r}"

    # The window program's link, followed from the scratch root; --version needs no display.
    assert run(os.path.join(root, "usr/bin/pelmaro"), "--version") == f"pelmaro {version}\n"
    converter = os.path.join(root, "usr/bin/pelmaro-convert")
    assert run(converter, "--version") == f"pelmaro-convert {version}\n"
    out = os.path.join(root, "converted")
    run(converter, "--output-dir", out, os.path.join(SAMPLES_DIR, SAMPLE))
    check_outputs(out, [SAMPLE])


def completions(completion_file, line, folder):
    """What bash completion offers at the end of the command `line`, run in
    `folder`."""
    # Bash splits the line into words at blanks and at "=", which is a word.
    words = line.replace("=", " = ").split()
    if line.endswith(" "):
        words.append("")
    script = """
source /usr/share/bash-completion/bash_completion
source "$1"
COMP_LINE=$2
shift 2
COMP_WORDS=("$@")
COMP_CWORD=$(( ${#COMP_WORDS[@]} - 1 ))
COMP_POINT=${#COMP_LINE}
COMPREPLY=()
_pelmaro_convert pelmaro-convert "${COMP_WORDS[COMP_CWORD]}" "${COMP_WORDS[COMP_CWORD-1]}"
printf '%s\\n' "${COMPREPLY[@]}"
"""
    output = run("bash", "-c", script, "bash", completion_file, line, *words, cwd=folder)
    return sorted(line for line in output.splitlines() if line)


def check_completion(root):
    completion_file = os.path.join(root, "usr/share/bash-completion/completions/pelmaro-convert")
    # Every long option that the converter's --help names.
    help_text = run(os.path.join(root, "usr/bin/pelmaro-convert"), "--help")
    long_options = sorted(set(re.findall(r"(?<![\w-])(--[a-z][a-z-]*)", help_text)))
    assert "--format" in long_options and "--dither" in long_options, long_options
    with tempfile.TemporaryDirectory() as folder:
        for name in ["logo(176x220).raw", "pic.bmp"]:
            open(os.path.join(folder, name), "wb").close()
        os.mkdir(os.path.join(folder, "out"))
        table = [
            ("pelmaro-convert --", long_options),
            ("pelmaro-convert --f", ["--format"]),
            ("pelmaro-convert --format ", ["bmp", "c", "h", "png"]),
            ("pelmaro-convert -f p", ["png"]),
            ("pelmaro-convert --format=b", ["bmp"]),
            ("pelmaro-convert --byte-order ", ["big", "little"]),
            ("pelmaro-convert -b l", ["little"]),
            ("pelmaro-convert --pixel-format ", ["bgr565", "rgb565"]),
            ("pelmaro-convert --output-dir ", ["out"]),
            ("pelmaro-convert --size ", []),
            ("pelmaro-convert --depfile ", ["logo(176x220).raw", "out", "pic.bmp"]),
            ("pelmaro-convert -q ", ["logo(176x220).raw", "out", "pic.bmp"]),
            ("pelmaro-convert -q p", ["pic.bmp"]),
        ]
        for line, expected in table:
            offered = completions(completion_file, line, folder)
            assert offered == expected, f"{line!r}: offered {offered}, expected {expected}"


def check_lintian(package):
    result = subprocess.run(["lintian", "--fail-on", "error", package], capture_output=True, text=True)
    print(result.stdout, end="")
    assert result.returncode == 0, f"lintian: exit {result.returncode}\n{result.stdout}{result.stderr}"


def main():
    build, version = sys.argv[1], sys.argv[2]
    package, architecture = build_package(build, version)
    check_metadata(package, version, architecture)
    check_contents(package)
    with tempfile.TemporaryDirectory() as root:
        check_unpacked(package, root, version)
        check_completion(root)
        with tempfile.TemporaryDirectory() as work:
            cmake_package_test.check_project(os.path.join(root, "usr"), work)
    check_lintian(package)
    print(f"{os.path.basename(package)}: metadata, contents, unpacked programs, completion, CMake package and lintian checked")


if __name__ == "__main__":
    main()

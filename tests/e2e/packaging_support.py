"""What each install component holds, and what a converter may link, for the
tests of `cmake --install` and of the Debian packages.

The component `converter` is the Debian package pelmaro-convert, which needs no
Qt; the component `window` is the package pelmaro, which depends on it.
"""
import os
import re
import subprocess
from dataclasses import dataclass, field


@dataclass
class Component:
    package: str
    programs: list
    files: list
    links: dict = field(default_factory=dict)

    def paths(self):
        """Every file and link, under the prefix."""
        return set(self.programs) | set(self.files) | set(self.links)


COMPONENTS = {
    "converter": Component(
        package="pelmaro-convert",
        programs=["bin/pelmaro-convert"],
        files=[
            "share/man/man1/pelmaro-convert.1.gz",
            "share/bash-completion/completions/pelmaro-convert",
            "include/pelmaro/pelmaro_image.h",
            "lib/cmake/Pelmaro/PelmaroConfig.cmake",
            "lib/cmake/Pelmaro/PelmaroConfigVersion.cmake",
            "share/doc/pelmaro-convert/copyright",
            "share/doc/pelmaro-convert/changelog.Debian.gz",
        ]),
    "window": Component(
        package="pelmaro",
        programs=["lib/pelmaro/pelmaro"],
        files=[
            "lib/pelmaro/Help/help.html",
            "share/applications/pelmaro.desktop",
            "share/icons/hicolor/32x32/apps/pelmaro.png",
            "share/icons/hicolor/scalable/apps/pelmaro.svg",
            "share/man/man1/pelmaro.1.gz",
            "share/doc/pelmaro/copyright",
            "share/doc/pelmaro/changelog.Debian.gz",
        ],
        links={"bin/pelmaro": "../lib/pelmaro/pelmaro"}),
}

# The Debian packages of the C and C++ runtime: all that pelmaro-convert's
# package may depend on.
RUNTIME_PACKAGES = {"libc6", "libstdc++6", "libgcc-s1"}

# What ldd may list for pelmaro-convert: the C and C++ runtime, the loader and
# the kernel's vDSO.
RUNTIME_LIBRARY = re.compile(
    r"libc\.so\.6|libm\.so\.6|libstdc\+\+\.so\.6|libgcc_s\.so\.1|ld-linux[\w.-]*\.so\.\d+|linux-(vdso|gate)\.so\.1")
LOADER_LIBRARY = re.compile(r"ld-linux[\w.-]*\.so\.\d+|linux-(vdso|gate)\.so\.1")


def files_under(prefix):
    """{path under prefix: link target, or "" for a file} of every file and link."""
    found = {}
    for folder, _, names in os.walk(prefix):
        for name in names:
            path = os.path.join(folder, name)
            found[os.path.relpath(path, prefix)] = os.readlink(path) if os.path.islink(path) else ""
    return found


def linked_libraries(program):
    """The file names of the shared libraries that ldd lists for `program`, or
    None for a program that is not dynamically linked."""
    result = subprocess.run(["ldd", program], capture_output=True, text=True)
    text = result.stdout + result.stderr
    if "not a dynamic executable" in text or text.strip() == "statically linked":
        return None
    assert result.returncode == 0, f"ldd {program}: exit {result.returncode}\n{text}"
    return [os.path.basename(line.split()[0]) for line in result.stdout.splitlines() if line.strip()]


def depends_names(depends):
    """The package names of a Depends field, alternatives included."""
    return {item.split()[0] for item in depends.replace("|", ",").split(",") if item.strip()}

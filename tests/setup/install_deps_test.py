#!/usr/bin/env python3
"""What scripts/install-deps.sh installs agrees with the README and with what
the build runs.

- The README's table names, for ./run.sh and for ./test.sh, the packages of
  the script's groups that each installs, and the later stages' packages
  among its words.
- ./run.sh installs the build group, and that group holds the packages of the
  programs that making the Debian package runs (CPack's DEB generator with
  shlibdeps: `file` and `dpkg-shlibdeps`), found by asking dpkg which package
  holds each program on this machine, so that `cmake --build build --target
  package` works after ./run.sh alone.

Usage: install_deps_test.py <source folder>
"""
import os
import re
import shutil
import subprocess
import sys


def groups(script):
    """{group: [package, ...]} of the script's `<group>_packages=(...)` arrays."""
    found = {}
    for name, body in re.findall(r"^(\w+)_packages=\(([^)]*)\)", script, re.M):
        found[name] = body.split()
    return found


def readme_rows(readme):
    """{first cell: the packages of its `...` spans} of the README's table of
    what the script installs."""
    rows = {}
    for line in readme.splitlines():
        cells = line.split(" | ")
        if line.startswith("| `./") and len(cells) == 2:
            rows[cells[0].lstrip("| ")] = " ".join(re.findall(r"`([^`]*)`", cells[1])).split()
    return rows


def owner(program):
    path = shutil.which(program)
    assert path, f"{program} is not installed"
    result = subprocess.run(["dpkg", "-S", os.path.realpath(path)], capture_output=True, text=True)
    if result.returncode != 0:  # merged /usr: dpkg knows /bin/file, not /usr/bin/file
        result = subprocess.run(["dpkg", "-S", "/bin/" + program], capture_output=True, text=True)
    assert result.returncode == 0, f"no package holds {path}: {result.stderr}"
    return result.stdout.split(":")[0]


def main():
    source = sys.argv[1]

    def read(*path):
        with open(os.path.join(source, *path)) as file:
            return file.read()

    packages = groups(read("scripts", "install-deps.sh"))
    rows = readme_rows(read("README.md"))
    run_row = next(cells for first, cells in rows.items() if first.startswith("`./run.sh`"))
    test_row = rows["`./test.sh` also"]
    later_row = rows["`./test.sh` without `--quick` also"]
    assert sorted(run_row) == sorted(packages["build"]), (run_row, packages["build"])
    assert sorted(test_row) == sorted(packages["test"]), (test_row, packages["test"])
    later = {p for group in ("fuzz", "windows", "web") for p in packages[group]} - {"python3"}
    assert later <= set(later_row), f"not in the README: {sorted(later - set(later_row))}"
    print("README's table: the packages of each group of scripts/install-deps.sh")

    assert re.search(r"^scripts/install-deps\.sh build$", read("run.sh"), re.M), "./run.sh installs no build group"
    packaging = read("packaging", "CMakeLists.txt")
    assert re.search(r"^set\(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON\)", packaging, re.M)
    for program in ("file", "dpkg-shlibdeps"):
        package = owner(program)
        assert package in packages["build"], f"{program} ({package}) is not in the build group"
        print(f"{program}, which making the Debian package runs: {package}, in the build group")


if __name__ == "__main__":
    main()

#!/usr/bin/env python3
"""What scripts/install-deps.sh installs agrees with the table of packages in
docs/testing.md and with what the build runs.

- The table names, for ./run.sh and for ./test.sh, the packages of the
  script's groups that each installs, and among the later stages' words their
  packages and those the script adds only when a program is missing (npm).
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


def added_when_missing(script):
    """The packages the script adds by name in a case of its own, such as
    `command -v npm >/dev/null || wanted+=(npm)`."""
    return {p for body in re.findall(r"wanted\+=\(([^)$]*)\)", script) for p in body.split()}


def table_rows(page):
    """{first cell: the packages of its `...` spans} of the table of what the
    script installs."""
    rows = {}
    for line in page.splitlines():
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

    script = read("scripts", "install-deps.sh")
    packages = groups(script)
    rows = table_rows(read("docs", "testing.md"))
    assert rows, "docs/testing.md has no table of what scripts/install-deps.sh installs"
    run_row = next(cells for first, cells in rows.items() if first.startswith("`./run.sh`"))
    test_row = rows["`./test.sh` also"]
    later_row = rows["`./test.sh` without `--quick` also"]
    assert sorted(run_row) == sorted(packages["build"]), (run_row, packages["build"])
    assert sorted(test_row) == sorted(packages["test"]), (test_row, packages["test"])
    extra = added_when_missing(script)
    later = {p for group in ("fuzz", "windows", "web") for p in packages[group]} - {"python3"}
    later |= extra
    assert later <= set(later_row), f"not in docs/testing.md: {sorted(later - set(later_row))}"
    print("docs/testing.md's table: the packages of each group of scripts/install-deps.sh, "
          f"and {', '.join(sorted(extra))} where missing")

    assert re.search(r"^scripts/install-deps\.sh build$", read("run.sh"), re.M), "./run.sh installs no build group"
    packaging = read("packaging", "CMakeLists.txt")
    assert re.search(r"^set\(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON\)", packaging, re.M)
    for program in ("file", "dpkg-shlibdeps"):
        package = owner(program)
        assert package in packages["build"], f"{program} ({package}) is not in the build group"
        print(f"{program}, which making the Debian package runs: {package}, in the build group")


if __name__ == "__main__":
    main()

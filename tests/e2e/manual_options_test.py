#!/usr/bin/env python3
"""Each program's manual page names the same options as its --help: the options
of the manual's OPTIONS section against every option that --help prints.

Usage: manual_options_test.py <program>...  (the manual of each is
docs/man/<program name>.1.in)
"""
import os
import re
import subprocess
import sys

from samples_support import SOURCE_ROOT

# "-s" or "--output-dir" standing alone: not a piece of a word such as
# "pelmaro-convert" or "all-0xFF".
OPTION = re.compile(r"(?<![\w-])(--?[a-zA-Z][a-zA-Z-]*)")


def manual_options(path):
    """The options named in the OPTIONS section of a roff manual page."""
    with open(path) as manual:
        text = manual.read()
    section = re.search(r"^\.SH OPTIONS\n(.*?)(?=^\.SH )", text, re.MULTILINE | re.DOTALL)
    assert section, f"{path}: no OPTIONS section"
    # Roff writes a minus sign as "\-"; fonts are switched by "\fB" and the like.
    plain = re.sub(r"\\f[BIRP]", "", section.group(1)).replace("\\-", "-")
    return set(OPTION.findall(plain))


def help_options(program):
    result = subprocess.run([program, "--help"], capture_output=True, text=True, timeout=60)
    assert result.returncode == 0, f"{program} --help: exit {result.returncode} {result.stderr}"
    return set(OPTION.findall(result.stdout))


def main():
    for program in sys.argv[1:]:
        name = os.path.basename(program)
        manual = manual_options(os.path.join(SOURCE_ROOT, "docs", "man", f"{name}.1.in"))
        printed = help_options(program)
        assert "--help" in printed and "--version" in printed, f"{name} --help: {sorted(printed)}"
        assert manual == printed, (f"{name}: only in the manual: {sorted(manual - printed)}, "
                                   f"only in --help: {sorted(printed - manual)}")
        print(f"{name}: {len(manual)} options in both the manual and --help")


if __name__ == "__main__":
    main()

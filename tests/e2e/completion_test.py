#!/usr/bin/env python3
"""The bash completion that the build made from the option table, run under
bash-completion's functions: the options that --help names, each option's
values, files elsewhere (completion_support.py; the package test runs the
same checks on the installed file).

Usage: completion_test.py <built completion file> <pelmaro-convert>
"""
import sys

from completion_support import check_completion


def main():
    completion_file, converter = sys.argv[1:3]
    count = check_completion(completion_file, converter)
    print(f"{completion_file}: {count} command lines completed as expected")


if __name__ == "__main__":
    main()

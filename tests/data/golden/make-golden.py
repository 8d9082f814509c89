#!/usr/bin/env python3
"""Runs a built pelmaro-convert over the cases of cases.txt and keeps what it
writes as expected/<case>/<file>, the fixtures of the golden test.

Usage: make-golden.py <pelmaro-convert> [<case> ...]
Without case names every case is made again and expected/ holds nothing else;
with names only those cases are made again. A run that fails, prints on
standard error, writes other files than its out lines or changes an input
stops the script: the table is then wrong, or the converter.
The converter's version, where an output names it ("pelmaro-convert 1.2.0"),
is kept as "pelmaro-convert @VERSION@": the test puts the version back.
"""
import os
import shutil
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
INPUTS = os.path.join(HERE, "inputs")
EXPECTED = os.path.join(HERE, "expected")


def words(line):
    """Words separated by spaces; "..." holds spaces (no other escapes)."""
    out, word, quoted, started = [], "", False, False
    for c in line:
        if c == '"':
            quoted = not quoted
            started = True
        elif c in " \t" and not quoted:
            if started:
                out.append(word)
            word, started = "", False
        else:
            word += c
            started = True
    if quoted:
        raise ValueError(f"unclosed quote: {line}")
    if started:
        out.append(word)
    return out


def read_cases(path):
    cases = []
    with open(path, encoding="utf-8") as table:
        for number, line in enumerate(table, 1):
            if not line.strip() or line.lstrip().startswith("#"):
                continue
            key, *rest = words(line.rstrip("\r\n"))
            if key == "case":
                cases.append({"name": rest[0], "in": [], "run": [], "out": []})
            elif key == "in":
                for word in rest:
                    target, _, source = word.partition("=")
                    cases[-1]["in"].append((target, source or target))
            elif key == "run":
                cases[-1]["run"] = rest
            elif key == "out":
                # The name, then how the golden test compares it.
                cases[-1]["out"].append((rest[0], rest[1:]))
            else:
                raise ValueError(f"{path}:{number}: unknown line {key}")
    return cases


def files_below(root):
    found = set()
    for folder, _, names in os.walk(root):
        for name in names:
            found.add(os.path.relpath(os.path.join(folder, name), root).replace(os.sep, "/"))
    return found


def make(converter, signature, case):
    with tempfile.TemporaryDirectory() as root:
        for target, source in case["in"]:
            os.makedirs(os.path.dirname(os.path.join(root, target)), exist_ok=True)
            shutil.copyfile(os.path.join(INPUTS, source), os.path.join(root, target))
        run = subprocess.run([converter] + case["run"], cwd=root, capture_output=True)
        if run.returncode != 0 or run.stderr:
            sys.exit(f"{case['name']}: exit {run.returncode}: {run.stderr.decode()}")
        written = files_below(root) - {target for target, _ in case["in"]}
        wanted = {name for name, _ in case["out"]}
        if written != wanted:
            sys.exit(f"{case['name']}: wrote {sorted(written)}, the table says {sorted(wanted)}")
        for target, source in case["in"]:
            with open(os.path.join(root, target), "rb") as a, \
                    open(os.path.join(INPUTS, source), "rb") as b:
                if a.read() != b.read():
                    sys.exit(f"{case['name']}: {target} changed")
        kept = os.path.join(EXPECTED, case["name"])
        shutil.rmtree(kept, ignore_errors=True)
        for name, _ in case["out"]:
            os.makedirs(os.path.dirname(os.path.join(kept, name)), exist_ok=True)
            with open(os.path.join(root, name), "rb") as output:
                data = output.read()
            with open(os.path.join(kept, name), "wb") as copy:
                copy.write(data.replace(signature, b"pelmaro-convert @VERSION@"))


def main():
    if len(sys.argv) < 2:
        sys.exit(__doc__)
    converter = os.path.abspath(sys.argv[1])
    # "pelmaro-convert 1.2.0\n"
    signature = subprocess.run([converter, "--version"], capture_output=True,
                               check=True).stdout.strip()
    if not signature.startswith(b"pelmaro-convert "):
        sys.exit(f"not the version line of pelmaro-convert: {signature}")
    cases = read_cases(os.path.join(HERE, "cases.txt"))
    names = [case["name"] for case in cases]
    if len(set(names)) != len(names):
        sys.exit("two cases of one name")
    wanted = sys.argv[2:]
    for name in wanted:
        if name not in names:
            sys.exit(f"no case {name}")
    if not wanted:
        shutil.rmtree(EXPECTED, ignore_errors=True)
    for case in cases:
        if not wanted or case["name"] in wanted:
            make(converter, signature, case)
    print(f"{len(wanted) or len(cases)} cases made by {converter}")


if __name__ == "__main__":
    main()

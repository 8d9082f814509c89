#!/usr/bin/env python3
"""Writes core/CaseFolding.inc: the simple case folding of Unicode (one code
point for one), as pairs {from, to} in the order of `from`.

A code point whose full folding is one code point folds to that; one whose full
folding is longer folds to its lower case when that is one code point other than
itself (U+1E9E to U+00DF), else stays as it is (U+00DF, U+0130)."""
import sys
import unicodedata

pairs = []
for code in range(0x110000):
    if 0xD800 <= code <= 0xDFFF:
        continue
    c = chr(code)
    folded = c.casefold()
    if len(folded) != 1:
        lower = c.lower()
        folded = lower if len(lower) == 1 else c
    if folded != c:
        pairs.append((code, ord(folded)))

out = sys.argv[1] if len(sys.argv) > 1 else "core/CaseFolding.inc"
with open(out, "w") as f:
    f.write("// Written by scripts/make-case-folding.py from Unicode %s; do not edit.\n"
            % unicodedata.unidata_version)
    for i in range(0, len(pairs), 4):
        f.write(" ".join("{0x%04X, 0x%04X}," % p for p in pairs[i:i + 4]) + "\n")

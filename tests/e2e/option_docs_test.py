#!/usr/bin/env python3
"""The converter's manual page as the build made it from the option table:
groff reads it without a warning, and the OPTIONS section that groff prints
says, option by option, what the documentation's table (the generator's
markdown) says, word for word: a roff escape that swallows a character, a
line that roff takes for a request, a font left switched, shows here. The
section names the options that --help prints, and only those.

Usage: option_docs_test.py <pelmaro_option_docs> <built manual page> <pelmaro-convert>
"""
import os
import re
import subprocess
import sys
import tempfile

# "-s" or "--output-dir" standing alone: not a piece of a word such as
# "pelmaro-convert" or "5-6-5".
OPTION = re.compile(r"(?<![\w-])(--?[a-zA-Z][a-zA-Z-]*)")


def run(*command):
    result = subprocess.run(command, capture_output=True, text=True)
    assert result.returncode == 0, f"{' '.join(command)}: exit {result.returncode}\n{result.stderr}"
    return result


def words(text):
    return " ".join(text.split())


def printed_options(page):
    """[(tag, text)] of the OPTIONS section as groff prints it: the tag of each
    paragraph (indented 7) and its text (indented 14), without hyphenation."""
    printed = run("groff", "-man", "-Tascii", "-P-cbou", "-rHY=0", page).stdout
    section = re.search(r"^OPTIONS\n(.*?)^\S", printed, re.MULTILINE | re.DOTALL)
    assert section, "no OPTIONS section in the printed page"
    paragraphs = []
    for line in section.group(1).splitlines():
        indent = len(line) - len(line.lstrip(" "))
        if line.strip() and indent == 7:
            paragraphs.append([line.strip(), ""])
        elif line.strip():
            assert indent == 14 and paragraphs, f"a line outside the paragraphs: {line!r}"
            paragraphs[-1][1] += " " + line
    return [(tag, words(text)) for tag, text in paragraphs]


def markdown_plain(cell):
    """A cell of the markdown table as a reader sees it: code spans as they
    stand (a table's "\\|" read as "|"), elsewhere escapes and emphasis
    marks gone."""
    plain = ""
    for i, piece in enumerate(re.split(r"(?<!\\)`", cell)):
        if i % 2:  # a code span
            plain += piece.replace("\\|", "|")
        else:
            plain += re.sub(r"\\(.)|\*", lambda m: m.group(1) or "", piece)
    return plain


def table_rows(generator):
    """[(names, text)] of the generator's markdown table, as plain text."""
    with tempfile.TemporaryDirectory() as folder:
        path = os.path.join(folder, "table.md")
        run(generator, "table", path)
        with open(path) as file:
            lines = file.read().splitlines()
    assert lines[:2] == ["| option | what |", "|---|---|"], lines[:2]
    rows = []
    for line in lines[2:]:
        cells = re.split(r"(?<!\\) \| ", line.strip("| "))
        assert len(cells) == 2, f"not two cells: {line!r}"
        rows.append((markdown_plain(cells[0]), words(markdown_plain(cells[1]))))
    return rows


def main():
    generator, page, converter = sys.argv[1:4]
    warnings = run("groff", "-man", "-ww", "-z", "-rHY=0", page).stderr
    assert not warnings, f"groff warns about {page}:\n{warnings}"

    printed = printed_options(page)
    rows = table_rows(generator)
    assert len(printed) == len(rows), f"{len(printed)} options in the page, {len(rows)} in the table"
    for (tag, text), (names, details) in zip(printed, rows):
        # The table writes a value as <n>, the page as n in italics.
        assert tag == names.replace("<", "").replace(">", ""), f"page: {tag!r}, table: {names!r}"
        assert text == details, f"{tag}:\n  page:  {text}\n  table: {details}"

    with open(page) as file:
        roff = file.read()
    section = re.search(r"^\.SH OPTIONS\n(.*?)(?=^\.SH )", roff, re.MULTILINE | re.DOTALL).group(1)
    named = set(OPTION.findall(re.sub(r"\\f[BIRP]", "", section).replace("\\-", "-")))
    help_text = run(converter, "--help").stdout
    helped = set(OPTION.findall(help_text))
    assert named == helped, f"only in the page: {sorted(named - helped)}, only in --help: {sorted(helped - named)}"
    print(f"{os.path.basename(page)}: {len(rows)} options as groff prints them, word for word the table's; "
          f"the {len(named)} options that --help names")


if __name__ == "__main__":
    main()

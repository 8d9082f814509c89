#!/usr/bin/env python3
"""The links between README.md and the pages of docs/ lead somewhere.

- Every relative link or image of README.md and docs/*.md names a file or a
  folder that exists.
- Every anchor, `#section` in the same page or `page.md#section`, names a heading
  of that page, as GitHub makes a heading's anchor: its text lower-cased, the
  punctuation dropped but for `-` and `_`, each space a `-`, and `-1`, `-2`, ...
  after a text that an earlier heading of the page already has.
- Every page of docs/ is linked from the README.
Links inside code (fenced blocks and `spans`) and links to other sites are not
links of the pages.

Before the pages, the checker runs on a few pages written for the purpose, so
that a checker that finds nothing fails too.

Usage: links_test.py <source folder>
"""
import os
import re
import sys
import tempfile

FENCE = re.compile(r"^ {0,3}(```|~~~)")
HEADING = re.compile(r"^ {0,3}(#{1,6})\s+(.*?)(?:\s+#+)?\s*$")
# [text](target) or ![alt](target), the text may hold [brackets] and line ends.
INLINE_LINK = re.compile(r"!?\[(?:[^\[\]]|\[[^\[\]]*\])*\]\(\s*<?([^)\s>]*)>?(?:\s+\"[^\"]*\")?\s*\)")
REFERENCE = re.compile(r"^ {0,3}\[[^\]]+\]:\s*<?([^\s>]+)>?", re.M)
SCHEME = re.compile(r"^[A-Za-z][A-Za-z0-9+.-]*:")


def prose_lines(text):
    """The lines of `text` outside fenced code blocks ('' for those inside, so
    that line numbers stay)."""
    lines, fence = [], None
    for line in text.split("\n"):
        match = FENCE.match(line)
        if fence:
            if match and match.group(1) == fence:
                fence = None
            lines.append("")
        elif match:
            fence = match.group(1)
            lines.append("")
        else:
            lines.append(line)
    return lines


def without_code(text):
    """`text` with its fenced blocks, code spans and HTML comments blanked out,
    line ends kept."""
    prose = "\n".join(prose_lines(text))
    blank = lambda match: re.sub(r"[^\n]", " ", match.group(0))
    prose = re.sub(r"<!--.*?-->", blank, prose, flags=re.S)
    return re.sub(r"(`+)(?:(?!\1).)+?\1", blank, prose, flags=re.S)


def anchor_of(heading):
    """GitHub's anchor of a heading's text, before duplicates are numbered."""
    text = re.sub(r"!?\[([^\]]*)\]\([^)]*\)", r"\1", heading)  # a link: its text
    text = text.replace("`", "").replace("*", "")
    text = "".join(c for c in text.lower() if c.isalnum() or c in " -_")
    return text.replace(" ", "-")


def anchors(text):
    """The anchors of the headings of a Markdown page."""
    found, seen = set(), {}
    lines = prose_lines(text)
    for number, line in enumerate(lines):
        match = HEADING.match(line)
        title = match.group(2) if match else None
        following = lines[number + 1] if number + 1 < len(lines) else ""
        if not match and line.strip() and not line.startswith(("|", "-", "*", " ")) \
                and re.fullmatch(r" {0,3}(=+|-+)\s*", following):
            title = line.strip()  # a heading underlined with = or -
        if title is None:
            continue
        anchor = anchor_of(title)
        count = seen.get(anchor, 0)
        seen[anchor] = count + 1
        found.add(anchor if count == 0 else f"{anchor}-{count}")
    return found


def links(text):
    """(line number, target) of each link of a page, code left out."""
    prose = without_code(text)
    found = []
    for pattern in (INLINE_LINK, REFERENCE):
        for match in pattern.finditer(prose):
            found.append((prose.count("\n", 0, match.start(1)) + 1, match.group(1)))
    return sorted(found)


def pages(root):
    root = os.path.abspath(root)
    docs = os.path.join(root, "docs")
    return [os.path.join(root, "README.md")] + sorted(
        os.path.join(docs, name) for name in os.listdir(docs) if name.endswith(".md"))


def problems(root):
    """What is wrong with the links of the README and docs/*.md under `root`,
    one line each."""
    root = os.path.abspath(root)
    wrong, texts, linked = [], {}, set()

    def text_of(path):
        if path not in texts:
            with open(path, encoding="utf-8") as file:
                texts[path] = file.read()
        return texts[path]

    readme = os.path.join(root, "README.md")
    for page in pages(root):
        where = os.path.relpath(page, root)
        for line, target in links(text_of(page)):
            if not target:
                wrong.append(f"{where}:{line}: a link without a target")
                continue
            if SCHEME.match(target) or target.startswith("//"):
                continue
            path, _, anchor = target.partition("#")
            goal = os.path.normpath(os.path.join(os.path.dirname(page), path)) if path else page
            if not os.path.exists(goal):
                wrong.append(f"{where}:{line}: {target}: no file {os.path.relpath(goal, root)}")
                continue
            if page == readme:
                linked.add(goal)
            if not anchor:
                continue
            if not goal.endswith(".md") or not os.path.isfile(goal):
                wrong.append(f"{where}:{line}: {target}: an anchor into what is no Markdown page")
            elif anchor not in anchors(text_of(goal)):
                wrong.append(f"{where}:{line}: {target}: no heading of "
                             f"{os.path.relpath(goal, root)} has the anchor #{anchor}")
    for page in pages(root)[1:]:
        if page not in linked:
            wrong.append(f"{os.path.relpath(page, root)}: no link of the README leads to it")
    return wrong


def check_the_checker():
    """The checker on pages written here: each fault it must find, nothing more."""
    pages_written = {
        "README.md": "# Title\n\n[a](docs/a.md) [b](docs/b.md#second-part-v2) [gone](docs/gone.md)\n"
                     "![picture](docs/picture.png) [own](#title) [not own](#nothing)\n"
                     "`[in code](docs/missing.md)` [site](https://example.org/x.md)\n"
                     "[a folder](docs/) [split\nline](docs/a.md#one-two)\n",
        "docs/a.md": "# A\n\n## One, two!\n\n```\n# not a heading\n[in a block](nowhere.md)\n```\n"
                     "[back](../README.md#title) [wrong](b.md#not-a-heading) [dup](b.md#same-1)\n"
                     "[no dup](b.md#same-2) [file anchor](picture.png#x)\n",
        "docs/b.md": "# B\n\n## Second part: `v2`\n\nSame\n====\n\n## Same\n",
        "docs/orphan.md": "# Not linked\n",
        "docs/picture.png": "",
    }
    expected = [
        "README.md:3: docs/gone.md: no file docs/gone.md",
        "README.md:4: #nothing: no heading of README.md has the anchor #nothing",
        "docs/a.md:9: b.md#not-a-heading: no heading of docs/b.md has the anchor #not-a-heading",
        "docs/a.md:10: b.md#same-2: no heading of docs/b.md has the anchor #same-2",
        "docs/a.md:10: picture.png#x: an anchor into what is no Markdown page",
        "docs/orphan.md: no link of the README leads to it",
    ]
    with tempfile.TemporaryDirectory() as root:
        for name, text in pages_written.items():
            os.makedirs(os.path.dirname(os.path.join(root, name)), exist_ok=True)
            with open(os.path.join(root, name), "w", encoding="utf-8") as file:
                file.write(text)
        found = problems(root)
    assert found == expected, "the checker on its own pages found:\n" + "\n".join(found)


def main():
    check_the_checker()
    root = sys.argv[1]
    wrong = problems(root)
    assert not wrong, "links that lead nowhere:\n" + "\n".join(wrong)
    count = sum(len(links(open(page, encoding="utf-8").read())) for page in pages(root))
    print(f"{len(pages(root))} pages, {count} links: each leads to a file and a heading")


if __name__ == "__main__":
    main()

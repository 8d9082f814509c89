"""The folders are layers: each may include its own headers and those of the
folders below it, never one above it or beside it. A quoted include names a
header (or a table, ".inc") by its file name alone; the folder that holds that
file tells its layer.
Generated headers belong to the folder that makes them: ui_Unit1.h to app/ (from
its form), PelmaroVersion.h to core/, PelmaroImageType.h to imaging/.

The engine and the converter (core/, imaging/, cli/) are built on the C++
standard library alone: none of their files includes a Qt header."""
import os
import re
import sys

ALLOWED = {
    "core": set(),
    "imaging": {"core"},
    "filelist": {"core"},
    "platform": {"core"},
    "app": {"core", "imaging", "filelist", "platform"},
    "cli": {"core", "imaging"},
}
QT_FREE = {"core", "imaging", "cli"}
QT_HEADER = re.compile(r"\s*#\s*include\s*<(Q[^>]*)>")
GENERATED = {"ui_Unit1.h": "app", "PelmaroVersion.h": "core", "PelmaroImageType.h": "imaging"}


def main():
    root = sys.argv[1]
    owner = dict(GENERATED)
    for folder in ALLOWED:
        for name in os.listdir(os.path.join(root, folder)):
            if name.endswith((".h", ".inc")):
                assert name not in owner, f"{name} is in both {owner[name]}/ and {folder}/"
                owner[name] = folder
    wrong = []
    for folder, below in ALLOWED.items():
        for name in sorted(os.listdir(os.path.join(root, folder))):
            if not name.endswith((".h", ".cpp")):
                continue
            with open(os.path.join(root, folder, name), encoding="utf-8") as source:
                for number, line in enumerate(source, 1):
                    qt = QT_HEADER.match(line)
                    if qt and folder in QT_FREE:
                        wrong.append(f"{folder}/{name}:{number}: includes Qt's <{qt.group(1)}>")
                    match = re.match(r'\s*#\s*include\s+"([^"]+)"', line)
                    if not match:
                        continue
                    header = os.path.basename(match.group(1))
                    layer = owner.get(header)
                    if layer is None:
                        wrong.append(f"{folder}/{name}:{number}: {header} is no header of the layers")
                    elif layer != folder and layer not in below:
                        wrong.append(f"{folder}/{name}:{number}: includes {layer}/{header}")
    assert not wrong, "includes that leave their layer:\n" + "\n".join(wrong)
    print(f"layers: {len(ALLOWED)} folders, every include within its layer or below")


if __name__ == "__main__":
    main()

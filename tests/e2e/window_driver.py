"""Drives Pelmaro's window in an XSession with real input: the list's context
menu and file chooser, and the buttons. Positions are those of the window's
layout (client coordinates). Every step waits for what it does to show."""
import os

from xsession import retry_until, wait_until

# The project's version, which CMake gives every end-to-end test; the window's
# caption shows its major and minor numbers.
VERSION = os.environ["PELMARO_VERSION"]
WINDOW_TITLE = "Pelmaro v" + ".".join(VERSION.split(".")[:2])
CHOOSER_TITLE = "Open"
LIST_FILE = "~convertor.tmp"
LIST_POINT = (8 + 8 + 60, 12 + 60)  # inside the file list
CONVERT_POINT = (8 + 40, 520 + 8)
HELP_POINT = (144 + 50, 519 + 8)
IMAGE_ORIGIN = (16, 216)  # top-left corner of the picture view
MASK_ORIGIN = (201, 216)  # top-left corner of the mask view
# Points of a drawn window and their colours: the window's background, and the
# inside of the empty file list.
DRAWN_POINTS = [((2, 2), (239, 239, 239)), (LIST_POINT, (255, 255, 255))]


def click(session, window, point, button=1):
    session.xdotool("mousemove", "--window", window, *point)
    session.xdotool("click", str(button))


def wait_until_drawn(session, window, timeout=20):
    """Waits until the window shows its background and its empty list."""
    seen = {}

    def drawn():
        width, _, colours = session.window_pixels(window)
        for (x, y), colour in DRAWN_POINTS:
            seen[(x, y)] = colours[y * width + x]
        return all(seen[point] == colour for point, colour in DRAWN_POINTS)

    wait_until(drawn, lambda: f"the window is drawn: {DRAWN_POINTS} expected, seen {seen}", timeout)


def list_file_candidates(pid):
    """Where the window of process `pid` may keep its list: beside the program,
    or in the user's runtime folder (shared or private to the process)."""
    program = os.readlink(f"/proc/{pid}/exe").removesuffix(" (deleted)")
    with open(f"/proc/{pid}/environ", "rb") as file:
        environment = dict(e.split(b"=", 1) for e in file.read().split(b"\0") if b"=" in e)
    runtime = os.fsdecode(environment.get(b"XDG_RUNTIME_DIR", f"/tmp/runtime-{os.getenv('USER', 'root')}".encode()))
    return [os.path.join(os.path.dirname(program), LIST_FILE),
            os.path.join(runtime, "pelmaro", LIST_FILE),
            os.path.join(runtime, "pelmaro", f"~convertor-{pid}.tmp")]


def listed(candidates, paths):
    """The list file of `candidates` that names every one of `paths`, or None."""
    for candidate in candidates:
        try:
            with open(candidate, "rb") as file:
                content = file.read()
        except OSError:
            continue
        if all(b"\r\n" + os.fsencode(path) + b"=" in content for path in paths):
            return candidate
    return None


def add_files(session, window, folder, names, timeout=20, listed_after=True):
    """Adds `names` of `folder` through the list's "Add file(s)..." and the file
    chooser, typing the absolute quoted names in its file name field; returns
    once the window's list file names them all (once the chooser has closed,
    when `listed_after` is false: for a choice the window refuses)."""
    pid = session.window_pid(window)
    before = set(session.windows(pid=pid))
    # The menu is a new window of the program; a right click that comes before
    # the window takes input is lost, and is made again.
    retry_until(lambda: click(session, window, LIST_POINT, button=3),
                lambda: set(session.windows(pid=pid)) - before, "the list's context menu is shown", timeout)
    session.xdotool("key", "Down", "Return")
    chooser = session.wait_for_window(CHOOSER_TITLE, timeout, pid=pid)
    wait_until(lambda: session.run("xdotool", "getwindowfocus", check=False).split() == [str(chooser)],
               "the file chooser has the keyboard focus", timeout)
    paths = [os.path.join(folder, name) for name in names]
    session.xdotool("type", "--delay", "5", " ".join(f'"{path}"' for path in paths))
    session.xdotool("key", "Return")
    session.wait_until_closed(CHOOSER_TITLE, timeout)
    if not listed_after:
        return
    candidates = list_file_candidates(pid)
    wait_until(lambda: listed(candidates, paths), f"a list file of {candidates} names {paths}", timeout)


def wait_until_closed(session, title, timeout=20):
    """Waits until no window titled `title` is shown."""
    session.wait_until_closed(title, timeout)


def bmp_size(width, height):
    """The length of a 24-bit BMP file with a 40-byte information header."""
    return 14 + 40 + (3 * width + 3 & ~3) * height


def wait_for_files(sizes, timeout=20):
    """Waits until each path of `sizes` holds its whole length in bytes."""
    def length(path):
        try:
            return os.path.getsize(path)
        except OSError:
            return None

    def state(path, size):
        have = length(path)
        return f"{path} is missing" if have is None else f"{path} has {have} of {size} bytes"

    wait_until(lambda: all(length(p) == size for p, size in sizes.items()),
               lambda: "written whole: " + ", ".join(state(p, size) for p, size in sizes.items() if length(p) != size),
               timeout)


def close(session, window, process):
    session.request_close(window)
    code = process.wait(timeout=20)
    assert code == 0, f"exit code {code}"

#!/usr/bin/env python3
"""Files named on the window program's command line, in a real X server.

`pelmaro --help` and `pelmaro --version` print and end without a display, where
the window itself says in one line that it needs one (status 1); an
unknown option ends with status 2, --help or not, Qt's own options (-platform)
being no files.
`pelmaro 'a(4x2).raw' 'b(3x5).raw'`, started in the files' folder, shows the
window with both files listed: its list file holds their absolute paths and
sizes. A name that does not exist is left out and named in an error box, which
comes up over the shown window while the other file is listed.

Usage: window_arguments_test.py <pelmaro> <artifact folder>
"""
import os
import subprocess
import sys
import tempfile

from window_driver import LIST_FILE, VERSION, WINDOW_TITLE, close, wait_until_closed
from xsession import XSession, wait_until


def check_options_without_display(program):
    environment = {name: value for name, value in os.environ.items()
                   if name not in ("DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM")}
    for option, expected in [("--help", "pelmaro [FILE...]\n"), ("-h", "pelmaro [FILE...]\n"),
                             ("--version", f"pelmaro {VERSION}\n"), ("-v", f"pelmaro {VERSION}\n")]:
        result = subprocess.run([program, option], env=environment, capture_output=True, text=True, timeout=30)
        assert result.returncode == 0, f"pelmaro {option}: exit {result.returncode} {result.stderr}"
        assert result.stdout.startswith(expected), f"pelmaro {option}: {result.stdout!r}"
    # The window itself cannot start: one line that names the converter, status 1,
    # with no display at all and with one that cannot be opened.
    for extra in [{}, {"DISPLAY": ":97"}]:
        result = subprocess.run([program, "a(4x2).raw"], env=dict(environment, **extra),
                                capture_output=True, text=True, timeout=30)
        assert result.returncode == 1, f"pelmaro {extra}: exit {result.returncode} {result.stderr!r}"
        lines = result.stderr.splitlines()
        assert len(lines) == 1 and "display" in lines[0] and "pelmaro-convert" in lines[0], lines


def read_list_file(candidates, expected, timeout=20):
    """Waits until one of the candidate list files holds `expected`; its bytes."""
    seen = {}

    def holds():
        for path in candidates:
            if os.path.exists(path):
                with open(path, "rb") as file:
                    seen[path] = file.read()
                if seen[path] == expected:
                    return True
        return False

    wait_until(holds, lambda: f"a list file holds {expected!r}; seen {seen}", timeout)


def list_bytes(entries):
    return b"[Files]\r\n" + b"".join(f"{path}={size}\r\n".encode() for path, size in entries)


def start(session, program, folder, runtime, *arguments):
    environment = dict(session.env, XDG_RUNTIME_DIR=runtime)
    process = subprocess.Popen([program, *arguments], env=environment, cwd=folder)
    window = session.wait_for_window(WINDOW_TITLE)
    return process, window


def main():
    program, artifacts = sys.argv[1], sys.argv[2]
    os.makedirs(artifacts, exist_ok=True)
    check_options_without_display(program)

    with tempfile.TemporaryDirectory(prefix="pelmaro-e2e-") as folder, \
            tempfile.TemporaryDirectory(prefix="pelmaro-runtime-") as runtime:
        os.chmod(runtime, 0o700)
        names = {"a(4x2).raw": 4 * 2, "b(3x5).raw": 3 * 5}
        for name, pixels in names.items():
            with open(os.path.join(folder, name), "wb") as file:
                file.write(bytes(range(256)) * (2 * pixels // 256) + bytes(2 * pixels % 256))
        candidates = [os.path.join(os.path.dirname(os.path.abspath(program)), LIST_FILE),
                      os.path.join(runtime, "pelmaro", LIST_FILE)]

        session = XSession()
        process = None
        try:
            # An unknown option is refused once Qt has taken its own options out,
            # even beside --help.
            result = subprocess.run([program, "-platform", "xcb", "--bogus", "--help", "a(4x2).raw"],
                                    env=session.env, capture_output=True, text=True, timeout=30)
            assert result.returncode == 2 and "pelmaro: unknown option --bogus" in result.stderr, \
                f"pelmaro --bogus: exit {result.returncode} {result.stderr!r}"

            # Relative names, taken from the folder the program starts in.
            process, window = start(session, program, folder, runtime, "a(4x2).raw", "b(3x5).raw")
            read_list_file(candidates, list_bytes([(os.path.join(folder, "a(4x2).raw"), "4x2"),
                                                   (os.path.join(folder, "b(3x5).raw"), "3x5")]))
            session.screenshot(os.path.join(artifacts, "window-arguments.png"))
            close(session, window, process)
            assert not any(os.path.exists(path) for path in candidates), "the list file outlived the window"

            process, window = start(session, program, folder, runtime, "missing(2x2).raw", "a(4x2).raw")
            read_list_file(candidates, list_bytes([(os.path.join(folder, "a(4x2).raw"), "4x2")]))
            box = session.wait_for_window("Pelmaro")
            session.screenshot(os.path.join(artifacts, "window-arguments-missing.png"))
            session.xdotool("windowfocus", "--sync", box)
            session.xdotool("key", "Return")
            wait_until_closed(session, "Pelmaro")
            close(session, window, process)
        finally:
            if process and process.poll() is None:
                process.kill()
            session.close()
    print("window arguments: ok")


if __name__ == "__main__":
    main()

"""A private X server for end-to-end tests, and the few X requests they need.

Starts Xvfb on a free display, drives windows with xdotool, reads geometry with
xwininfo, takes screenshots with ImageMagick's import, and asks a window to
close through the window manager protocol (WM_DELETE_WINDOW), as a desktop's
close button does.
"""
import ctypes
import ctypes.util
import os
import re
import subprocess
import time

# How often a condition is looked at again while waiting for it.
POLL_INTERVAL = 0.1


def wait_until(condition, what, timeout=20):
    """Looks at `condition` until it returns something true, and returns that.
    After `timeout` seconds without it, fails naming `what`: a text, or a
    function giving one (called then, so that it can tell what was seen)."""
    deadline = time.monotonic() + timeout
    while True:
        result = condition()
        if result:
            return result
        if time.monotonic() >= deadline:
            reason = what() if callable(what) else what
            raise AssertionError(f"timed out after {timeout} s waiting until {reason}")
        time.sleep(POLL_INTERVAL)


def retry_until(action, effect, what, timeout=20, patience=2):
    """Does `action` until `effect` returns something true, and returns that:
    an action sent to a window that is not ready for input yet is lost, so it
    is done again each `patience` seconds that pass without its effect."""
    next_attempt = time.monotonic()

    def effect_after_action():
        nonlocal next_attempt
        result = effect()
        if not result and time.monotonic() >= next_attempt:
            action()
            next_attempt = time.monotonic() + patience
        return result

    return wait_until(effect_after_action, what, timeout)


def read_ppm(data):
    """(width, height, [(red, green, blue), ...]) of a binary PPM picture."""
    fields, position = [], 0
    while len(fields) < 4:
        while data[position:position + 1].isspace():
            position += 1
        if data[position:position + 1] == b"#":
            position = data.index(b"\n", position)
            continue
        end = position
        while not data[end:end + 1].isspace():
            end += 1
        fields.append(data[position:end])
        position = end
    assert fields[0] == b"P6" and fields[3] == b"255", f"unexpected picture header {fields}"
    width, height = int(fields[1]), int(fields[2])
    pixels = data[position + 1:position + 1 + 3 * width * height]
    return width, height, [tuple(pixels[i:i + 3]) for i in range(0, len(pixels), 3)]


class XSession:
    def __init__(self, width=1024, height=768):
        read_end, write_end = os.pipe()
        self.server = subprocess.Popen(
            # -noreset: the server would otherwise reset, refusing connections for a
            # moment, each time its last client goes (a test that kills its windows).
            ["Xvfb", "-displayfd", str(write_end), "-screen", "0", f"{width}x{height}x24", "-nolisten", "tcp",
             "-noreset"],
            pass_fds=(write_end,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.close(write_end)
        number = b""
        with os.fdopen(read_end, "rb") as pipe:
            while not number.endswith(b"\n"):
                chunk = pipe.read(1)
                if not chunk:
                    raise RuntimeError("Xvfb did not start")
                number += chunk
        self.display = ":" + number.decode().strip()
        self.env = dict(os.environ, DISPLAY=self.display)
        self.env.pop("QT_QPA_PLATFORM", None)
        self.env.pop("WAYLAND_DISPLAY", None)

    def close(self):
        self.server.terminate()
        self.server.wait(timeout=10)

    def run(self, *command, check=True):
        return subprocess.run(command, env=self.env, check=check, capture_output=True, text=True).stdout

    def windows(self, title=None, pid=None):
        """The shown windows: those titled `title`, of process `pid`, when given."""
        owner = ["--all", "--pid", str(pid)] if pid is not None else []
        name = ["--name", f"^{re.escape(title)}$"] if title is not None else []
        return [int(w) for w in self.run("xdotool", "search", "--onlyvisible", *owner, *name, check=False).split()]

    def wait_for_window(self, title, timeout=20, pid=None):
        """The first shown window titled `title`; of process `pid` when given."""
        owner = f" of process {pid}" if pid is not None else ""
        return wait_until(lambda: self.windows(title, pid), f"a window titled {title!r}{owner} is shown",
                          timeout)[0]

    def wait_until_closed(self, title, timeout=20):
        """Waits until no window titled `title` is shown."""
        wait_until(lambda: not self.windows(title), f"the window titled {title!r} is closed", timeout)

    def window_pid(self, window):
        return int(self.run("xdotool", "getwindowpid", str(window)))

    def window_pixels(self, window):
        """(width, height, [(red, green, blue), ...]) of what the screen shows of
        `window`, row by row from the top."""
        return read_ppm(subprocess.run(["import", "-window", str(window), "-depth", "8", "ppm:-"], env=self.env,
                                       check=True, capture_output=True).stdout)

    def client_size(self, window):
        info = self.run("xwininfo", "-id", str(window))
        width = int(re.search(r"Width: (\d+)", info).group(1))
        height = int(re.search(r"Height: (\d+)", info).group(1))
        return width, height

    def window_title(self, window):
        return self.run("xdotool", "getwindowname", str(window)).strip()

    def screenshot(self, path):
        self.run("import", "-window", "root", path)

    def xdotool(self, *arguments):
        return self.run("xdotool", *[str(a) for a in arguments])

    def request_close(self, window):
        """Sends WM_DELETE_WINDOW, as a window manager's close button does."""
        xlib = ctypes.cdll.LoadLibrary(ctypes.util.find_library("X11") or "libX11.so.6")
        xlib.XOpenDisplay.restype = ctypes.c_void_p
        xlib.XOpenDisplay.argtypes = [ctypes.c_char_p]
        xlib.XInternAtom.restype = ctypes.c_ulong
        xlib.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
        xlib.XSendEvent.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_long, ctypes.c_void_p]
        xlib.XFlush.argtypes = [ctypes.c_void_p]
        xlib.XCloseDisplay.argtypes = [ctypes.c_void_p]

        class ClientMessage(ctypes.Structure):
            _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong), ("send_event", ctypes.c_int),
                        ("display", ctypes.c_void_p), ("window", ctypes.c_ulong), ("message_type", ctypes.c_ulong),
                        ("format", ctypes.c_int), ("data", ctypes.c_long * 5)]

        class Event(ctypes.Union):
            _fields_ = [("client", ClientMessage), ("pad", ctypes.c_long * 24)]

        display = xlib.XOpenDisplay(self.display.encode())
        if not display:
            raise RuntimeError("cannot open " + self.display)
        event = Event()
        event.client.type = 33  # ClientMessage
        event.client.window = window
        event.client.message_type = xlib.XInternAtom(display, b"WM_PROTOCOLS", 0)
        event.client.format = 32
        event.client.data[0] = xlib.XInternAtom(display, b"WM_DELETE_WINDOW", 0)
        event.client.data[1] = 0  # CurrentTime
        xlib.XSendEvent(display, window, 0, 0, ctypes.byref(event))
        xlib.XFlush(display)
        xlib.XCloseDisplay(display)

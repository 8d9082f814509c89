#!/usr/bin/env python3
"""`cmake --install` into a temporary prefix, then the installed program as a
user who may not write to it.

The installed files must be where they belong: the program and Help/help.html
together in <prefix>/lib/pelmaro, links and the converter in <prefix>/bin, the
desktop entry, the icons, the manual pages and the completion under
<prefix>/share. The installed pelmaro-convert converts a sample. The components
`converter` and `window`, installed each into a prefix of its own, hold exactly
their packages' files, together those of the plain install; the converter's
alone converts a sample. The installed pelmaro, started through <prefix>/bin/pelmaro
from another folder in a real X server by a user who cannot write to
<prefix>/lib/pelmaro (the user "nobody" when the test runs as root), must show
the installed icon, open <prefix>/lib/pelmaro/Help/help.html for Help (observed
through an xdg-open placed first in PATH that records its argument), and keep its
list file in $XDG_RUNTIME_DIR/pelmaro/, never beside itself.

Usage: install_test.py <build folder> <artifact folder>
"""
import atexit
import configparser
import gzip
import os
import pwd
import shutil
import stat
import subprocess
import sys
import tempfile
import urllib.parse
import xml.etree.ElementTree as ElementTree

from packaging_support import COMPONENTS, files_under
from samples_support import SAMPLES_DIR, SOURCE_ROOT, check_outputs
from window_driver import HELP_POINT, LIST_FILE, VERSION, WINDOW_TITLE, add_files, click, close, wait_until_drawn
from xsession import XSession, wait_until

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
from png_reading import png_pixels as read_png  # noqa: E402

SAMPLE = "icon(32x32).raw"


def png_pixels(path):
    """(width, height, [(red, green, blue, alpha), ...]) of a PNG file."""
    with open(path, "rb") as file:
        width, height, rgba = read_png(file.read())
    return width, height, [tuple(rgba[i:i + 4]) for i in range(0, len(rgba), 4)]


def check_installed_files(prefix, build):
    program_folder = os.path.join(prefix, "lib", "pelmaro")
    program = os.path.join(program_folder, "pelmaro")
    with open(os.path.join(SOURCE_ROOT, "docs", "Help", "help.html"), "rb") as page:
        help_page = page.read()
    # The converter's manual page and completion: as the build made them.
    with open(os.path.join(build, "packaging", "completion", "pelmaro-convert"), "rb") as script:
        completion = script.read()
    with open(os.path.join(build, "packaging", "man", "pelmaro-convert.1"), "rb") as page:
        converter_manual = page.read()
    with open(os.path.join(SOURCE_ROOT, "imaging", "include", "pelmaro_image.h"), "rb") as header:
        image_header = header.read()

    def executable(path):
        mode = os.stat(path).st_mode
        assert stat.S_ISREG(mode) and mode & 0o111 == 0o111, f"{path}: not an executable file"

    def same_bytes(expected):
        def check(path):
            with open(path, "rb") as file:
                assert file.read() == expected, f"{path}: differs from the project's file"
        return check

    def link_to_program(path):
        assert os.path.islink(path), f"{path}: not a link"
        assert not os.path.isabs(os.readlink(path)), f"{path}: points at an absolute path {os.readlink(path)}"
        assert os.path.realpath(path) == os.path.realpath(program), f"{path} leads to {os.path.realpath(path)}"

    def converter(path):
        executable(path)
        version = subprocess.run([path, "--version"], capture_output=True, text=True, check=True).stdout
        assert version == f"pelmaro-convert {VERSION}\n", f"{path} --version: {version!r}"

    def desktop_entry(path):
        entry = configparser.ConfigParser(interpolation=None)
        entry.optionxform = str
        entry.read(path)
        values = entry["Desktop Entry"]
        assert values["Type"] == "Application"
        # %F: open-with passes the chosen files, which the window adds.
        assert values["Exec"] == "pelmaro %F", f"Exec={values['Exec']}"
        assert values["Icon"] == "pelmaro", f"Icon={values['Icon']}"
        assert "Graphics" in values["Categories"].split(";"), f"Categories={values['Categories']}"
        assert "image/bmp" in values["MimeType"].split(";"), f"MimeType={values['MimeType']}"

    def manual(title):
        def check(path):
            with gzip.open(path, "rt") as page:
                header = page.readline()
            assert header.startswith(f".TH {title} 1 "), f"{path}: {header!r}"
        return check

    def same_bytes_unpacked(expected):
        def check(path):
            with gzip.open(path, "rb") as file:
                assert file.read() == expected, f"{path}: differs from the build's file"
        return check

    def icon_32(path):
        width, height, _ = png_pixels(path)
        assert (width, height) == (32, 32), f"{path}: {width} x {height}"

    def scalable_icon(path):
        root = ElementTree.parse(path).getroot()
        assert root.tag == "{http://www.w3.org/2000/svg}svg", f"{path}: root element {root.tag}"

    table = [
        ("lib/pelmaro/pelmaro", executable),
        ("lib/pelmaro/Help/help.html", same_bytes(help_page)),
        ("bin/pelmaro", link_to_program),
        ("bin/pelmaro-convert", converter),
        ("share/applications/pelmaro.desktop", desktop_entry),
        ("share/icons/hicolor/32x32/apps/pelmaro.png", icon_32),
        ("share/icons/hicolor/scalable/apps/pelmaro.svg", scalable_icon),
        ("share/man/man1/pelmaro.1.gz", manual("PELMARO")),
        ("share/man/man1/pelmaro-convert.1.gz", manual("PELMARO-CONVERT")),
        ("share/man/man1/pelmaro-convert.1.gz", same_bytes_unpacked(converter_manual)),
        ("share/bash-completion/completions/pelmaro-convert", same_bytes(completion)),
        ("include/pelmaro/pelmaro_image.h", same_bytes(image_header)),
    ]
    for relative, check in table:
        path = os.path.join(prefix, relative)
        assert os.path.lexists(path), f"not installed: {relative}"
        check(path)


def check_installed_converter(prefix, folder):
    out = os.path.join(folder, "converted")
    result = subprocess.run([os.path.join(prefix, "bin", "pelmaro-convert"), "--output-dir", out,
                             os.path.join(SAMPLES_DIR, SAMPLE)], capture_output=True, text=True)
    assert result.returncode == 0, f"installed pelmaro-convert: {result.returncode} {result.stderr}"
    check_outputs(out, [SAMPLE])


def window_icon(session, window):
    """The pictures of the window's _NET_WM_ICON: {(width, height): [argb, ...]}."""
    text = session.run("xprop", "-id", str(window), "-notype", "32c", "_NET_WM_ICON")
    if "=" not in text:  # not set (yet)
        return {}
    values = [int(v) for v in text.split("=", 1)[1].replace(",", " ").split()]
    icons = {}
    while values:
        width, height = values[0], values[1]
        icons[(width, height)] = values[2:2 + width * height]
        values = values[2 + width * height:]
    return icons


def check_window_icon(session, window, prefix):
    _, _, pixels = png_pixels(os.path.join(prefix, "share/icons/hicolor/32x32/apps/pelmaro.png"))
    seen = [{}]

    def has_icon():
        seen[0] = window_icon(session, window)
        return (32, 32) in seen[0]

    wait_until(has_icon, lambda: f"the window's icon has a 32 x 32 picture; its sizes: {sorted(seen[0])}")
    icons = seen[0]
    shown = icons[(32, 32)]
    for index, ((red, green, blue, alpha), argb) in enumerate(zip(pixels, shown)):
        expected = alpha << 24 | red << 16 | green << 8 | blue
        # Transparent pixels have no colour to compare.
        if argb != expected and not (alpha == 0 and argb >> 24 == 0):
            raise AssertionError(f"icon pixel ({index % 32}, {index // 32}) is {argb:#010x}, expected {expected:#010x}")


def install(build, prefix, component=None):
    """`cmake --install` of the build folder, or of one component of it, into
    `prefix`. An install rewrites the build folder's list of installed files
    (install_manifest.txt, or install_manifest_<component>.txt); the list of a
    real install must survive this one."""
    manifest = os.path.join(build, f"install_manifest_{component}.txt" if component else "install_manifest.txt")
    earlier_manifest = None
    if os.path.exists(manifest):
        with open(manifest, "rb") as file:
            earlier_manifest = file.read()
    command = ["cmake", "--install", build, "--prefix", prefix]
    if component:
        command += ["--component", component]
    try:
        result = subprocess.run(command, capture_output=True, text=True)
        assert result.returncode == 0, f"{' '.join(command)}: exit {result.returncode}\n{result.stdout}{result.stderr}"
    finally:
        if earlier_manifest is None:
            if os.path.exists(manifest):
                os.remove(manifest)
        else:
            with open(manifest, "wb") as file:
                file.write(earlier_manifest)


def check_components(build, prefix, work):
    """`--component converter` and `--component window` each install exactly
    their package's files, the converter's without anything of the window's;
    the plain install is both of them."""
    everything = files_under(prefix)
    together = {}
    for name, component in COMPONENTS.items():
        component_prefix = os.path.join(work, f"component-{name}")
        install(build, component_prefix, name)
        installed = files_under(component_prefix)
        expected = {path: "" for path in component.programs + component.files}
        expected.update(component.links)
        assert installed == expected, (f"--component {name}: missing {sorted(set(expected) - set(installed))}, "
                                       f"unexpected {sorted(set(installed) - set(expected))}")
        together.update(installed)
    assert everything == together, (f"the plain install differs from its components: "
                                    f"{sorted(set(everything) ^ set(together))}")
    check_installed_converter(os.path.join(work, "component-converter"), os.path.join(work, "component-converter"))


def sanitizer_options_for(environment, work):
    """LeakSanitizer's options with its suppressions file copied into `work`: the
    user who runs the installed program may not read the source folder (a clone
    in root's home, mode 700), and the sanitizer aborts when it cannot read the
    file it is given."""
    options = environment.get("LSAN_OPTIONS")
    if not options:
        return
    parts = []
    for part in options.split(":"):
        if part.startswith("suppressions="):
            copy = os.path.join(work, "lsan.supp")
            shutil.copy(part[len("suppressions="):], copy)
            os.chmod(copy, 0o644)
            part = "suppressions=" + copy
        parts.append(part)
    environment["LSAN_OPTIONS"] = ":".join(parts)


def main():
    build, artifacts = os.path.abspath(sys.argv[1]), sys.argv[2]
    os.makedirs(artifacts, exist_ok=True)
    work = tempfile.mkdtemp(prefix="pelmaro-install-")
    atexit.register(shutil.rmtree, work, ignore_errors=True)  # also when the test stops early
    os.chmod(work, 0o755)  # the user running the program reads the prefix
    prefix = os.path.join(work, "prefix")
    program_folder = os.path.join(prefix, "lib", "pelmaro")
    as_root = os.geteuid() == 0
    try:
        install(build, prefix)
        check_installed_files(prefix, build)
        check_installed_converter(prefix, work)
        check_components(build, prefix, work)

        # The user of the program: "nobody" when the test runs as root (root may
        # write anywhere), else the test's own user with the program folder made
        # read-only, as an installation by root leaves it.
        if as_root:
            user = pwd.getpwnam("nobody")
            run_as = ["setpriv", f"--reuid={user.pw_uid}", f"--regid={user.pw_gid}", "--clear-groups", "--"]
        else:
            user = pwd.getpwuid(os.geteuid())
            run_as = []
            os.chmod(program_folder, 0o555)
        private = {}
        for name in ("runtime", "home", "pictures", "record"):
            private[name] = os.path.join(work, name)
            os.makedirs(private[name])
            os.chown(private[name], user.pw_uid, user.pw_gid)
            os.chmod(private[name], 0o700 if name == "runtime" else 0o755)
        shutil.copy(os.path.join(SAMPLES_DIR, SAMPLE), private["pictures"])
        os.chmod(os.path.join(private["pictures"], SAMPLE), 0o644)
        fake_bin = os.path.join(work, "fake-bin")
        os.makedirs(fake_bin)
        opened = os.path.join(private["record"], "opened")
        with open(os.path.join(fake_bin, "xdg-open"), "w") as script:
            script.write(f'#!/bin/sh\nprintf "%s\\n" "$@" >> "{opened}"\n')
        os.chmod(os.path.join(fake_bin, "xdg-open"), 0o755)

        session = XSession()
        environment = {k: v for k, v in session.env.items() if not k.startswith(("XDG_", "BROWSER", "DEFAULT_BROWSER"))}
        environment.update(HOME=private["home"], USER=user.pw_name, LOGNAME=user.pw_name,
                           XDG_RUNTIME_DIR=private["runtime"], PATH=fake_bin + ":/usr/local/bin:/usr/bin:/bin")
        sanitizer_options_for(environment, work)
        process = None
        try:
            process = subprocess.Popen(run_as + [os.path.join(prefix, "bin", "pelmaro")], env=environment,
                                       cwd=private["pictures"])
            window = session.wait_for_window(WINDOW_TITLE)
            check_window_icon(session, window, prefix)

            # Help is clicked once, when the window is drawn and takes input: a
            # second click would open the page twice.
            wait_until_drawn(session, window)
            click(session, window, HELP_POINT)

            def recorded():
                # The record is whole once it ends with the line end after the
                # last argument.
                if not os.path.exists(opened):
                    return None
                with open(opened) as record:
                    text = record.read()
                return text if text.endswith("\n") else None

            urls = wait_until(recorded, "Help opens its page").split()
            assert len(urls) == 1, f"xdg-open was given {urls}"
            url = urllib.parse.urlparse(urls[0])
            assert url.scheme == "file", f"Help opened {urls[0]}"
            help_page = os.path.realpath(os.path.join(program_folder, "Help", "help.html"))
            assert urllib.parse.unquote(url.path) == help_page, f"Help opened {urls[0]}, not {help_page}"

            add_files(session, window, private["pictures"], [SAMPLE])
            list_file = os.path.join(private["runtime"], "pelmaro", LIST_FILE)
            wait_until(lambda: os.path.exists(list_file), f"the list file is in {os.path.dirname(list_file)}")
            with open(list_file, "rb") as file:
                listed = file.read()
            assert os.path.join(private["pictures"], SAMPLE).encode() in listed, f"the list file holds {listed!r}"
            assert os.stat(list_file).st_uid == user.pw_uid, "the list file does not belong to the user"
            assert not os.path.exists(os.path.join(program_folder, LIST_FILE)), "a list file beside the program"
            session.screenshot(os.path.join(artifacts, "installed.png"))

            close(session, window, process)
            assert not os.path.exists(list_file), "the list file was not deleted when the window closed"
            assert sorted(os.listdir(program_folder)) == ["Help", "pelmaro"], \
                f"the program folder holds {sorted(os.listdir(program_folder))}"
        except AssertionError:
            if process and process.poll() is None:
                session.screenshot(os.path.join(artifacts, "installed-failed.png"))
            raise
        finally:
            if process and process.poll() is None:
                process.kill()
            session.close()
    finally:
        if not as_root and os.path.isdir(program_folder):
            os.chmod(program_folder, 0o755)
        shutil.rmtree(work, ignore_errors=True)
    print("install into a temporary prefix: ok")


if __name__ == "__main__":
    main()

#!/usr/bin/env python3
"""The CMake package as a firmware project uses it.

`cmake --install` puts the build into a temporary prefix; project/ (pictures
made here: logo.png with its mask file, arrow.png with transparency, all listed
by a glob art/*.png) finds it through CMAKE_PREFIX_PATH, and is built with each
generator, Ninja and Unix Makefiles, and run. Its framebuffer must be the
pictures drawn from the installed converter's own RAW files. Then, in the same
build folder, each change converts what it must and compiles only what includes
an output whose bytes changed, and a second build does nothing: a picture
touched or saved through a rename, an unrelated file added, a mask file added,
changed and deleted, the build cleaned, an output or the whole output folder
deleted, OPTIONS changed, FORMAT switched through c, h and raw. The sources
compile with -Wall -Wextra -Wpedantic -Werror.
Mask files whose names differ from their pictures' in letter case outside
ASCII (the cases of tests/data/mask-names.txt, which the converter's tests check
too): one that the converter takes converts its picture again when it is added
or deleted, one that it does not take converts nothing.
Pictures that would get one identifier stop the configure naming both files. A
cross build with arm-none-eabi-gcc and a toolchain file that keeps packages
inside the target's root finds the package too, with NO_CMAKE_FIND_ROOT_PATH or
Pelmaro_DIR. The same project also builds
against the package of the build folder, with PELMARO_CONVERT naming the
program. Each step prints one line of what the build did; with -v, also what
each build printed.

Usage: cmake_package_test.py <build folder> [-v]
"""
import os
import re
import shutil
import struct
import subprocess
import sys
import tempfile
import time
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))
FB_WIDTH, FB_HEIGHT, BACKGROUND = 16, 8, b"\x5a\x5a"
PLACES = {"logo": (1, 1), "arrow": (8, 2)}  # as main.c draws them
GENERATORS = ("Ninja", "Unix Makefiles")
SHOW_BUILDS = False  # -v: each build's own output under its step's line


def run(*command, cwd=None, env=None):
    result = subprocess.run(command, cwd=cwd, env=env, capture_output=True, text=True)
    assert result.returncode == 0, f"{command} failed:\n{result.stdout}\n{result.stderr}"
    return result.stdout


def write_png(path, width, height, pixels):
    """An 8-bit RGBA PNG of pixels [(r, g, b, a), ...] row by row."""
    def chunk(kind, body):
        return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body))
    rows = b"".join(b"\0" + bytes(v for p in pixels[y * width:(y + 1) * width] for v in p)
                    for y in range(height))
    with open(path, "wb") as file:
        file.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0))
                   + chunk(b"IDAT", zlib.compress(rows)) + chunk(b"IEND", b""))


def logo_pixels(shift=0):
    return [(40 * x, 60 * y, 200 - 30 * x - shift, 255) for y in range(4) for x in range(6)]


def make_pictures(art):
    os.makedirs(art, exist_ok=True)
    write_png(os.path.join(art, "logo.png"), 6, 4, logo_pixels())
    write_png(os.path.join(art, "logo_mask.png"), 6, 4,
              [(0, 0, 0, 255) if (x + y) % 3 else (255, 255, 255, 255) for y in range(4) for x in range(6)])
    write_png(os.path.join(art, "arrow.png"), 5, 5,
              [(250, 20 * x, 50 * y, 255 if x <= y else 0) for y in range(5) for x in range(5)])


def write_mask(art, name, drawn):
    """A mask file of the 5 x 5 arrow: black where drawn(x, y)."""
    write_png(os.path.join(art, name), 5, 5,
              [(0, 0, 0, 255) if drawn(x, y) else (255, 255, 255, 255) for y in range(5) for x in range(5)])


def expected_framebuffer(converter, art, options, scratch):
    """The framebuffer drawn from the RAW files that the converter writes with
    the same options: pixel words as stored, mask bit 1 = drawn."""
    shutil.rmtree(scratch, ignore_errors=True)
    run(converter, "-q", *options, "-o", scratch, os.path.join(art, "logo.png"), os.path.join(art, "arrow.png"))
    framebuffer = bytearray(BACKGROUND * FB_WIDTH * FB_HEIGHT)
    for name, (width, height) in (("logo", (6, 4)), ("arrow", (5, 5))):
        with open(os.path.join(scratch, name + ".RAW"), "rb") as file:
            data = file.read()
        pixels, mask = data[:2 * width * height], data[2 * width * height:]
        left, top = PLACES[name]
        for i in range(width * height):
            if mask and not mask[i // 8] & (0x80 >> (i % 8)):
                continue
            spot = 2 * ((top + i // width) * FB_WIDTH + left + i % width)
            framebuffer[spot:spot + 2] = pixels[2 * i:2 * i + 2]
    return bytes(framebuffer)


class Build:
    """What one build did: the pictures converted, the sources compiled, whether
    it linked or configured again, and its output as it printed it."""

    def __init__(self, output, generator):
        self.output = output
        self.generator = generator
        self.converted = sorted(re.findall(r"Converting ([\w.]+)\.png", output))
        self.compiled = sorted(os.path.basename(m) for m in re.findall(r"Building C object \S+/(\S+)\.o", output))
        self.linked = "Linking" in output
        self.configured = "Build files have been written" in output

    def idle(self):
        """The build printed what each tool prints when it has nothing to do:
        ninja its one line (after CMake's check of the globs of mask file
        names), make a line for each target and nothing else."""
        lines = self.output.strip().splitlines()
        if self.generator == "Ninja":
            return [line for line in lines if not re.fullmatch(r"\[0/\d+\] Re-checking globbed directories\.\.\.", line)] \
                == ["ninja: no work to do."]
        return bool(lines) and all(re.fullmatch(r"\[\s*\d+%\] Built target \S+", line) for line in lines)

    def nothing(self):
        return self.idle() and not (self.converted or self.compiled or self.linked or self.configured)

    def __str__(self):
        if self.nothing():
            return "nothing done"
        parts = [f"converted {', '.join(self.converted) or 'nothing'}",
                 f"compiled {', '.join(self.compiled) or 'nothing'}"]
        if self.linked:
            parts.append("linked")
        if self.configured:
            parts.append("configured again")
        return "; ".join(parts)


def build_once(build, generator):
    return Build(run("cmake", "--build", build), generator)


def report(line, *builds):
    """Prints a step's line; with -v, the output of each of its builds too."""
    print(line)
    if SHOW_BUILDS:
        for title, build in zip(("first build", "second build"), builds):
            print(f"  {title}:")
            print("\n".join("    " + text for text in build.output.strip().splitlines()))


def check_drawn(build, converter, art, options, scratch):
    drawn = subprocess.run([os.path.join(build, "draw")], capture_output=True, check=True).stdout
    assert drawn == expected_framebuffer(converter, art, options, scratch), f"framebuffer {drawn.hex()}"


def pause():
    """File times follow a coarse clock: a pause keeps a change newer than the
    outputs written just before it."""
    time.sleep(0.02)


def configure(work, generator, arguments, converter=None, expect_failure=False):
    """project/ with its pictures in `work`, configured for `generator`; returns
    the source, build and scratch folders (or, with expect_failure, the
    configure's error output). `converter`: PELMARO_CONVERT."""
    source, build, scratch = (os.path.join(work, name) for name in ("project", "build", "raw"))
    if not os.path.isdir(source):
        shutil.copytree(os.path.join(HERE, "project"), source)
        make_pictures(os.path.join(source, "art"))
    environment = dict(os.environ)
    environment.pop("PELMARO_CONVERT", None)
    if converter:
        environment["PELMARO_CONVERT"] = converter
    result = subprocess.run(["cmake", "-G", generator, "-S", source, "-B", build, "-DCMAKE_BUILD_TYPE=Release",
                             *arguments], env=environment, capture_output=True, text=True)
    if expect_failure:
        assert result.returncode != 0, f"configuring passed:\n{result.stdout}"
        return result.stderr
    assert result.returncode == 0, f"configuring failed:\n{result.stdout}\n{result.stderr}"
    return source, build, scratch


def check_project(prefix, work, generators=GENERATORS):
    """Configures, builds and runs project/ against the package under `prefix`
    with each generator, then checks what each change does. Prints each step."""
    for generator in generators:
        check_changes(prefix, os.path.join(work, generator.replace(" ", "-")), generator)


def check_changes(prefix, work, generator):
    converter = os.path.join(prefix, "bin", "pelmaro-convert")
    source, build, scratch = configure(work, generator, [f"-DCMAKE_PREFIX_PATH={prefix}"])
    art = os.path.join(source, "art")
    with open(os.path.join(build, "CMakeCache.txt")) as file:
        cache = file.read()
    assert f"Pelmaro_DIR:PATH={prefix}/lib/cmake/Pelmaro" in cache, "the package was found elsewhere"
    outputs = os.path.join(build, "pelmaro", "draw")

    def step(what, converted, compiled=None, options=(), drawn=True):
        """Builds twice: the first converts `converted` (and compiles `compiled`
        when given), the second does nothing."""
        first = build_once(build, generator)
        second = build_once(build, generator)
        report(f"{generator}: {what}: {first}; second build: {second}", first, second)
        assert first.converted == converted, f"{what}: converted {first.converted}, expected {converted}"
        if compiled is not None:
            assert first.compiled == compiled, f"{what}: compiled {first.compiled}, expected {compiled}"
        assert second.nothing(), f"{what}: the second build did {second}"
        if drawn:
            check_drawn(build, converter, art, list(options), scratch)

    step("first build (FILES art/*.png, logo_mask.png among them)", ["arrow", "logo"],
         ["arrow.c", "logo.c", "main.c"])
    assert not [name for name in os.listdir(outputs) if "mask" in name], os.listdir(outputs)
    pause()
    os.utime(os.path.join(art, "logo.png"))
    step("logo.png touched (same bytes)", ["logo"], [])
    pause()
    saved = os.path.join(art, ".logo.png.tmp")
    write_png(saved, 6, 4, logo_pixels(shift=8))
    os.replace(saved, os.path.join(art, "logo.png"))
    step("logo.png saved through a rename", ["logo"], ["logo.c"])
    pause()
    with open(os.path.join(art, "README.txt"), "w") as file:
        file.write("Pictures of the firmware\n")
    step("README.txt added", [], [])
    pause()
    write_mask(art, "Arrow_Mask.png", lambda x, y: y >= 2)
    step("Arrow_Mask.png added", ["arrow"], ["arrow.c"])
    pause()
    write_mask(art, "Arrow_Mask.png", lambda x, y: x != 2)
    step("Arrow_Mask.png changed", ["arrow"], ["arrow.c"])
    pause()
    os.remove(os.path.join(art, "Arrow_Mask.png"))
    step("Arrow_Mask.png deleted", ["arrow"], ["arrow.c"])
    run("cmake", "--build", build, "--target", "clean")
    step("cleaned (--target clean)", ["arrow", "logo"], ["arrow.c", "logo.c", "main.c"])
    os.remove(os.path.join(outputs, "logo.h"))
    step("output logo.h deleted", ["logo"], ["logo.c", "main.c"])
    shutil.rmtree(outputs)
    step("output folder deleted", ["arrow", "logo"], ["arrow.c", "logo.c", "main.c"])
    options = ["--byte-order", "little", "--dither"]
    run("cmake", f"-DIMAGE_OPTIONS={';'.join(options)}", build)
    step("OPTIONS changed", ["arrow", "logo"], options=options)
    # Back to raw, the RAW files written before with these options are current.
    both = ["arrow", "logo"]
    for previous, format, converted in (("c", "h", both), ("h", "raw", both), ("raw", "c", both),
                                        ("c", "raw", []), ("raw", "h", both), ("h", "c", both)):
        run("cmake", f"-DIMAGE_FORMAT={format}", build)
        step(f"FORMAT {previous} -> {format}", converted, options=options, drawn=format != "raw")
        if format == "raw":
            expected_framebuffer(converter, art, options, scratch)  # the converter's RAW files
            for name in ("logo", "arrow"):
                with open(os.path.join(outputs, name + ".RAW"), "rb") as a, \
                        open(os.path.join(scratch, name + ".RAW"), "rb") as b:
                    assert a.read() == b.read(), f"{name}.RAW differs"


def mask_name_cases():
    """[(picture, file beside it, whether the converter takes it as the
    picture's mask file)] of tests/data/mask-names.txt."""
    cases = []
    with open(os.path.join(HERE, "..", "data", "mask-names.txt"), encoding="utf-8") as file:
        for line in file:
            if line.strip() and not line.startswith("#"):
                picture, beside, taken, _ = line.rstrip("\n").split("\t")
                cases.append((picture, beside, taken == "taken"))
    return cases


def check_mask_names(prefix, work):
    """Each case of tests/data/mask-names.txt with each generator: the file
    added beside its picture, then deleted, converts the picture again exactly
    when the converter takes it as the mask file, and the RAW file holds the
    file's mask then (a white mask file draws nothing; without it the opaque
    pixels are drawn)."""
    cases = mask_name_cases()
    pictures = sorted({picture for picture, _, _ in cases})
    for generator in GENERATORS:
        folder = os.path.join(work, "names-" + generator.replace(" ", "-"))
        names = os.path.join(folder, "project", "art", "names")
        shutil.copytree(os.path.join(HERE, "project"), os.path.join(folder, "project"))
        os.makedirs(names)
        for picture in pictures:
            write_png(os.path.join(names, picture), 2, 1, [(10, 20, 30, 255)] * 2)
        _, build, _ = configure(folder, generator, [f"-DCMAKE_PREFIX_PATH={prefix}", "-DIMAGE_FORMAT=raw",
                                                    "-DIMAGE_FILES=" + ";".join("art/names/" + p for p in pictures)])
        first = build_once(build, generator)
        assert first.converted == sorted(os.path.splitext(p)[0] for p in pictures), first.converted
        for picture, beside, taken in cases:
            stem = os.path.splitext(picture)[0]
            for added in (True, False):
                pause()
                if added:
                    write_png(os.path.join(names, beside), 2, 1, [(255, 255, 255, 255)] * 2)
                else:
                    os.remove(os.path.join(names, beside))
                first = build_once(build, generator)
                second = build_once(build, generator)
                what = f"{beside} {'added' if added else 'deleted'} beside {picture}"
                report(f"{generator}: {what}: {first}; second build: {second}", first, second)
                assert first.converted == ([stem] if taken else []), f"{what}: converted {first.converted}"
                assert second.nothing(), f"{what}: the second build did {second}"
                with open(os.path.join(build, "pelmaro", "draw", stem + ".RAW"), "rb") as file:
                    mask = file.read()[4:]
                # Both pixels drawn by their alpha, or none by the white mask file.
                assert mask == (b"\x00" if taken and added else b"\xc0"), f"{what}: mask {mask.hex()}"


def check_clashes(prefix, work):
    """Pictures that would get one identifier or output stop the configure with
    a message that names both files and the way out, in either order and with
    either generator."""
    cases = [  # two pictures; whether a second call converts the second one
        ("two folders", "art/a/ok.png", "art/b/ok.png", False),
        ("two spellings", "art/ok-2.png", "art/ok 2.png", False),
        ("letter case", "art/Logo.png", "art/logo.png", False),
        ("letter case, two calls", "art/Logo.png", "art/logo.png", True),
    ]
    for generator in GENERATORS:
        for what, one, other, two_calls in cases:
            for first, second in ((one, other), (other, one)):
                folder = os.path.join(work, "clash")
                shutil.rmtree(folder, ignore_errors=True)
                shutil.copytree(os.path.join(HERE, "project"), os.path.join(folder, "project"))
                for name in (first, second):
                    os.makedirs(os.path.dirname(os.path.join(folder, "project", name)), exist_ok=True)
                    write_png(os.path.join(folder, "project", name), 1, 1, [(1, 2, 3, 255)])
                calls = [[first], [second]] if two_calls else [[first, second], []]
                error = configure(folder, generator, [f"-DCMAKE_PREFIX_PATH={prefix}",
                                                      f"-DIMAGE_FILES={';'.join(calls[0])}",
                                                      f"-DIMAGE_MORE_FILES={';'.join(calls[1])}"],
                                  expect_failure=True)
                text = " ".join(error.split())
                for name in (first, second):
                    assert os.path.join(folder, "project", name) in text, f"{what}: {name} not named:\n{error}"
                assert "--name" in text and "rename" in text, f"{what}: no way out given:\n{error}"
                assert "custom rule" not in text, error
                if SHOW_BUILDS and generator == GENERATORS[0] and first == one:
                    print(f"  {what} ({first}, {second}):")
                    print("\n".join("    " + line for line in error.strip().splitlines()))
        shutil.rmtree(os.path.join(work, "clash"))
        print(f"{generator}: two pictures of one identifier ({'; '.join(c[0] for c in cases)}), "
              "in both orders: the configure stops, naming both files")
    print("the last message:\n" + "\n".join(line for line in error.splitlines() if line.strip()))


def check_cross_build(prefix, work):
    """arm-none-eabi-gcc with a toolchain file that searches packages inside the
    target's root alone: the package is found, either way docs/firmware.md gives,
    the pictures are converted by the build machine's converter and compiled
    for ARM. The plain find_package call with CMAKE_PREFIX_PATH fails there,
    which shows that the toolchain file does keep the search inside."""
    toolchain = os.path.join(HERE, "arm-none-eabi.cmake")
    package = os.path.join(prefix, "lib", "cmake", "Pelmaro")
    error = configure(os.path.join(work, "cross-plain"), "Ninja",
                      [f"-DCMAKE_PREFIX_PATH={prefix}", f"-DCMAKE_TOOLCHAIN_FILE={toolchain}", "-DPLAIN_FIND=ON"],
                      expect_failure=True)
    assert 'provided by "Pelmaro"' in " ".join(error.split()), error
    print("cross build, find_package without NO_CMAKE_FIND_ROOT_PATH and with CMAKE_PREFIX_PATH: not found")
    ways = [("NO_CMAKE_FIND_ROOT_PATH", [f"-DCMAKE_PREFIX_PATH={prefix}"]),
            ("Pelmaro_DIR", [f"-DPelmaro_DIR={package}", "-DPLAIN_FIND=ON"])]
    for generator in GENERATORS:
        for way, arguments in ways:
            folder = os.path.join(work, f"cross-{way}-{generator.replace(' ', '-')}")
            source, build, _ = configure(folder, generator, [*arguments, f"-DCMAKE_TOOLCHAIN_FILE={toolchain}"])
            with open(os.path.join(build, "CMakeCache.txt")) as file:
                assert re.search(rf"^Pelmaro_DIR:\w+={re.escape(package)}$", file.read(), re.M), \
                    "the package was found elsewhere"
            first = build_once(build, generator)
            second = build_once(build, generator)
            report(f"{generator}: cross build with arm-none-eabi-gcc, package found through {way}: {first}; "
                   f"second build: {second}", first, second)
            assert first.converted == ["arrow", "logo"] and first.linked, first
            assert second.nothing(), second
            with open(os.path.join(build, "draw"), "rb") as file:
                head = file.read(20)
            assert head[:4] == b"\x7fELF" and struct.unpack("<H", head[18:20])[0] == 40, "draw is no ARM program"


def check_build_tree(build_folder, work):
    """project/ against the package of the build folder itself, converting
    through the program that the environment's PELMARO_CONVERT names."""
    converter = os.path.join(build_folder, "pelmaro-convert")
    log = os.path.join(work, "calls")
    wrapper = os.path.join(work, "convert-wrapper")
    with open(wrapper, "w") as file:
        file.write(f'#!/bin/sh\necho "$@" >> "{log}"\nexec "{converter}" "$@"\n')
    os.chmod(wrapper, 0o755)
    source, build, scratch = configure(work, "Ninja", [f"-DPelmaro_DIR={build_folder}"], wrapper)
    assert build_once(build, "Ninja").converted == ["arrow", "logo"]
    check_drawn(build, converter, os.path.join(source, "art"), [], scratch)
    with open(log) as file:
        calls = file.read().splitlines()
    conversions = [call for call in calls if "--print-" not in call]
    assert len(conversions) == 2 and len(calls) == 4, f"PELMARO_CONVERT was not used: {calls}"
    print("build tree with PELMARO_CONVERT: mask names and names asked, both converted by the program it names")


def main():
    global SHOW_BUILDS
    if len(sys.argv) not in (2, 3) or sys.argv[2:] not in ([], ["-v"]):
        sys.exit(__doc__.split("Usage: ")[1].strip())
    build = sys.argv[1]
    SHOW_BUILDS = sys.argv[2:] == ["-v"]
    with tempfile.TemporaryDirectory() as work:
        prefix = os.path.join(work, "prefix")
        run("cmake", "--install", build, "--prefix", prefix)
        check_project(prefix, os.path.join(work, "installed"))
        check_mask_names(prefix, work)
        check_clashes(prefix, work)
        check_cross_build(prefix, work)
    with tempfile.TemporaryDirectory() as work:
        check_build_tree(os.path.abspath(build), work)


if __name__ == "__main__":
    main()

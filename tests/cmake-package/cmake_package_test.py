#!/usr/bin/env python3
"""The CMake package as a firmware project uses it.

`cmake --install` puts the build into a temporary prefix; project/ (two
pictures made here: logo.png with its mask file, arrow.png with transparency)
finds it through CMAKE_PREFIX_PATH, is built with Ninja and run. Its
framebuffer must be the pictures drawn from the installed converter's own RAW
files. Then, in the same build folder: a second build does nothing, touching a
picture converts that picture alone, a mask file added, changed and deleted
converts the picture again (adding or deleting a file in the pictures' folder
converts both), and changed OPTIONS convert both. The same project also builds
against the package of the build folder, with PELMARO_CONVERT naming the
program.

Usage: cmake_package_test.py <build folder>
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


def run(*command, cwd=None):
    result = subprocess.run(command, cwd=cwd, capture_output=True, text=True)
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


def make_pictures(art):
    os.makedirs(art, exist_ok=True)
    write_png(os.path.join(art, "logo.png"), 6, 4,
              [(40 * x, 60 * y, 200 - 30 * x, 255) for y in range(4) for x in range(6)])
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


def converted(build):
    """Builds; the pictures that were converted."""
    output = run("ninja", "-C", build)
    return sorted(re.findall(r"Converting (\w+)\.png", output))


def check_drawn(build, converter, art, options, scratch):
    drawn = subprocess.run([os.path.join(build, "draw")], capture_output=True, check=True).stdout
    assert drawn == expected_framebuffer(converter, art, options, scratch), f"framebuffer {drawn.hex()}"


def pause():
    """File times follow a coarse clock: a pause keeps a change newer than the
    outputs written just before it."""
    time.sleep(0.02)


def configure(work, package_argument, converter=None):
    """project/ with its pictures in `work`, configured for Ninja; returns the
    source, build and scratch folders. `converter`: PELMARO_CONVERT."""
    source, build, scratch = (os.path.join(work, name) for name in ("project", "build", "raw"))
    shutil.copytree(os.path.join(HERE, "project"), source)
    make_pictures(os.path.join(source, "art"))
    environment = dict(os.environ)
    environment.pop("PELMARO_CONVERT", None)
    if converter:
        environment["PELMARO_CONVERT"] = converter
    result = subprocess.run(["cmake", "-G", "Ninja", "-S", source, "-B", build, "-DCMAKE_BUILD_TYPE=Release",
                             package_argument], env=environment, capture_output=True, text=True)
    assert result.returncode == 0, f"configuring failed:\n{result.stdout}\n{result.stderr}"
    return source, build, scratch


def check_project(prefix, work):
    """Configures, builds and runs project/ against the package under `prefix`,
    then checks what each change rebuilds. Prints each check."""
    converter = os.path.join(prefix, "bin", "pelmaro-convert")
    source, build, scratch = configure(work, f"-DCMAKE_PREFIX_PATH={prefix}")
    art = os.path.join(source, "art")
    with open(os.path.join(build, "CMakeCache.txt")) as file:
        cache = file.read()
    assert f"Pelmaro_DIR:PATH={prefix}/lib/cmake/Pelmaro" in cache, "the package was found elsewhere"

    def step(what, expected):
        got = converted(build)
        print(f"{what}: converted {got or 'nothing'}")
        assert got == expected, f"{what}: converted {got}, expected {expected}"

    step("first build", ["arrow", "logo"])
    check_drawn(build, converter, art, [], scratch)
    assert "no work to do" in run("ninja", "-C", build, "-n"), "a second build would do work"
    print("second build: ninja -n says no work to do")
    pause()
    os.utime(os.path.join(art, "logo.png"))
    step("logo.png touched", ["logo"])
    pause()
    write_mask(art, "arrow_mask.png", lambda x, y: y >= 2)
    step("arrow_mask.png added", ["arrow", "logo"])
    check_drawn(build, converter, art, [], scratch)
    pause()
    write_mask(art, "arrow_mask.png", lambda x, y: x != 2)
    step("arrow_mask.png changed", ["arrow"])
    check_drawn(build, converter, art, [], scratch)
    pause()
    os.remove(os.path.join(art, "arrow_mask.png"))
    step("arrow_mask.png deleted", ["arrow", "logo"])
    check_drawn(build, converter, art, [], scratch)
    options = ["--byte-order", "little", "--dither"]
    run("cmake", f"-DIMAGE_OPTIONS={';'.join(options)}", build)
    step("OPTIONS changed", ["arrow", "logo"])
    check_drawn(build, converter, art, options, scratch)
    step("after that", [])


def check_build_tree(build_folder, work):
    """project/ against the package of the build folder itself, converting
    through the program that the environment's PELMARO_CONVERT names."""
    converter = os.path.join(build_folder, "pelmaro-convert")
    log = os.path.join(work, "calls")
    wrapper = os.path.join(work, "convert-wrapper")
    with open(wrapper, "w") as file:
        file.write(f'#!/bin/sh\necho "$@" >> "{log}"\nexec "{converter}" "$@"\n')
    os.chmod(wrapper, 0o755)
    source, build, scratch = configure(work, f"-DPelmaro_DIR={build_folder}", wrapper)
    assert converted(build) == ["arrow", "logo"]
    check_drawn(build, converter, os.path.join(source, "art"), [], scratch)
    with open(log) as file:
        calls = file.read().splitlines()
    assert len(calls) == 2, f"PELMARO_CONVERT was not used: {calls}"
    print("build tree with PELMARO_CONVERT: both converted by the program it names")


def main():
    build = sys.argv[1]
    with tempfile.TemporaryDirectory() as work:
        prefix = os.path.join(work, "prefix")
        run("cmake", "--install", build, "--prefix", prefix)
        check_project(prefix, os.path.join(work, "installed"))
    with tempfile.TemporaryDirectory() as work:
        check_build_tree(os.path.abspath(build), work)


if __name__ == "__main__":
    main()

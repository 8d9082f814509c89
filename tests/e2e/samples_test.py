#!/usr/bin/env python3
"""The pictures of samples/: samples/make-samples.py, run into an empty folder,
writes exactly the committed files byte for byte; the files have the layout
their names promise and stay small.

Usage: samples_test.py
"""
import os
import subprocess
import sys
import tempfile

from samples_support import COMPANIONS, CONVERSIONS, GENERATOR, SAMPLES_DIR, read_bmp, size_in_name

SAMPLE_BUDGET = 200 * 1024


def committed_samples():
    """The pictures in samples/, less the outputs of converting them there."""
    outputs = {output for _, names in CONVERSIONS for output in names}
    return sorted(name for name in os.listdir(SAMPLES_DIR)
                  if name != os.path.basename(GENERATOR) and name not in outputs
                  and os.path.isfile(os.path.join(SAMPLES_DIR, name)))


def check_reproduced():
    with tempfile.TemporaryDirectory(prefix="pelmaro-samples-") as folder:
        output = os.path.join(folder, "new")
        subprocess.run([sys.executable, GENERATOR, output], check=True, capture_output=True)
        made = sorted(os.listdir(output))
        assert made == committed_samples(), f"the generator writes {made}, samples/ holds {committed_samples()}"
        for name in made:
            with open(os.path.join(output, name), "rb") as new, open(os.path.join(SAMPLES_DIR, name), "rb") as old:
                assert new.read() == old.read(), f"{name}: the generator's bytes differ from the committed file"


def check_layouts():
    expected = sorted({source for source, _ in CONVERSIONS} | {c for cs in COMPANIONS.values() for c in cs})
    assert committed_samples() == expected, f"samples/ holds {committed_samples()}, expected {expected}"
    total = sum(os.path.getsize(os.path.join(SAMPLES_DIR, name)) for name in committed_samples())
    assert total < SAMPLE_BUDGET, f"the samples take {total} bytes"

    # RAW samples: 2N bytes without a mask plane, 2N + ceil(N / 8) with one.
    raw_table = [("logo(176x220).raw", True), ("icon(32x32).raw", False)]
    for name, masked in raw_table:
        width, height = size_in_name(name)
        count = width * height
        length = os.path.getsize(os.path.join(SAMPLES_DIR, name))
        expected_length = 2 * count + ((count + 7) // 8 if masked else 0)
        assert length == expected_length, f"{name}: {length} bytes, expected {expected_length}"
        with open(os.path.join(SAMPLES_DIR, name), "rb") as file:
            data = file.read()
        # A picture, not one flat colour.
        words = {data[i:i + 2] for i in range(0, 2 * count, 2)}
        assert len(words) > 16, f"{name}: only {len(words)} colours"
        if masked:
            mask = data[2 * count:]
            assert 0 < sum(bin(b).count("1") for b in mask) < count, f"{name}: the mask is all one colour"

    # BMP samples: 24-bit bottom-up pictures; a mask is black and white only and
    # as large as its picture.
    for picture, companions in [("badge.bmp", ["badge_mask.bmp"]), ("sunset.bmp", [])]:
        width, height, colours = read_bmp(os.path.join(SAMPLES_DIR, picture))
        assert len(set(colours)) > 16, f"{picture}: only {len(set(colours))} colours"
        for companion in companions:
            mask_width, mask_height, mask = read_bmp(os.path.join(SAMPLES_DIR, companion))
            assert (mask_width, mask_height) == (width, height), f"{companion}: {mask_width} x {mask_height}"
            assert set(mask) == {(0, 0, 0), (255, 255, 255)}, f"{companion}: colours {sorted(set(mask))[:4]}"


def main():
    check_reproduced()
    check_layouts()
    print("samples: ok")


if __name__ == "__main__":
    main()

#!/usr/bin/env python3
"""./run.sh without a desktop session (neither DISPLAY nor WAYLAND_DISPLAY set):
it says first that the window needs one, then converts the samples with
pelmaro-convert into <build>/samples-out/, listing each file written, and exits
with 0. The outputs hold what the samples encode. run.sh is pointed at the
already configured build folder through PELMARO_BUILD_DIR; its settings must
survive the run.

Usage: run_sh_headless_test.py <build folder>
"""
import os
import shutil
import subprocess
import sys

from samples_support import CONVERSIONS, SOURCE_ROOT, check_outputs


def cache_settings(build):
    with open(os.path.join(build, "CMakeCache.txt")) as cache:
        return sorted(line for line in cache if line.startswith(("PELMARO_", "CMAKE_BUILD_TYPE:")))


def main():
    build = os.path.abspath(sys.argv[1])
    out = os.path.join(build, "samples-out")
    shutil.rmtree(out, ignore_errors=True)
    settings = cache_settings(build)

    environment = {k: v for k, v in os.environ.items() if k not in ("DISPLAY", "WAYLAND_DISPLAY")}
    environment["PELMARO_BUILD_DIR"] = build
    result = subprocess.run([os.path.join(SOURCE_ROOT, "run.sh")], env=environment, cwd="/",
                            capture_output=True, text=True)
    assert result.returncode == 0, f"exit status {result.returncode}\n{result.stdout}\n{result.stderr}"
    assert cache_settings(build) == settings, "run.sh changed the build folder's settings"

    # The build's lines come first; the demonstration starts with the notice.
    lines = result.stdout.splitlines()
    notice = next((i for i, line in enumerate(lines) if "desktop session" in line), None)
    assert notice is not None, f"no notice about the desktop session in:\n{result.stdout}"
    demonstration = lines[notice + 1:]
    outputs = [output for _, names in CONVERSIONS for output in names]
    listed = [line.split("wrote ", 1)[1] for line in demonstration if "wrote " in line]
    assert sorted(listed) == sorted(os.path.join(out, o) for o in outputs), f"listed {listed}"
    check_outputs(out)
    assert sorted(os.listdir(out)) == sorted(outputs), f"samples-out holds {sorted(os.listdir(out))}"
    print("run.sh without a display: ok")


if __name__ == "__main__":
    main()

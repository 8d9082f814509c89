"""What the checks of this folder share: their command line (--run-with
EMULATOR, the converter, then their own arguments) and running the converter
through the emulator that runs the target's programs here."""
import argparse
import os
import subprocess


class Converter:
    def __init__(self, program, run_with):
        self.program = os.path.abspath(program)
        self.emulator = [run_with] if run_with else []

    def run(self, *words, cwd, timeout=100):
        """The finished run, its standard error as text with LF line ends."""
        run = subprocess.run(self.emulator + [self.program, *words], cwd=cwd,
                             capture_output=True, timeout=timeout)
        run.errors = run.stderr.decode("utf-8", "replace").replace("\r\n", "\n")
        return run


def arguments(*names):
    """The parsed command line `--run-with EMULATOR CONVERTER <names>...` and
    the converter to run."""
    parser = argparse.ArgumentParser()
    parser.add_argument("--run-with", default="")
    parser.add_argument("converter")
    for name in names:
        parser.add_argument(name)
    args = parser.parse_args()
    return args, Converter(args.converter, args.run_with)

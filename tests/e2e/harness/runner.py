"""Runs one test case of a test file, as one CTest test does.

A test file defines its cases as functions case_NAME(case), each taking the Case, and ends with

    if __name__ == "__main__":
        main(__doc__, globals(), options=[("--veltrix", "the program")])

The command line then names the case and gives the options: `test_x11.py hint --veltrix ...`.
"""

import argparse
import glob
import os
import shutil
import sys
import tempfile

from .display import Failure


class Case:
    """What one test case gets: the command line's options, a temporary folder of its own that
    goes when the case ends, and a folder that keeps its screen grabs if one was given."""

    def __init__(self, options, tmp):
        self.options = options
        self.tmp = tmp
        self._kept = 0
        self._closers = []

    def on_end(self, close):
        """Has close() called when the case ends, however it ends, last registered first."""
        self._closers.append(close)

    def end(self):
        while self._closers:
            self._closers.pop()()

    def folder(self, prefix):
        """A new folder inside the case's own, for one X server, prefix or disc."""
        return tempfile.mkdtemp(prefix=prefix, dir=self.tmp)

    def keep(self, path, name):
        """Copies a screen grab to the artifacts folder, numbered in the order taken."""
        if not self.options.artifacts:
            return path
        self._kept += 1
        kept = os.path.join(self.options.artifacts, f"{self._kept:02d}-{name}.png")
        shutil.copy(path, kept)
        return kept


def main(description, names, options=()):
    """Runs the case the command line names, from the functions case_NAME among names."""
    cases = {name.removeprefix("case_"): f for name, f in names.items() if name.startswith("case_")}
    parser = argparse.ArgumentParser(description=description,
                                     formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("case", choices=cases)
    for flag, what in options:
        parser.add_argument(flag, required=True, help=what)
    parser.add_argument("--artifacts", help="a folder to keep the screen grabs in")
    args = parser.parse_args()
    if args.artifacts:
        # Only this run's grabs: an earlier run's would mix with them.
        os.makedirs(args.artifacts, exist_ok=True)
        for old in glob.glob(os.path.join(args.artifacts, "[0-9][0-9]-*.png")):
            os.remove(old)
    with tempfile.TemporaryDirectory(prefix=f"veltrix-e2e-{args.case}-") as tmp:
        case = Case(args, tmp)
        try:
            cases[args.case](case)
        except Failure as e:
            print(f"FAIL {args.case}: {e}", file=sys.stderr)
            sys.exit(1)
        finally:
            case.end()
    print(f"ok {args.case}")

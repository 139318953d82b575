#!/usr/bin/env python3
"""Runs the end-to-end tests (tests/e2e/test_*.py) and prints one line per test case and a final
"N passed, N failed" line; exits 1 when any case failed.

Needs $DISPLAY (an Xvfb of 1024x768 with a white root), the win64 build and build/dist. The usual
way in is scripts/test.sh; alone: scripts/with-xvfb.sh python3 tests/e2e/run_e2e.py [-k PATTERN].
Screenshots of failing tests stay in build/e2e-artifacts/<test>/.
"""

import argparse
import os
import shutil
import sys
import time
import unittest
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))
import harness  # noqa: E402


class CountingResult(unittest.TextTestResult):
    """Counts test cases: each subTest of a table is one case, a test without subtests is one."""

    def __init__(self, *args, **kwargs):
        super().__init__(*args, **kwargs)
        self.passed = self.failed = 0
        self.failed_ids = []

    def startTest(self, test):
        super().startTest(test)
        self._start = time.monotonic()
        self._cases = 0
        self._bad = False

    def _line(self, status, name, err=None, test=None):
        now = time.monotonic()
        self.stream.write(f"{status:4} {name} ({now - self._start:.1f} s)\n")
        self._start = now  # the next case of a table is timed from here
        if err is not None:
            self.stream.write("     " + self._exc_info_to_string(err, test).replace("\n", "\n     ").rstrip() + "\n")
        self.stream.flush()

    def addSubTest(self, test, subtest, err):
        super().addSubTest(test, subtest, err)
        self._cases += 1
        if err is None:
            self.passed += 1
            self._line("ok", subtest.id())
        else:
            self.failed += 1
            self._bad = True
            self.failed_ids.append(subtest.id())
            self._line("FAIL", subtest.id(), err, test)

    def addSuccess(self, test):
        super().addSuccess(test)
        if not self._cases:
            self.passed += 1
            self._line("ok", test.id())

    def _add_bad(self, test, err):
        self.failed += 1
        self._bad = True
        self.failed_ids.append(test.id())
        self._line("FAIL", test.id(), err, test)

    def addFailure(self, test, err):
        super().addFailure(test, err)
        self._add_bad(test, err)

    def addError(self, test, err):
        super().addError(test, err)
        self._add_bad(test, err)

    def addSkip(self, test, reason):
        super().addSkip(test, reason)
        self.stream.write(f"skip {test.id()}: {reason}\n")

    def printErrors(self):
        pass  # each failure was printed under its own line already

    def stopTest(self, test):
        super().stopTest(test)
        if not self._bad:
            shutil.rmtree(harness.artifact_dir(test.id()), ignore_errors=True)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("-k", dest="patterns", action="append", help="only tests whose name contains this")
    args = parser.parse_args()
    if not os.environ.get("DISPLAY"):
        sys.exit("run_e2e: no DISPLAY; run it through scripts/test.sh or scripts/with-xvfb.sh")

    loader = unittest.TestLoader()
    if args.patterns:
        loader.testNamePatterns = [f"*{p}*" for p in args.patterns]
    suite = loader.discover(str(Path(__file__).resolve().parent), pattern="test_*.py")
    runner = unittest.TextTestRunner(stream=sys.stdout, verbosity=0, resultclass=CountingResult)
    result = runner.run(suite)

    if result.failed:
        print(f"screenshots of the failing tests: {harness.ARTIFACTS}")
    print(f"{result.passed} passed, {result.failed} failed")
    sys.exit(0 if result.failed == 0 and result.testsRun > 0 else 1)


if __name__ == "__main__":
    main()

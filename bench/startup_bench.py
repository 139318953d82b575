#!/usr/bin/env python3
"""Times the installer's start under Wine, from starting the program to its window on the screen
and to that window painted with its artwork, for one or more distributions, alternating them run
by run, and prints each run and the medians.

    startup_bench.py [--runs N] LABEL=DIST...

Each DIST holds a quillfen-setup.exe (an i686 one runs in a WoW64 prefix, an x86_64 one in a 64-bit
prefix); each gets a prefix of its own, started once before the timed runs, as a user's session
already runs. "shown": xdotool first finds the window mapped; "painted": a screenshot first shows
at least half of a grid of the background picture's pixels as they are. Both are polled (a screenshot takes
tens of milliseconds): the figures are coarse, for differences of that order or more. The part
of the start that the pictures' storage decides is timed in the program by picture_load.exe.

Needs $DISPLAY (scripts/with-xvfb.sh). Figures only.
"""
import argparse
import os
import statistics
import subprocess
import sys
import time
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parents[1] / "tests" / "e2e"))
import harness  # noqa: E402


def sampled_match(shot, picture, step=16):
    """Share of a grid of the picture's pixels that the shot shows as they are (a full comparison
    would take longer than the start it times)."""
    points = [(x, y) for y in range(0, min(shot.height, picture.height), step)
              for x in range(0, min(shot.width, picture.width), step)]
    return sum(shot.pixel(x, y) == picture.pixel(x, y) for x, y in points) / len(points)


def one_start(prefix, dist, background):
    installer = harness.Installer(prefix, dist)
    start = time.monotonic()
    installer.proc = prefix.start(Path(dist) / "quillfen-setup.exe", dist)
    installer.window = installer.find_window(60)
    shown = time.monotonic() - start

    def painted():
        try:
            shot = installer.client_shot()
        except harness.HarnessError:
            return False
        return sampled_match(shot, background) >= 0.5

    harness.wait_until(painted, 30, "the window painted", interval=0.005)
    done = time.monotonic() - start
    installer.kill()
    return shown, done


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--runs", type=int, default=5)
    parser.add_argument("dists", nargs="+", metavar="LABEL=DIST")
    args = parser.parse_args()
    if not os.environ.get("DISPLAY"):
        sys.exit("startup_bench: no DISPLAY; run it through scripts/with-xvfb.sh")
    background = harness.resource_picture("IDB_BACKGROUND")
    subjects = []
    for item in args.dists:
        label, _, dist = item.partition("=")
        exe = Path(dist) / "quillfen-setup.exe"
        wow64 = harness._is_32bit(exe)
        os.environ["QF_WOW64"] = "1" if wow64 else ""
        prefix = harness.Prefix(harness.BUILD / "wine" / "bench-startup" / label).make_fresh()
        one_start(prefix, dist, background)  # the prefix's first start: its services come up
        subjects.append((label, dist, prefix, [], f"{exe.stat().st_size} bytes, {'i686' if wow64 else 'x86_64'}"))
    for run in range(args.runs):
        for label, dist, prefix, times, _ in subjects:
            shown, painted = one_start(prefix, dist, background)
            times.append((shown, painted))
            print(f"run {run + 1} {label:12} shown {shown * 1e3:7.0f} ms  painted {painted * 1e3:7.0f} ms", flush=True)
    print()
    for label, _, prefix, times, what in subjects:
        print(f"{label:12} median shown {statistics.median(t[0] for t in times) * 1e3:7.0f} ms  "
              f"painted {statistics.median(t[1] for t in times) * 1e3:7.0f} ms  ({what})")
        prefix.remove()


if __name__ == "__main__":
    main()

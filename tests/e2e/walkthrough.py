#!/usr/bin/env python3
"""Walks through what the installer can do, without a user: start it, look at each state it
reaches, leave by Exit. Saves one screenshot per look and prints where they are.

Called by scripts/run.sh when there is no display (under a private Xvfb). Each step is one entry
of STEPS: a name and a function of the walk; a step that looks at the screen calls walk.look().
"""

import argparse
import sys
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))
import harness  # noqa: E402

EXIT_BUTTON = (329, 136)  # the middle of Salir (304..354, 120..153)


class Walk:
    def __init__(self, prefix, dist, out):
        self.prefix, self.dist, self.out = prefix, dist, Path(out)
        self.installer = None
        self.shots = []

    def look(self, label):
        path = self.out / f"{len(self.shots) + 1:02d}-{label}.png"
        harness.screenshot().save_png(path)
        self.shots.append(path)


def start(walk):
    walk.installer = harness.Installer(walk.prefix, walk.dist).start()


def look_at_start(walk):
    walk.look("start")


def leave_by_exit(walk):
    walk.installer.click(*EXIT_BUTTON)
    code = walk.installer.wait_exit(30)
    if code != 0:
        raise harness.HarnessError(f"the installer ended with code {code}")


STEPS = [
    ("start the installer", start),
    ("look at the start", look_at_start),
    ("leave by Exit", leave_by_exit),
]


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--prefix", required=True, help="the Wine prefix to run in (absolute path)")
    parser.add_argument("--dist", default=str(harness.DIST), help="the distribution folder")
    parser.add_argument("--out", required=True, help="where the screenshots go")
    args = parser.parse_args()

    out = Path(args.out)
    out.mkdir(parents=True, exist_ok=True)
    for old in out.glob("*.png"):
        old.unlink()
    walk = Walk(harness.Prefix(args.prefix), args.dist, out)
    failed = None
    for name, step in STEPS:
        print(f"run: {name}", flush=True)
        try:
            step(walk)
        except Exception as e:  # noqa: BLE001  (any failure ends the walk with a last look)
            failed = f"{name}: {e}"
            try:
                walk.look("failed")
            except Exception:  # noqa: BLE001
                pass
            break
    if walk.installer:
        walk.installer.kill()
    print("screenshots:")
    for path in walk.shots:
        print(f"  {path}")
    if failed:
        print(f"run: failed at {failed}", file=sys.stderr)
        sys.exit(1)


if __name__ == "__main__":
    main()

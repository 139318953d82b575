#!/usr/bin/env python3
"""How fast the installer's window answers a screen reader, at rest and while it unpacks the game:
e2e_probe (watch-accessible), in another process of the same prefix, reads the window's accessible
tree again and again (a new object from the window, the children's count, each child's role, the
progress bar's name, value and state: each a cross-process call that the window's thread answers),
first for a few seconds at rest, then from the click on Install to the record written. Prints the
time per call at rest and while unpacking (median and 90th percentile, in ms), the readings a
second, and the ratio of the two medians.

    scripts/with-xvfb.sh python3 bench/reader_bench.py [--dist DIR] [--watch EXE] [--runs N]

DIR holds quillfen-setup.exe beside quillfen.zip (default build/bench-install/dist, the install
benchmark's: its large game unpacks for seconds); EXE is the install benchmark's record_watch.exe,
which says when the record is written without a Wine process started per look. Each run is in a
fresh prefix. Figures only: it fails when a reading or the install does not happen, never because
one is slow.
"""
import argparse
import json
import statistics
import subprocess
import sys
import tempfile
import time
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parents[1] / "tests" / "e2e"))
import harness  # noqa: E402
from harness import TITLE, WINDOW_CLASS, WINE  # noqa: E402

ROOT = Path(__file__).resolve().parents[1]
INSTALL_BUTTON = (294, 95)
REST_SECONDS = 5


class Readings:
    """The probe's readings of the tree while it runs; stop() ends it and gives them."""

    def __init__(self, prefix, seconds):
        self.out = tempfile.TemporaryFile()
        self.proc = subprocess.Popen([WINE, str(harness.PROBE), "watch-accessible", "--title", TITLE, "--class",
                                      WINDOW_CLASS, "--timeout", str(int(seconds * 1000))],
                                     env=prefix.env, stdout=self.out, stderr=subprocess.STDOUT,
                                     stdin=subprocess.DEVNULL)

    def stop(self):
        if self.proc.poll() is None:
            self.proc.terminate()
        self.proc.wait(30)
        self.out.seek(0)
        rows = []
        for line in self.out.read().decode("utf-8", "replace").splitlines():
            try:
                rows.append(json.loads(line))
            except ValueError:
                continue  # the line the end cut off
        self.out.close()
        return [r for r in rows if "took" in r]


def unpacking(rows):
    """The readings that saw the gauge shown and moving: from the first past 0 % to the last."""
    moving = [i for i, r in enumerate(rows)
              if r["ok"] and r.get("gauge") and "invisible" not in r["gauge"]["states"]
              and r["gauge"]["value"] not in ("0%", None)]
    return rows[moving[0]:moving[-1] + 1] if moving else []


def per_call_ms(rows):
    return [r["took"] / r["calls"] for r in rows if r.get("calls")]


def rate(rows):
    span = (rows[-1]["at"] + rows[-1]["took"] - rows[0]["at"] - rows[0]["took"]) / 1000 if len(rows) > 1 else 0
    return (len(rows) - 1) / span if span else 0.0


def percentile(values, fraction):
    ordered = sorted(values)
    return ordered[min(len(ordered) - 1, int(fraction * len(ordered)))]


def one_run(dist, watch_exe, work):
    prefix = harness.Prefix(work / "prefix")
    prefix.make_fresh()
    try:
        installer = harness.Installer(prefix, dist).start()
        time.sleep(2)  # the prefix's own start-up work is over
        reading = Readings(prefix, REST_SECONDS)
        time.sleep(REST_SECONDS + 2)  # the probe's start, then its readings
        rest = reading.stop()
        watch = subprocess.Popen([WINE, str(watch_exe), "--interval", "50", "--timeout", "600"], env=prefix.env,
                                 stdin=subprocess.DEVNULL, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
        assert watch.stdout.readline().strip() == b"ready", "record_watch did not start"
        reading = Readings(prefix, 600)
        time.sleep(1.5)  # the probe reads by now
        installer.click(*INSTALL_BUTTON)
        for line in watch.stdout:
            if line.strip() == b"installed":
                break
        watch.wait(30)
        during = unpacking(reading.stop())
        installer.kill()
        return rest, during
    finally:
        prefix.remove()


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--dist", type=Path, default=ROOT / "build" / "bench-install" / "dist")
    parser.add_argument("--watch", type=Path, default=ROOT / "build" / "bench-install" / "record_watch.exe")
    parser.add_argument("--work", type=Path, default=ROOT / "build" / "bench-reader")
    parser.add_argument("--runs", type=int, default=1)
    args = parser.parse_args()
    dist, watch, work = args.dist.resolve(), args.watch.resolve(), args.work.resolve()
    for path in (dist / "quillfen-setup.exe", dist / "quillfen.zip", watch, harness.PROBE):
        if not path.exists():
            sys.exit(f"reader_bench: {path} is missing (scripts/bench-install.sh makes the distribution and "
                     "record_watch.exe; scripts/build.sh win64 the probe)")
    work.mkdir(parents=True, exist_ok=True)
    rest, during, rates = [], [], {"rest": [], "during": []}
    for run in range(args.runs):
        r, d = one_run(dist, watch, work)
        if not r or not d:
            sys.exit(f"reader_bench: run {run + 1}: {len(r)} readings at rest, {len(d)} while unpacking")
        print(f"run {run + 1}: at rest {len(r)} readings ({rate(r):.1f} a second), "
              f"while unpacking {len(d)} ({rate(d):.1f} a second)", flush=True)
        rest += r
        during += d
        rates["rest"].append(rate(r))
        rates["during"].append(rate(d))
    calls = statistics.median(r["calls"] for r in rest)
    at_rest, busy = per_call_ms(rest), per_call_ms(during)
    print(f"{dist / 'quillfen-setup.exe'}; {calls:.0f} calls a reading")
    print("%-22s %10s %10s %12s" % ("ms per call", "median", "90th pct", "readings/s"))
    print("%-22s %10.2f %10.2f %12.1f" % ("at rest", statistics.median(at_rest), percentile(at_rest, 0.9),
                                          statistics.median(rates["rest"])))
    print("%-22s %10.2f %10.2f %12.1f" % ("while unpacking", statistics.median(busy), percentile(busy, 0.9),
                                          statistics.median(rates["during"])))
    print("while unpacking / at rest (medians): %.2f" % (statistics.median(busy) / statistics.median(at_rest)))


if __name__ == "__main__":
    main()

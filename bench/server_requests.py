#!/usr/bin/env python3
"""Which requests the installer makes of the Wine server while it unpacks the game, by thread.

Under Wine the one server process answers every thread's waits, handles, window marks and file
creations in turn; when the extraction is slow, the count of its requests usually says why. This runs
one install of DIR's quillfen-setup.exe beside its quillfen.zip in a fresh prefix with
WINEDEBUG=+server, and counts the requests made between the first and the last that name the staging
folder ("~Quillfen-new-"): their number for each thread of the installer, then the commonest requests
of the window's thread (the process's first) and of the workers together.

    scripts/with-xvfb.sh python3 bench/server_requests.py [--dist DIR] [--top N] [--keep FILE]

DIR defaults to build/bench-install/dist (the install benchmark's large game). The trace is large
(tens of MB for the benchmark's game) and kept only with --keep. Figures only: the counts are exact,
but the run is several times slower than an untraced one, so its times mean nothing.
"""
import argparse
import collections
import re
import subprocess
import sys
import tempfile
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parents[1] / "tests" / "e2e"))
import harness  # noqa: E402
from harness import WINE  # noqa: E402

ROOT = Path(__file__).resolve().parents[1]
INSTALL_BUTTON = (294, 95)
REQUEST = re.compile(r"^([0-9a-f]{4}): (\w+)\(")
STAGING = "~Quillfen-new-"


def installed(prefix):
    logs = (Path(prefix.path) / "drive_c" / "users").glob("*/Temp/Quillfen-setup*.log")
    return any("Instalación: terminada" in log.read_text(errors="replace") for log in logs)


def traced_install(dist, trace_path):
    """One install with the server's trace going to trace_path; the installer's main thread id."""
    prefix = harness.Prefix(Path(tempfile.mkdtemp(prefix="qf-server-requests-")) / "prefix").make_fresh()
    prefix.env["WINEDEBUG"] = "+server"
    try:
        with open(trace_path, "wb") as trace:
            # The harness starts the installer with its output thrown away; this one keeps stderr.
            prefix.start = lambda exe, cwd: subprocess.Popen([WINE, str(exe)], env=prefix.env, cwd=str(cwd),
                                                             stdout=subprocess.DEVNULL, stderr=trace)
            installer = harness.Installer(prefix, dist).start(timeout=120)
            installer.click(*INSTALL_BUTTON)
            harness.wait_until(lambda: installed(prefix), 600, "the install's end (its log's last line)")
            installer.kill()
    finally:
        prefix.remove()
        subprocess.run(["rm", "-rf", str(Path(prefix.path).parent)], check=False)


def count(trace_path, top):
    lines = Path(trace_path).read_text(errors="replace").splitlines()
    marked = [i for i, line in enumerate(lines) if STAGING in line and REQUEST.match(line)]
    if not marked:
        sys.exit("server_requests: no request named the staging folder (did the install run?)")
    first, last = marked[0], marked[-1]
    window_thread = REQUEST.match(lines[first]).group(1)  # the sequence makes the folder on its own thread
    by_thread, window, workers = collections.Counter(), collections.Counter(), collections.Counter()
    for line in lines[first:last + 1]:
        m = REQUEST.match(line)
        if not m:
            continue
        thread, name = m.groups()
        by_thread[thread] += 1
        (window if thread == window_thread else workers)[name] += 1
    print(f"requests to the Wine server while the game was unpacked: {sum(by_thread.values())}")
    print("by thread: " + ", ".join(f"{t}{' (window)' if t == window_thread else ''} {n}"
                                    for t, n in by_thread.most_common()))
    for title, counter in (("the window's thread", window), ("the other threads", workers)):
        print(f"{title}, commonest:")
        for name, n in counter.most_common(top):
            print(f"  {name:32s} {n:8d}")


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--dist", type=Path, default=ROOT / "build" / "bench-install" / "dist")
    parser.add_argument("--top", type=int, default=12)
    parser.add_argument("--keep", type=Path, help="where to keep the trace")
    args = parser.parse_args()
    dist = args.dist.resolve()  # Wine is started from the distribution's folder
    for path in (dist / "quillfen-setup.exe", dist / "quillfen.zip"):
        if not path.exists():
            sys.exit(f"server_requests: {path} is missing (scripts/bench-install.sh makes the distribution)")
    with tempfile.TemporaryDirectory() as work:
        trace_path = args.keep.resolve() if args.keep else Path(work) / "server.trace"
        traced_install(dist, trace_path)
        count(trace_path, args.top)


if __name__ == "__main__":
    main()

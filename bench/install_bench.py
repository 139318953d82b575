#!/usr/bin/env python3
"""Times a whole install under Wine, ours against an NSIS installer of the same game, alternating
the two round by round, each run in a fresh copy of the template prefix, and prints each run, the
medians and the ratio ours / NSIS.

    install_bench.py --dist DIR --nsis EXE --watch EXE --work DIR [--runs N] [--poll-ms MS]

DIR holds quillfen-setup.exe beside quillfen.zip. Ours is timed from the release of the click on
Install to the moment the record says "Installed" = 1; NSIS (run with /S) from its start to its
exit, with the moment of its record given too. The record is watched by record_watch.exe inside
the prefix, polling every MS milliseconds: that interval is the resolution of the record times.
Needs $DISPLAY (the caller starts a private Xvfb). Figures only: it fails when an install does not
finish or installs the wrong things, never because one is slow.
"""
import argparse
import glob
import os
import queue
import statistics
import subprocess
import sys
import threading
import time
import zipfile
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parents[1] / "tests" / "e2e"))
import harness  # noqa: E402
from harness import GAME_KEY, MAKER_KEY, WINE  # noqa: E402

INSTALL_BUTTON = (294, 95)  # the middle of Install, client 231..357 x 80..110
INSTALL_TIMEOUT = 900
RECORD = [(GAME_KEY, "Installed"), (GAME_KEY, "Path"), (GAME_KEY, "ProgramPath"), (GAME_KEY, "Date"),
          (MAKER_KEY, "Path"), (MAKER_KEY, "Date")]


class BenchError(Exception):
    pass


class Watch:
    """record_watch.exe in the prefix; each line it prints arrives with the time it arrived."""

    def __init__(self, prefix, exe, poll_ms):
        self.proc = subprocess.Popen([WINE, str(exe), "--interval", str(poll_ms), "--timeout", str(INSTALL_TIMEOUT)],
                                     env=prefix.env, stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                                     stderr=subprocess.DEVNULL)
        self.lines = queue.Queue()
        threading.Thread(target=self._read, daemon=True).start()
        self.expect("ready", 120)

    def _read(self):
        for raw in self.proc.stdout:
            self.lines.put((time.perf_counter(), raw.decode(errors="replace").strip()))

    def expect(self, word, timeout, alive=lambda: True):
        """The arrival time of the line `word`; BenchError when it does not come in time or
        alive() turns false meanwhile."""
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            try:
                at, line = self.lines.get(timeout=0.5)
            except queue.Empty:
                if not alive():
                    raise BenchError(f"gave up waiting for '{word}'")
                continue
            if line == word:
                return at
        raise BenchError(f"no '{word}' from record_watch within {timeout} s")

    def close(self):
        if self.proc.poll() is None:
            self.proc.kill()
        self.proc.wait()


def fresh_prefix(path):
    prefix = harness.Prefix(path)
    prefix.make_fresh()
    # Wine links the user's Desktop (and Documents...) to the Linux home; the desktop shortcut of
    # every run would land in one shared folder. Real folders keep each run to its own prefix.
    for link in glob.glob(str(Path(path) / "drive_c" / "users" / "*" / "*")):
        if os.path.islink(link):
            os.unlink(link)
            os.mkdir(link)
    os.sync()  # the copy's writes are not left pending for the timed install
    return prefix


def tree_figures(folder):
    files = size = 0
    for base, _, names in os.walk(folder):
        for name in names:
            files += 1
            size += os.path.getsize(os.path.join(base, name))
    return files, size


def installed_figures(prefix):
    """What the install left: game files and bytes, shortcuts, record values present."""
    root = Path(prefix.path) / "drive_c"
    files, size = tree_figures(root / "Program Files" / "Tarnwick" / "Quillfen")
    users = root / "users"
    menu = users / "*" / "AppData" / "Roaming" / "Microsoft" / "Windows" / "Start Menu" / "Programs" / "Tarnwick"
    links = glob.glob(str(menu / "Quillfen" / "*.lnk")) + glob.glob(str(menu / "Quillfen" / "*.url"))
    links += glob.glob(str(users / "*" / "Desktop" / "Quillfen.lnk"))
    record = {f"{key.rsplit(chr(92), 1)[-1]}\\{name}": prefix.reg_query(key, name) for key, name in RECORD}
    return {"files": files, "bytes": size, "links": len(links), "record": record}


def run_ours(prefix, dist, watch_exe, poll_ms):
    watch = Watch(prefix, watch_exe, poll_ms)
    installer = harness.Installer(prefix, dist)
    try:
        installer.start()
        sx, sy = installer.to_screen(*INSTALL_BUTTON)
        press = installer._move_to(sx, sy) + ["mousedown", "1", "sleep", "0.1"]
        subprocess.run([str(a) for a in press], check=True)
        start = time.perf_counter()
        subprocess.run(["xdotool", "mouseup", "1"], check=True)  # a click is over on the release
        done = watch.expect("installed", INSTALL_TIMEOUT, alive=installer.running)
        figures = installed_figures(prefix)
        return done - start, None, figures
    finally:
        installer.kill()
        watch.close()


def run_nsis(prefix, exe, watch_exe, poll_ms):
    watch = Watch(prefix, watch_exe, poll_ms)
    try:
        start = time.perf_counter()
        code = subprocess.run([WINE, str(exe), "/S"], env=prefix.env, cwd=str(Path(exe).parent),
                              stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                              timeout=INSTALL_TIMEOUT).returncode
        end = time.perf_counter()
        if code != 0:
            raise BenchError(f"the NSIS installer exited with code {code}")
        recorded = watch.expect("installed", 10)
        figures = installed_figures(prefix)
        return end - start, recorded - start, figures
    finally:
        prefix.stop()
        watch.close()


def expected_figures(archive):
    with zipfile.ZipFile(archive) as z:
        entries = [i for i in z.infolist() if not i.is_dir()]
    return len(entries), sum(i.file_size for i in entries)


def check(name, figures, files, size):
    problems = []
    if (figures["files"], figures["bytes"]) != (files, size):
        problems.append(f"{figures['files']} files, {figures['bytes']} bytes installed; the game has {files}, {size}")
    if figures["links"] != 5:
        problems.append(f"{figures['links']} of 5 shortcuts")
    missing = [value for value, got in figures["record"].items() if got is None]
    if missing:
        problems.append("record values missing: " + ", ".join(missing))
    if problems:
        raise BenchError(f"{name}: " + "; ".join(problems))


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--dist", required=True, type=Path)
    parser.add_argument("--nsis", required=True, type=Path)
    parser.add_argument("--watch", required=True, type=Path)
    parser.add_argument("--work", required=True, type=Path)
    parser.add_argument("--runs", type=int, default=3)
    parser.add_argument("--poll-ms", type=int, default=10)
    args = parser.parse_args()

    archive = args.dist / "quillfen.zip"
    files, size = expected_figures(archive)
    prefix_dir = args.work / "prefix"
    installers = [("ours", lambda p: run_ours(p, args.dist, args.watch, args.poll_ms)),
                  ("nsis", lambda p: run_nsis(p, args.nsis, args.watch, args.poll_ms))]
    times = {name: [] for name, _ in installers}
    recorded = []
    figures = {}
    print(f"game: {files} files, {size / 1e6:.1f} MB; quillfen.zip {archive.stat().st_size / 1e6:.1f} MB, "
          f"NSIS installer {args.nsis.stat().st_size / 1e6:.1f} MB; {args.runs} runs each, alternating")
    print(f"timing resolution: {args.poll_ms} ms (record polled in the prefix) for ours and NSIS's record; "
          "NSIS's exit is timed directly")
    try:
        for round_ in range(args.runs):
            for name, run in installers:
                prefix = fresh_prefix(prefix_dir)
                try:
                    seconds, record_at, figures[name] = run(prefix)
                finally:
                    prefix.remove()
                check(name, figures[name], files, size)
                times[name].append(seconds)
                note = f"  (record written at {record_at:.3f} s)" if record_at is not None else ""
                print(f"run {round_ + 1} {name:5} {seconds:8.3f} s{note}", flush=True)
                if record_at is not None:
                    recorded.append(record_at)
    except (BenchError, harness.HarnessError) as e:
        sys.exit(f"install_bench: {e}")

    print("%-6s %10s %10s %10s %12s %6s" % ("", "median s", "min s", "files", "bytes", "links"))
    for name, _ in installers:
        f = figures[name]
        print("%-6s %10.3f %10.3f %10d %12d %6d" % (name, statistics.median(times[name]), min(times[name]),
                                                   f["files"], f["bytes"], f["links"]))
    print("ours: click on Install -> record; nsis: start -> exit (start -> record: median %.3f s)"
          % statistics.median(recorded))
    print("ours / nsis: %.3f" % (statistics.median(times["ours"]) / statistics.median(times["nsis"])))


if __name__ == "__main__":
    main()

#!/usr/bin/env python3
"""Times a whole install under Wine, ours against an NSIS installer of the same game, alternating
the two round by round, each run in a fresh copy of the template prefix, and prints each run, the
medians and the ratio ours / NSIS.

    install_bench.py --dist DIR --nsis EXE --watch EXE --work DIR [--runs N] [--poll-ms MS] [--engine EXE]
                     [--plain-dist DIR] [--bits 64|32] [--label TEXT]

DIR holds quillfen-setup.exe beside quillfen.zip. Ours is timed from the release of the click on
Install to the moment the record says "Installed" = 1; NSIS (run with /S) from its start to its
exit, with the moment of its record given too. The record is watched by record_watch.exe inside
the prefix, polling every MS milliseconds: that interval is the resolution of the record times.
With --engine (extract_wine.exe) each round also runs our archive component alone under Wine, with
no window, into the same folder of a fresh prefix: the time the window's progress display adds to
the extraction is the difference. Our runs' logs give the phases after the click (LOG_PHASES).
With --bits 32 the installers are 32-bit ones (our i686 build, NSIS's x86 stub), in WoW64 prefixes.

Needs $DISPLAY (the caller starts a private Xvfb). Figures only: it fails when an install does not
finish or installs the wrong things, never because one is slow.
"""
import argparse
import datetime
import glob
import os
import queue
import re
import statistics
import subprocess
import sys
import threading
import time
import zipfile
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parents[1] / "tests" / "e2e"))
import harness  # noqa: E402
import settings  # noqa: E402
from harness import GAME_KEY, MAKER_KEY, WINE  # noqa: E402

INSTALL_BUTTON = (294, 95)  # the middle of Install, client 231..357 x 80..110
INSTALL_TIMEOUT = 900
# The milestones record_watch reports, in the order both installers pass them, and what lies before
# each one.
PHASES = [("record-false", "to \"Installed\" = 0 (ours: gauge reveal; nsis: start)"),
          ("temp-made", "folders found, old folder removed, Temp made"),
          ("temp-gone", "files extracted, Temp removed"),
          ("first-link", "to the first shortcut"),
          ("installed", "other shortcuts, record written")]
RECORD = [(GAME_KEY, "Installed"), (GAME_KEY, "Path"), (GAME_KEY, "ProgramPath"), (GAME_KEY, "Date"),
          (MAKER_KEY, "Path"), (MAKER_KEY, "Date")]


class BenchError(Exception):
    pass


class SetUpError(BenchError):
    """The prefix did not come up; nothing was timed yet, so the run may start again."""


class Watch:
    """record_watch.exe in the prefix; each line it prints arrives with the time it arrived, and each
    milestone it marks is kept in marks with that time."""

    def __init__(self, prefix, exe, poll_ms):
        self.proc = subprocess.Popen([WINE, str(exe), "--interval", str(poll_ms), "--timeout", str(INSTALL_TIMEOUT)],
                                     env=prefix.env, stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                                     stderr=subprocess.DEVNULL)
        self.lines = queue.Queue()
        self.marks = {}
        threading.Thread(target=self._read, daemon=True).start()
        try:
            self.expect("ready", 60)
        except BenchError as e:
            self.close()
            raise SetUpError(str(e)) from None

    def _read(self):
        for raw in self.proc.stdout:
            at, line = time.perf_counter(), raw.decode(errors="replace").strip()
            if line.startswith("mark "):
                self.marks[line[5:]] = at
            self.lines.put((at, line))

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
                self.marks[word] = at
                return at
        raise BenchError(f"no '{word}' from record_watch within {timeout} s")

    def close(self):
        if self.proc.poll() is None:
            self.proc.kill()
        self.proc.wait()


def since(start, marks):
    return {name: at - start for name, at in marks.items()}


def fresh_prefix(path):
    prefix = harness.Prefix(path)
    prefix.make_fresh()  # the template's user folders are folders of its own, not links to the home
    os.sync()  # the copy's writes are not left pending for the timed install
    return prefix


# Our installer copies itself beside the game for Settings › Apps once the record is written, so
# after the timed span; the NSIS peer writes no uninstaller. Neither counts as the game.
SETUP_COPY = "quillfen-setup.exe"


def tree_figures(folder):
    files = size = 0
    for base, _, names in os.walk(folder):
        for name in names:
            if Path(base) == Path(folder) and name == SETUP_COPY:
                continue
            files += 1
            size += os.path.getsize(os.path.join(base, name))
    return files, size


def installed_figures(prefix, view, program_files="Program Files"):
    """What the install left: game files and bytes, shortcuts, record values present. Ours keeps the
    record in the 32-bit registry view, the 64-bit NSIS peer in the 64-bit one (the 32-bit one in
    the 32-bit view); a 32-bit installer puts the game in "Program Files (x86)"."""
    root = Path(prefix.path) / "drive_c"
    files, size = tree_figures(root / program_files / "Tarnwick" / "Quillfen")
    users = root / "users"
    menu = users / "*" / "AppData" / "Roaming" / "Microsoft" / "Windows" / "Start Menu" / "Programs" / "Tarnwick"
    links = glob.glob(str(menu / "Quillfen" / "*.lnk")) + glob.glob(str(menu / "Quillfen" / "*.url"))
    links += glob.glob(str(users / "*" / "Desktop" / "Quillfen.lnk"))
    record = {key.split("\\")[-1] + "\\" + name: prefix.reg_query(key, name, view) for key, name in RECORD}
    return {"files": files, "bytes": size, "links": len(links), "record": record}


def run_ours(prefix, dist, watch_exe, poll_ms, settle, program_files):
    watch = Watch(prefix, watch_exe, poll_ms)
    installer = harness.Installer(prefix, dist)
    try:
        try:
            installer.start()
        except harness.HarnessError as e:
            raise SetUpError(str(e)) from None
        time.sleep(settle)  # the prefix's own start-up work is over before the click
        sx, sy = installer.to_screen(*INSTALL_BUTTON)
        # The harness's pointer move, then the press; only the release is inside the timed span.
        press = installer._move_to(sx, sy) + ["mousedown", "1", "sleep", "0.1"]
        subprocess.run([str(a) for a in press], check=True)
        start, start_wall = time.perf_counter(), time.time()
        subprocess.run(["xdotool", "mouseup", "1"], check=True)  # a click is over on the release
        done = watch.expect("installed", INSTALL_TIMEOUT, alive=installer.running)
        figures = installed_figures(prefix, "/reg:32", program_files)
        figures["hash ms"] = archive_check_ms(prefix)
        # The log is complete once the run has written its last line.
        harness.wait_until(lambda: any("Instalación: terminada" in line for line in install_log(prefix)), 60,
                           "the log's last line of the install")
        lines = install_log(prefix)
        figures["phases"] = log_phases(lines, start_wall)
        if os.environ.get("QF_BENCH_LOG_DIR"):  # the runs' logs kept, to read the steps' times by hand
            kept = Path(os.environ["QF_BENCH_LOG_DIR"])
            kept.mkdir(parents=True, exist_ok=True)
            (kept / f"{Path(dist).name}-{time.strftime('%H%M%S')}.log").write_text("\n".join(lines) + "\n")
        return done - start, since(start, watch.marks), figures
    finally:
        installer.kill()
        watch.close()


def archive_check_ms(prefix):
    """How long the bound installer took to hash its archive, as the run's own log says (the newest in
    the user's temporary folder; each run writes one of its own); None without the line."""
    for log in reversed(settings.log_files(prefix)):
        found = re.search(r"comprobado en (\d+) ms", log.read_bytes().decode("utf-8", "replace"))
        if found:
            return int(found.group(1))
    return None


def install_log(prefix):
    """The lines of the run's log (the prefix saw one run: the newest log is its), or []."""
    users = Path(prefix.path) / "drive_c" / "users"
    logs = glob.glob(str(users / "*" / "Temp" / "Quillfen-setup*.log")) + glob.glob(
        str(users / "*" / "AppData" / "Local" / "Temp" / "Quillfen-setup*.log"))
    if not logs:
        return []
    return Path(max(logs, key=os.path.getmtime)).read_bytes().decode("utf-8", "replace").splitlines()


# The phases a user waits through after the click, each ending at the first log line that matches
# its pattern (the lines carry the local time to the millisecond); they add up to the span from the
# release of the click to "Instalación: registro escrito", which comes right after "Installed" = 1.
LOG_PHASES = [("click", "the click reaches the sequence", r"Instalación: comienza"),
              ("reveal", "the gauge's reveal, the system's folders", r"Instalación: carpetas del sistema"),
              ("checks", "the checks (archive, drive), staging folder made", r"Instalación: extracción de "),
              ("extraction", "the extraction into the staging folder", r"Instalación: extracción (completa|incompleta)"),
              ("swap", "the verdict, the swap and the clean-up", r"Instalación: accesos directos en "),
              ("record", "the shortcuts and the record", r"Instalación: registro escrito en ")]
LOG_TIME = re.compile(r"^(\d{4}-\d\d-\d\d \d\d:\d\d:\d\d\.\d{3}) (.*)$")
# Where the check's own line stands, for the table's note.
CHECK_LINE = re.compile(r"es el archivo de esta distribución .*comprobado en (\d+) ms")


def log_phases(lines, click_wall):
    """Each phase's span in s, from the log's times, taking `click_wall` (time.time() at the release of
    the click) as the start; the check's own time and the moment of its line too. {} when the log
    lacks a line."""
    marks, check = {}, None
    for line in lines:
        m = LOG_TIME.match(line)
        if not m:
            continue
        at = datetime.datetime.strptime(m.group(1), "%Y-%m-%d %H:%M:%S.%f").timestamp() - click_wall
        for name, _, pattern in LOG_PHASES:
            if name not in marks and re.match(pattern, m.group(2)):
                marks[name] = at
        found = CHECK_LINE.search(m.group(2))
        if found and check is None:
            check = (int(found.group(1)) / 1000, at)
    if any(name not in marks for name, _, _ in LOG_PHASES):
        return {}
    spans, before = {}, 0.0
    for name, _, _ in LOG_PHASES:
        spans[name] = marks[name] - before
        before = marks[name]
    if check:
        spans["check own"], spans["check line"] = check
    return spans


def run_nsis(prefix, exe, watch_exe, poll_ms, settle, program_files, view):
    watch = Watch(prefix, watch_exe, poll_ms)
    try:
        time.sleep(settle)  # the watcher has booted the prefix; let its start-up work end first
        start = time.perf_counter()
        code = subprocess.run([WINE, str(exe), "/S"], env=prefix.env, cwd=str(Path(exe).parent),
                              stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                              timeout=INSTALL_TIMEOUT).returncode
        end = time.perf_counter()
        if code != 0:
            raise BenchError(f"the NSIS installer exited with code {code}")
        watch.expect("installed", 10)
        figures = installed_figures(prefix, view, program_files)
        # All of it happened before the exit; a mark seen later is late by up to one poll.
        marks = {name: min(at, end) for name, at in watch.marks.items()}
        return end - start, since(start, dict(marks, exit=end)), figures
    finally:
        prefix.stop()
        watch.close()


def run_engine(prefix, exe, archive, watch_exe, poll_ms, settle):
    watch = Watch(prefix, watch_exe, poll_ms)  # the same warm prefix as the installers get
    try:
        time.sleep(settle)
        folder = Path(prefix.path) / "drive_c" / "Program Files" / "Tarnwick" / "Quillfen"
        folder.mkdir(parents=True)
        _, out = prefix.wine(exe, "Z:" + str(archive.resolve()).replace("/", "\\"),
                             r"C:\Program Files\Tarnwick\Quillfen", timeout=INSTALL_TIMEOUT)
        report = dict(item.split("=", 1) for line in out.splitlines() if line.startswith("files=")
                      for item in line.split())
        files, size = tree_figures(folder)
        return float(report["seconds"]), {"events": int(report["events"])}, {
            "files": files, "bytes": size, "links": None, "record": {}}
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
    if figures["links"] not in (5, None):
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
    parser.add_argument("--settle", type=float, default=3.0,
                        help="seconds a booted prefix is left alone before the timed part (Wine's own "
                             "services start up meanwhile and would share the cores with the install)")
    parser.add_argument("--engine", type=Path)
    parser.add_argument("--plain-dist", type=Path,
                        help="a distribution folder whose installer carries no record of its archive, run as "
                             "\"plain\" beside ours, so that the check's cost shows as a difference too")
    parser.add_argument("--bits", type=int, choices=(64, 32), default=64,
                        help="32: the installers are 32-bit ones (our i686 build, NSIS's x86 stub), run in "
                             "WoW64 prefixes (QF_WOW64=1 in the environment makes them so)")
    parser.add_argument("--label", default="",
                        help="a name for the closing line, which gives the medians and ours / nsis")
    args = parser.parse_args()
    for name in ("dist", "nsis", "watch", "work", "engine", "plain_dist"):  # Wine runs them from other folders
        if getattr(args, name):
            setattr(args, name, getattr(args, name).resolve())

    archive = args.dist / "quillfen.zip"
    files, size = expected_figures(archive)
    prefix_dir = args.work / "prefix"
    # A 32-bit installer puts the game where 32-bit programs go, and NSIS's x86 stub its record in the
    # 32-bit view; ours keeps its record there whatever its build.
    program_files = "Program Files (x86)" if args.bits == 32 else "Program Files"
    nsis_view = "/reg:32" if args.bits == 32 else "/reg:64"
    installers = [("ours", lambda p: run_ours(p, args.dist, args.watch, args.poll_ms, args.settle, program_files)),
                  ("nsis", lambda p: run_nsis(p, args.nsis, args.watch, args.poll_ms, args.settle, program_files,
                                              nsis_view))]
    if args.plain_dist:
        installers.append(("plain", lambda p: run_ours(p, args.plain_dist, args.watch, args.poll_ms, args.settle,
                                                       program_files)))
    if args.engine:
        installers.append(("engine", lambda p: run_engine(p, args.engine, archive, args.watch, args.poll_ms, args.settle)))
    times = {name: [] for name, _ in installers}
    check_ms = []
    marks = {name: [] for name, _ in installers}
    figures = {}
    figures_of_runs = {}  # each of our runs' phases from its log, by installer
    print(f"game: {files} files, {size / 1e6:.1f} MB; quillfen.zip {archive.stat().st_size / 1e6:.1f} MB, "
          f"NSIS installer {args.nsis.stat().st_size / 1e6:.1f} MB; {args.runs} run(s) each, alternating, "
          "each in a fresh prefix")
    print("ours: from the release of the click on Install to \"Installed\" = 1; nsis (/S): from its start to "
          "its exit")
    print(f"each prefix is booted and left {args.settle:g} s to settle before the timed part (--settle)")
    print(f"timing resolution: {args.poll_ms} ms for the record and the milestones (polled in the prefix); "
          "nsis's exit is timed directly")
    try:
        for round_ in range(args.runs):
            for name, run in installers:
                for attempt in (1, 2):
                    prefix = fresh_prefix(prefix_dir)
                    try:
                        seconds, seen, figures[name] = run(prefix)
                        break
                    except SetUpError as e:
                        if attempt == 2:
                            raise
                        print(f"install_bench: {e}; starting the run again in a new prefix", file=sys.stderr)
                    finally:
                        prefix.remove()
                check(name, figures[name], files, size)
                if name == "ours" and figures[name].get("hash ms") is not None:
                    check_ms.append(figures[name]["hash ms"])
                times[name].append(seconds)
                marks[name].append(seen)
                if figures[name].get("phases"):
                    figures_of_runs.setdefault(name, []).append(figures[name]["phases"])
                line = "  ".join(f"{m} {seen[m]:.3f}" for m, _ in PHASES + [("exit", "")] if m in seen)
                print(f"run {round_ + 1} {name:6} {seconds:8.3f} s" + (f"   at: {line}" if line else ""), flush=True)
    except (BenchError, harness.HarnessError) as e:
        sys.exit(f"install_bench: {e}")

    print("%-6s %10s %10s %10s %12s %10s" % ("", "median s", "min s", "files", "bytes", "shortcuts"))
    for name, _ in installers:
        f = figures[name]
        print("%-6s %10.3f %10.3f %10d %12d %10s" % (name, statistics.median(times[name]), min(times[name]),
                                                    f["files"], f["bytes"], f["links"] or "-"))
    phases = PHASES + [("exit", "record to exit")]
    spans = {}
    for name in ("ours", "nsis"):
        for i, (mark, _) in enumerate(phases):
            before = phases[i - 1][0] if i else None
            got = [m[mark] - (m[before] if before else 0.0) for m in marks[name]
                   if mark in m and (not before or before in m)]
            spans[name, mark] = statistics.median(got) if got else None
    print("where the time goes, median s of each phase:%15s %8s" % ("ours", "nsis"))
    for mark, what in phases:
        cells = ["%8.3f" % spans[n, mark] if spans[n, mark] is not None else "%8s" % "-" for n in ("ours", "nsis")]
        print("  %-50s %s" % (what, " ".join(cells)))
    # Ours unpacks into a temporary folder under %TEMP%, which the watcher does not see: its extraction
    # is timed from "Installed" = 0 to the first shortcut (the folder's removal and one link included).
    unpacking = [m["first-link"] - m["record-false"] for m in marks["ours"] if "first-link" in m and "record-false" in m]
    if "engine" in times and unpacking:
        engine = statistics.median(times["engine"])
        events = marks["engine"][-1]["events"]
        window = statistics.median(unpacking) - engine
        print(f"ours from \"Installed\" = 0 to the first shortcut: {statistics.median(unpacking):.3f} s; our archive "
              f"component alone under Wine, no window: {engine:.3f} s; so the window's progress display adds "
              f"{window:.3f} s, {window / events * 1000:.2f} ms for each of its {events} progress events")
    print_log_phases(figures_of_runs)
    for name in ("ours", "nsis"):
        print(f"record by {name}: " + ", ".join(f"{value}={got[1] if got else None}"
                                                 for value, got in figures[name]["record"].items()))
    if check_ms:
        hashed = statistics.median(check_ms) / 1000
        print(f"ours: the check of the archive's SHA-256, on a thread of its own beside the extraction (its log): "
              f"{hashed:.3f} s, {archive.stat().st_size / 1e6 / hashed if hashed else float('inf'):.0f} MB/s, "
              f"as long as {hashed / statistics.median(times['ours']) * 100:.1f} % of the install")
    else:
        print("ours: no check of the archive in the log (an installer not bound to its archive)")
    if "plain" in times:
        print("plain (no record, no check) / nsis: %.3f; ours - plain: %.3f s" % (
            statistics.median(times["plain"]) / statistics.median(times["nsis"]),
            statistics.median(times["ours"]) - statistics.median(times["plain"])))
    print("ours / nsis: %.3f" % (statistics.median(times["ours"]) / statistics.median(times["nsis"])))
    if args.label:
        print("%s: ours %.3f s, nsis %.3f s, ours / nsis %.3f%s" % (
            args.label, statistics.median(times["ours"]), statistics.median(times["nsis"]),
            statistics.median(times["ours"]) / statistics.median(times["nsis"]),
            "; plain %.3f s, ours - plain %.3f s" % (
                statistics.median(times["plain"]), statistics.median(times["ours"]) - statistics.median(times["plain"]))
            if "plain" in times else ""))


def print_log_phases(runs_by_installer):
    """The phases of our installers' runs after the click, from their logs: the median of each."""
    names = [name for name in ("ours", "plain") if runs_by_installer.get(name)]
    if not names:
        print("phases after the click: no run's log had every line")
        return
    print("phases after the click, from the installer's log, median s:%9s" % "".join("%9s" % n for n in names))
    for phase, what, _ in LOG_PHASES:
        print("  %-56s %s" % (what, "".join("%9.3f" % statistics.median(r[phase] for r in runs_by_installer[n])
                                            for n in names)))
    total = {n: statistics.median(sum(r[p] for p, _, _ in LOG_PHASES) for r in runs_by_installer[n]) for n in names}
    print("  %-56s %s" % ("from the click to the record written", "".join("%9.3f" % total[n] for n in names)))
    for n in names:
        checked = [r for r in runs_by_installer[n] if "check own" in r]
        if checked:
            own = statistics.median(r["check own"] for r in checked)
            line = statistics.median(r["check line"] for r in checked)
            ends = statistics.median(sum(r[p] for p in ("click", "reveal", "checks", "extraction")) for r in checked)
            print(f"  {n}: the check of the archive took {own:.3f} s of its own; its verdict was logged "
                  f"{line:.3f} s after the click, the extraction ended at {ends:.3f} s")

if __name__ == "__main__":
    main()

#!/usr/bin/env python3
"""Runs extraction commands side by side on one archive, alternating their order round by round,
each into a fresh folder, and prints the medians, the ratios and the peak memory.

    run_bench.py ARCHIVE WORKDIR RUNS NAME=COMMAND...

COMMAND holds {archive} and {dir}. The first command is the one the ratios are about.
"""
import os
import shlex
import shutil
import statistics
import subprocess
import sys
import time


def run_once(command, archive, target):
    os.makedirs(target)
    argv = [a.format(archive=archive, dir=target) for a in shlex.split(command)]
    # GNU time reports the peak of the tool alone: a child forked straight from Python would count
    # Python's own pages from before the exec.
    report = os.path.join(os.path.dirname(target), "time.txt")
    start = time.perf_counter()
    child = subprocess.run(["/usr/bin/time", "-o", report, "-f", "%M"] + argv, stdout=subprocess.DEVNULL,
                           stderr=subprocess.PIPE)
    seconds = time.perf_counter() - start
    if child.returncode != 0:
        sys.exit("failed: %s\n%s" % (" ".join(argv), child.stderr.decode(errors="replace")))
    with open(report) as f:
        peak = int(f.read().split()[-1])
    files = sum(len(f) for _, _, f in os.walk(target))
    shutil.rmtree(target)
    os.sync()  # the next run starts without this one's writes pending
    return seconds, peak, files


def main():
    archive, work, runs = sys.argv[1], sys.argv[2], int(sys.argv[3])
    tools = [arg.split("=", 1) for arg in sys.argv[4:]]
    os.makedirs(work, exist_ok=True)
    times = {name: [] for name, _ in tools}
    peaks = {name: 0 for name, _ in tools}
    files = {}
    for round_ in range(runs):
        shift = round_ % len(tools)
        for name, command in tools[shift:] + tools[:shift]:
            seconds, peak, count = run_once(command, archive, os.path.join(work, "out-%s" % name))
            times[name].append(seconds)
            peaks[name] = max(peaks[name], peak)
            files[name] = count

    size = os.path.getsize(archive)
    print("archive: %s (%.1f MB, %d files), %d rounds" % (archive, size / 1e6, max(files.values()), runs))
    print("%-10s %10s %10s %10s %10s" % ("tool", "median s", "min s", "peak MiB", "files"))
    for name, _ in tools:
        print("%-10s %10.3f %10.3f %10.1f %10d" % (name, statistics.median(times[name]), min(times[name]),
                                                  peaks[name] / 1024, files[name]))
    median = {name: statistics.median(t) for name, t in times.items()}
    first = tools[0][0]
    if "unzip" in median:
        print("of unzip's time: " + ", ".join("%s %.2f" % (n, median[n] / median["unzip"]) for n, _ in tools))
    for other in [n for n, _ in tools if n == "bsdtar" or n.startswith("bare")]:
        if other != first:
            print("%s / %s: %.3f" % (first, other, median[first] / median[other]))


if __name__ == "__main__":
    main()

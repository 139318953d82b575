#!/usr/bin/env python3
"""Fails when an include in src/ crosses a layer the wrong way.

The table of allowed directions is QF_LAYERS in src/CMakeLists.txt; CMake hands it over as one
argument, lines separated by ";", each "folder: folder folder ...". A folder may lie below another
("setup/form"): a file, and a file it includes, belong to the row of the longest folder that holds
them, so a sub-folder keeps its own directions inside its layer. An include is checked when it
names a folder of src/ ("toolkit/TZipMaster.h") or climbs out of the including file's folder
("../setup/texts/Texts.h"); system and resource includes are left alone.
Usage: check_layers.py --src DIR --table "platform: platform;toolkit: toolkit platform;..."
"""

import argparse
import re
import sys
from pathlib import Path

INCLUDE = re.compile(r'^\s*#\s*include\s*"([^"]+)"', re.MULTILINE)


def parse_table(text):
    table = {}
    for line in text.split(";"):
        if not line.strip():
            continue
        layer, _, allowed = line.partition(":")
        table[layer.strip()] = set(allowed.split())
    return table


def layer_of(relative, table):
    """The longest folder of the table that holds `relative` (a path below src/), or None."""
    parts = Path(relative).parts[:-1]
    for length in range(len(parts), 0, -1):
        folder = "/".join(parts[:length])
        if folder in table:
            return folder
    return None


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--src", required=True, type=Path)
    parser.add_argument("--table", required=True)
    args = parser.parse_args()
    table = parse_table(args.table)
    src = args.src.resolve()

    problems = []
    files = sorted(p for p in src.rglob("*") if p.suffix in (".h", ".cpp"))
    for path in files:
        layer = layer_of(path.relative_to(src), table)
        if layer is None:
            folder = path.relative_to(src).parts[0]
            problems.append(f"{path.relative_to(src)}: folder '{folder}' is not in the layer table")
            continue
        text = path.read_text(encoding="utf-8", errors="replace")
        for number, line in enumerate(text.splitlines(), 1):
            match = INCLUDE.match(line)
            if not match:
                continue
            name = match.group(1)
            if ".." in Path(name).parts:
                target = (path.parent / name).resolve()
                try:
                    name = str(target.relative_to(src))
                except ValueError:
                    problems.append(f"{path.relative_to(src)}:{number}: includes '{match.group(1)}' from outside src/")
                    continue
            target_layer = layer_of(name, table)
            if target_layer is None:
                continue  # not a layer: a resource header on the include path
            if target_layer not in table[layer]:
                problems.append(f"{path.relative_to(src)}:{number}: {layer} may not include {name}")

    for problem in problems:
        print(problem)
    print(f"layers: {len(files)} files checked, {len(problems)} wrong-way include(s)")
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())

#!/usr/bin/env python3
"""Fails when a C++ file of src/ or tests/ is not as .clang-format lays it out.

Runs `clang-format --dry-run --Werror` over every .h and .cpp below the folders given, so a file
added later is checked without a new configure.
Usage: check_format.py --clang-format PROGRAM --root DIR src tests
"""

import argparse
import subprocess
import sys
from pathlib import Path


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--clang-format", default="clang-format")
    parser.add_argument("--root", required=True, type=Path)
    parser.add_argument("folders", nargs="+")
    args = parser.parse_args()
    root = args.root.resolve()
    files = sorted(str(p) for folder in args.folders for p in (root / folder).rglob("*")
                   if p.suffix in (".h", ".cpp") and p.is_file())
    result = subprocess.run([args.clang_format, "--dry-run", "--Werror", "--style=file", *files],
                            capture_output=True, text=True)
    # The first differences show what is wrong; the list below names every file.
    print("\n".join(result.stderr.replace(str(root) + "/", "").splitlines()[:60]))
    wrong = sorted({line.split(":")[0] for line in result.stderr.splitlines() if ": error:" in line})
    for name in wrong:
        print(f"not formatted: {Path(name).relative_to(root) if name.startswith(str(root)) else name}")
    print(f"format: {len(files)} files checked, {len(wrong)} not formatted")
    return 1 if result.returncode != 0 else 0


if __name__ == "__main__":
    sys.exit(main())

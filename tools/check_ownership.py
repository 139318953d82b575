#!/usr/bin/env python3
"""Fails when a file in src/ frees a Win32 handle by hand instead of through its owner.

Handles have one owner each: ScopedHandle (files, kernel objects, find handles, registry keys, GDI
objects, system-allocated buffers), the DC owners of Gdi.h and ComPtr for COM interfaces. Only the
owner headers may call CloseHandle, FindClose, RegCloseKey, DeleteObject, ReleaseDC, DeleteDC,
LocalFree or ->Release(); anywhere else such a call is a handle that a return or an exception can
leak, or that can be freed twice. Comments and string literals are not read.
Usage: check_ownership.py --src DIR --owners win32/ScopedHandle.h win32/Gdi.h win32/ComPtr.h
"""

import argparse
import re
import sys
from pathlib import Path

FREEING_CALL = re.compile(
    r"\b(CloseHandle|FindClose|RegCloseKey|DeleteObject|ReleaseDC|DeleteDC|LocalFree)\s*\(|->\s*Release\s*\(\s*\)")
# Comments, and string and character literals, blanked out (line breaks kept, so numbers stay right).
NOT_CODE = re.compile(r'//[^\n]*|/\*.*?\*/|"(?:\\.|[^"\\\n])*"|\'(?:\\.|[^\'\\\n])*\'', re.DOTALL)


def code_only(text):
    return NOT_CODE.sub(lambda match: re.sub(r"[^\n]", " ", match.group(0)), text)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--src", required=True, type=Path)
    parser.add_argument("--owners", required=True, nargs="+", help="the owner headers, relative to --src")
    args = parser.parse_args()
    src = args.src.resolve()
    owners = {Path(owner) for owner in args.owners}

    problems = []
    missing = [str(owner) for owner in owners if not (src / owner).is_file()]
    problems += [f"{owner}: owner header not found" for owner in missing]
    files = sorted(p for p in src.rglob("*") if p.suffix in (".h", ".cpp"))
    for path in files:
        relative = path.relative_to(src)
        if relative in owners:
            continue
        text = code_only(path.read_text(encoding="utf-8", errors="replace"))
        for number, line in enumerate(text.splitlines(), 1):
            for match in FREEING_CALL.finditer(line):
                call = match.group(1) or "->Release()"
                problems.append(f"{relative}:{number}: {call} outside the owner headers; hold the handle in its owner")

    for problem in problems:
        print(problem)
    print(f"ownership: {len(files)} files checked, {len(problems)} hand-freed handle(s)")
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())

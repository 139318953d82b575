#!/usr/bin/env python3
"""Puts a folder made elsewhere in place, in one step, for scripts/make-dist.sh.

    put_in_place.py NEW DEST

NEW becomes DEST. When DEST does not exist, or is an empty folder, that is one rename. When DEST
holds something (a distribution made before, which the caller has checked), the two are exchanged
in one step (renameat2 with RENAME_EXCHANGE), so that DEST is at every moment either the old folder
or the new one, and the old one is left at NEW for the caller to remove. Both must be on one file
system (the caller makes NEW beside DEST). Where the file system cannot exchange, the old one is
first renamed to NEW + ".old" (DEST is missing for that moment only).
"""
import ctypes
import errno
import os
import sys

AT_FDCWD = -100
RENAME_EXCHANGE = 2


def exchange(a, b):
    libc = ctypes.CDLL(None, use_errno=True)
    if not hasattr(libc, "renameat2"):
        return errno.ENOSYS
    if libc.renameat2(AT_FDCWD, os.fsencode(a), AT_FDCWD, os.fsencode(b), RENAME_EXCHANGE) == 0:
        return 0
    return ctypes.get_errno()


def main():
    if len(sys.argv) != 3:
        print("usage: put_in_place.py NEW DEST", file=sys.stderr)
        return 2
    new, dest = sys.argv[1], sys.argv[2]
    if not os.path.isdir(dest) or not os.listdir(dest):
        os.rename(new, dest)  # replaces an empty folder in the same step
        return 0
    code = exchange(new, dest)
    if code in (errno.ENOSYS, errno.EINVAL, errno.ENOTSUP):
        os.rename(dest, new + ".old")
        os.rename(new, dest)
        os.rename(new + ".old", new)
    elif code:
        raise OSError(code, os.strerror(code), dest)
    return 0


if __name__ == "__main__":
    sys.exit(main())

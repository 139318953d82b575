#!/usr/bin/env python3
"""Reads the .gnu_debuglink section of a PE file: the name of its debug file and that file's CRC-32.

    debuglink.py EXE [DEBUG]

Prints "NAME CRC" (the CRC-32 as eight hexadecimal digits). With DEBUG, checks that EXE names that
file, by its name and its CRC-32 (exit code 1 when it does not): the debug file kept with a release
is then the one a crash address of that installer is read with.
"""
import struct
import sys
import zlib


def read_debuglink(path):
    """(name, crc32) from the .gnu_debuglink section, or None when the file has none."""
    with open(path, "rb") as f:
        data = f.read()
    at = struct.unpack_from("<I", data, 60)[0]
    if data[:2] != b"MZ" or data[at:at + 4] != b"PE\0\0":
        raise ValueError("%s is not a PE file" % path)
    sections, _, symbols_at, symbols, optional_size = struct.unpack_from("<HIIIH", data, at + 6)
    table = at + 24 + optional_size
    strings = symbols_at + 18 * symbols  # long section names ("/N") are kept in the string table
    for i in range(sections):
        raw_name, _, _, raw_size, raw_at = struct.unpack_from("<8sIIII", data, table + 40 * i)
        name = raw_name.rstrip(b"\0")
        if name.startswith(b"/"):
            start = strings + int(name[1:])
            name = data[start:data.index(b"\0", start)]
        if name == b".gnu_debuglink":
            body = data[raw_at:raw_at + raw_size]
            file_name = body[:body.index(b"\0")]
            crc_at = (len(file_name) + 1 + 3) // 4 * 4
            return file_name.decode("utf-8"), struct.unpack_from("<I", body, crc_at)[0]
    return None


def main():
    if len(sys.argv) not in (2, 3):
        print(__doc__.strip().splitlines()[2].strip(), file=sys.stderr)
        return 2
    link = read_debuglink(sys.argv[1])
    if link is None:
        print("%s has no .gnu_debuglink section" % sys.argv[1], file=sys.stderr)
        return 1
    print("%s %08x" % link)
    if len(sys.argv) == 3:
        debug = sys.argv[2]
        with open(debug, "rb") as f:
            crc = zlib.crc32(f.read())
        base = debug.replace("\\", "/").rsplit("/", 1)[-1]
        if (base, crc) != link:
            print("%s names %s with CRC-32 %08x; %s is %s with CRC-32 %08x"
                  % (sys.argv[1], link[0], link[1], debug, base, crc), file=sys.stderr)
            return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())

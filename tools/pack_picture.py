#!/usr/bin/env python3
"""Packs a 24-bit .bmp for the installer's resources: its DIB (the header and the pixels, without
the file header) compressed with zlib, after the DIB's length as 4 bytes, little-endian.
src/win32/window/PackedPicture.cpp reads it back. The same input always gives the same bytes.
Usage: pack_picture.py IN.bmp OUT"""
import struct
import sys
import zlib
from pathlib import Path


def pack(bmp: bytes) -> bytes:
    if bmp[:2] != b"BM" or len(bmp) < 54:
        raise ValueError("not a BMP")
    offset = struct.unpack_from("<I", bmp, 10)[0]
    header_size, width, height, planes, bpp, compression = struct.unpack_from("<IiiHHI", bmp, 14)
    if header_size != 40 or planes != 1 or bpp != 24 or compression != 0:
        raise ValueError(f"{bpp} bits, compression {compression}, header {header_size}: expected plain 24-bit")
    if offset != 14 + header_size:
        raise ValueError("the pixels do not follow the header")
    stride = (width * 3 + 3) & ~3
    dib = bmp[14:offset + stride * abs(height)]
    if width <= 0 or height == 0 or len(dib) != header_size + stride * abs(height):
        raise ValueError("pixels missing")
    return struct.pack("<I", len(dib)) + zlib.compress(dib, 9)


def main(argv):
    if len(argv) != 3:
        sys.exit(__doc__)
    source, target = Path(argv[1]), Path(argv[2])
    try:
        packed = pack(source.read_bytes())
    except ValueError as error:
        sys.exit(f"{source}: {error}")
    target.parent.mkdir(parents=True, exist_ok=True)
    target.write_bytes(packed)


if __name__ == "__main__":
    main(sys.argv)

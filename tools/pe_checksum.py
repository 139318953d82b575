#!/usr/bin/env python3
"""Finishes a PE file for signing: pads it to a multiple of 8 bytes (where an Authenticode
signature must start) and writes its PE checksum. Signing then adds only the signature, and
removing the signature (osslsigncode remove-signature) gives back these very bytes, so a signed
release can be compared with a rebuild of its commit.
Usage: pe_checksum.py FILE"""
import struct
import sys
from pathlib import Path


def checksum(data: bytes, field: int) -> int:
    total = 0
    padded = data + b"\0" * (len(data) % 2)
    for (word,) in struct.iter_unpack("<H", padded):
        total += word
    # The checksum field itself counts as zero.
    total -= struct.unpack_from("<H", data, field)[0] + struct.unpack_from("<H", data, field + 2)[0]
    while total >> 16:
        total = (total & 0xFFFF) + (total >> 16)
    return total + len(data)


def main(argv):
    if len(argv) != 2:
        sys.exit(__doc__)
    path = Path(argv[1])
    data = bytearray(path.read_bytes())
    pe = struct.unpack_from("<I", data, 0x3C)[0]
    if data[:2] != b"MZ" or data[pe:pe + 4] != b"PE\0\0":
        sys.exit(f"{path}: not a PE file")
    data += b"\0" * (-len(data) % 8)
    field = pe + 4 + 20 + 64
    struct.pack_into("<I", data, field, checksum(bytes(data), field))
    path.write_bytes(data)


if __name__ == "__main__":
    main(sys.argv)

#!/usr/bin/env python3
"""Packs a game folder into quillfen.zip, the same bytes for the same files wherever it runs.

    pack_game.py GAME ARCHIVE [--manifest FILE] [--time SECONDS | --clamp SECONDS] [--workers N]
                 [--any-program] [--check]

The folder is checked first (tools/game_folder.py): every fault is printed with its file's name and
the reason, and nothing is written (exit code 1). --check stops there.

What makes the bytes the same: entries in one fixed order (names sorted byte by byte, each folder
before what it holds, every folder an entry of its own so that empty ones are kept); no field that
tells of the machine or the user (no owner, no permissions, no extended times: the made-by system
is Windows NTFS, whose attributes here only mark folders); each entry's time is its file's modification time taken
as UTC, so the time zone does not show: --time SECONDS gives every entry that time instead, --clamp
SECONDS gives it to every entry whose file is later (SOURCE_DATE_EPOCH, as reproducible builds use
it: a copy made without its files' times has every file later, so every entry gets SECONDS). Deflate is zlib's
at level 6, cut into pieces of one MiB that are compressed side by side, each primed with the 32 KiB
before it: the stream is one per entry and the same whatever the number of workers. An entry that
deflate does not shrink is stored. ZIP64 records are written where a size, an offset or the count
needs them (an entry of 4 GiB or more, an archive past 4 GiB).

--manifest writes what the archive holds, as the installer's engine must write it back (one line
per entry, sorted: "D name/" or "F size crc32 name"); scripts/make-dist.sh compares it with the
engine's own reading (the read_back tool). Progress (files and bytes packed, time left) goes to
standard error.
"""
import argparse
import collections
import concurrent.futures
import os
import struct
import sys
import time
import zlib

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import game_folder  # noqa: E402

PIECE = 1 << 20
WINDOW = 32 * 1024
LEVEL = 6
KEEP_FOR_STORING = 16 << 20  # a file up to this size keeps its bytes, in case it must be stored
MARK = 0xFFFFFFFF  # a 32-bit field that says: the value is in the ZIP64 field
ZIP64_LIMIT = MARK  # from this value on a size or an offset goes into a ZIP64 field

FLAG_UTF8 = 0x0800
HOST_NTFS = 10  # a Windows system: the low byte of the attributes is its own, which marks folders
MADE_BY = 63    # APPNOTE 6.3, which knows the UTF-8 flag: unzip honours it only from a writer that does
ATTR_FOLDER = 0x10


def field32(value):
    return MARK if value >= ZIP64_LIMIT else value


def dos_time(seconds):
    t = time.gmtime(max(seconds, 315532800))  # 1980-01-01, the first time the format has
    if t.tm_year > 2107:
        t = time.gmtime(4354819198)
    return ((t.tm_hour << 11) | (t.tm_min << 5) | (t.tm_sec // 2),
            ((t.tm_year - 1980) << 9) | (t.tm_mon << 5) | t.tm_mday)


def compress_piece(path, offset, length, last):
    """Reads one piece and deflates it, primed with the window before it; the last piece ends the
    stream, the others end on a byte boundary (a sync flush) so that the pieces join into one."""
    with open(path, "rb") as f:
        start = max(0, offset - WINDOW)
        data = os.pread(f.fileno(), offset - start + length, start)
    if len(data) != offset - start + length:
        raise OSError("%s changed while it was packed" % path)
    window, piece = data[:offset - start], data[offset - start:]
    z = zlib.compressobj(LEVEL, zlib.DEFLATED, -15, 8, zlib.Z_DEFAULT_STRATEGY, *([window] if window else []))
    out = z.compress(piece) + z.flush(zlib.Z_FINISH if last else zlib.Z_SYNC_FLUSH)
    return piece, out


class Progress:
    def __init__(self, files, total):
        self.files, self.total = files, total
        self.files_done = self.bytes_done = 0
        self.start = self.last = time.monotonic()
        self.tty = sys.stderr.isatty()
        self.every = 1.0 if self.tty else 15.0

    def advance(self, files=0, data=0, final=False):
        self.files_done += files
        self.bytes_done += data
        now = time.monotonic()
        if not final and now - self.last < self.every:
            return
        self.last = now
        elapsed = now - self.start
        left = ""
        if self.bytes_done and not final:
            seconds = elapsed * (self.total - self.bytes_done) / self.bytes_done
            left = ", about %d:%02d left" % (seconds // 60, seconds % 60)
        line = "pack: %d of %d files, %.1f of %.1f MB%s" % (
            self.files_done, self.files, self.bytes_done / 1e6, self.total / 1e6,
            left if not final else " in %.1f s" % elapsed)
        sys.stderr.write(("\r" + line + "\033[K" if self.tty else line + "\n") + ("\n" if final and self.tty else ""))
        sys.stderr.flush()


class Writer:
    def __init__(self, out, stamp, clamp):
        self.out = out
        self.stamp = stamp  # the one time for every entry, or None
        self.clamp = clamp  # the latest time an entry may have, or None
        self.directory = []

    def when(self, mtime):
        if self.stamp is not None:
            return self.stamp
        return mtime if self.clamp is None else min(mtime, self.clamp)

    def local_header(self, name, method, crc, compressed, size, when, zip64):
        time_, date = dos_time(self.when(when))
        flags = FLAG_UTF8 if not name.isascii() else 0
        raw = name.encode("utf-8")
        extra = struct.pack("<HHQQ", 1, 16, size, compressed) if zip64 else b""
        return struct.pack("<IHHHHHIIIHH", 0x04034B50, 45 if zip64 else 20, flags, method, time_, date, crc,
                           MARK if zip64 else compressed, MARK if zip64 else size,
                           len(raw), len(extra)) + raw + extra

    def add(self, name, folder, method, crc, compressed, size, when, offset):
        self.directory.append((name, folder, method, crc, compressed, size, when, offset))

    def finish(self):
        start = self.out.tell()
        for name, folder, method, crc, compressed, size, when, offset in self.directory:
            time_, date = dos_time(self.when(when))
            flags = FLAG_UTF8 if not name.isascii() else 0
            raw = name.encode("utf-8")
            wide = [v for v in (size, compressed, offset) if v >= ZIP64_LIMIT]
            extra = struct.pack("<HH", 1, 8 * len(wide)) + b"".join(struct.pack("<Q", v) for v in wide) if wide else b""
            version = 45 if wide else 20
            self.out.write(struct.pack(
                "<IBBHHHHHIIIHHHHHII", 0x02014B50, MADE_BY, HOST_NTFS, version, flags, method, time_, date, crc,
                field32(compressed), field32(size), len(raw), len(extra), 0, 0, 0,
                ATTR_FOLDER if folder else 0, field32(offset)) + raw + extra)
        end = self.out.tell()
        count, size = len(self.directory), end - start
        if count >= 0xFFFF or size >= ZIP64_LIMIT or start >= ZIP64_LIMIT:
            self.out.write(struct.pack("<IQHHIIQQQQ", 0x06064B50, 44, 45, 45, 0, 0, count, count, size, start))
            self.out.write(struct.pack("<IIQI", 0x07064B50, 0, end, 1))
        self.out.write(struct.pack("<IHHHHIIH", 0x06054B50, 0, 0, min(count, 0xFFFF), min(count, 0xFFFF),
                                   field32(size), field32(start), 0))


def pack(walk, archive, stamp, clamp, workers, manifest):
    progress = Progress(walk.files, walk.bytes)
    lines = []
    # Every piece of every file, in archive order; at most a few per worker are in flight.
    pieces = []
    for item in walk.items:
        if not item.folder:
            pieces += [(item, at, min(PIECE, item.size - at), at + PIECE >= item.size)
                       for at in range(0, item.size, PIECE)]
    pool = concurrent.futures.ThreadPoolExecutor(max_workers=workers)
    queue = collections.deque()
    feed = iter(pieces)

    def top_up():
        while len(queue) < 4 * workers:
            job = next(feed, None)
            if job is None:
                return
            queue.append(pool.submit(compress_piece, job[0].path, job[1], job[2], job[3]))

    with open(archive, "wb") as out:
        writer = Writer(out, stamp, clamp)
        top_up()
        for item in walk.items:
            offset = out.tell()
            if item.folder:
                name = item.name + "/"
                out.write(writer.local_header(name, 0, 0, 0, 0, item.mtime, False))
                writer.add(name, True, 0, 0, 0, 0, item.mtime, offset)
                lines.append("D %s" % name)
                continue
            zip64 = item.size >= ZIP64_LIMIT
            if item.size <= KEEP_FOR_STORING:
                # Whole in memory: the header is written once, with what it must say.
                crc, raw, deflated = 0, [], []
                for _ in range(0, item.size, PIECE):
                    piece, packed = queue.popleft().result()
                    top_up()
                    crc = zlib.crc32(piece, crc)
                    raw.append(piece)
                    deflated.append(packed)
                    progress.advance(data=len(piece))
                compressed = sum(map(len, deflated))
                method, data = (8, deflated) if compressed < item.size else (0, raw)
                compressed = sum(map(len, data))
                out.write(writer.local_header(item.name, method, crc, compressed, item.size, item.mtime, zip64))
                out.writelines(data)
            else:
                method, crc, compressed = write_streamed(writer, out, item, queue, top_up, progress, zip64)
            writer.add(item.name, False, method, crc, compressed, item.size, item.mtime, offset)
            lines.append("F %d %08x %s" % (item.size, crc, item.name))
            progress.advance(files=1)
        writer.finish()
    pool.shutdown()
    progress.advance(final=True)
    if manifest:
        with open(manifest, "w", encoding="utf-8") as f:
            f.write("".join(line + "\n" for line in sorted(lines, key=lambda l: l[2:].encode() if l[0] == "D"
                                                            else l.split(" ", 3)[3].encode())))


def write_streamed(writer, out, item, queue, top_up, progress, zip64):
    """A file too big to hold: its pieces written as they come, its header put right after; stored
    instead, read again, when deflate did not shrink it. The method, the CRC-32 and the size written."""
    offset = out.tell()
    header = writer.local_header(item.name, 8, 0, 0, item.size, item.mtime, zip64)
    out.write(header)
    crc, compressed = 0, 0
    for _ in range(0, item.size, PIECE):
        piece, deflated = queue.popleft().result()
        top_up()
        crc = zlib.crc32(piece, crc)
        out.write(deflated)
        compressed += len(deflated)
        progress.advance(data=len(piece))
    method = 8
    if compressed >= item.size:
        method, compressed = 0, item.size
        out.seek(offset + len(header))
        out.truncate()
        if copy_stored(item, out) != crc:
            raise OSError("%s changed while it was packed" % item.name)
    end = out.tell()
    out.seek(offset)
    out.write(writer.local_header(item.name, method, crc, compressed, item.size, item.mtime, zip64))
    out.seek(end)
    return method, crc, compressed


def copy_stored(item, out):
    """Stores a file too big to keep in memory, read again; its CRC-32."""
    crc, length = 0, 0
    with open(item.path, "rb") as f:
        while data := f.read(PIECE):
            crc = zlib.crc32(data, crc)
            length += len(data)
            out.write(data)
    if length != item.size:
        raise OSError("%s changed while it was packed" % item.name)
    return crc


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("game")
    parser.add_argument("archive", nargs="?")
    parser.add_argument("--manifest")
    times = parser.add_mutually_exclusive_group()
    times.add_argument("--time", type=int, help="the time of every entry, in seconds since 1970")
    times.add_argument("--clamp", type=int, help="the latest time of an entry, in seconds since 1970")
    parser.add_argument("--any-program", action="store_true",
                        help="quillfen.exe may be a Windows program of any processor (the build's own stand-in)")
    parser.add_argument("--workers", type=int, default=os.cpu_count() or 1)
    parser.add_argument("--check", action="store_true", help="check the folder only")
    args = parser.parse_args()
    walk = game_folder.walk(args.game, pe32_program=not args.any_program)
    for name, reason in walk.faults:
        print("%s: %s" % (name, reason), file=sys.stderr)
    if walk.faults:
        print("pack: %d fault%s in %s; nothing was packed" % (len(walk.faults), "s" * (len(walk.faults) != 1),
                                                             args.game), file=sys.stderr)
        return 1
    if args.check:
        return 0
    if not args.archive:
        parser.error("the archive to write is missing")
    part = args.archive + ".part"
    try:
        pack(walk, part, args.time, args.clamp, max(1, args.workers), args.manifest)
    except OSError as error:
        os.unlink(part) if os.path.exists(part) else None
        print("pack: %s: %s" % (getattr(error, "filename", None) or args.game, error.strerror or error), file=sys.stderr)
        return 1
    os.replace(part, args.archive)
    return 0


if __name__ == "__main__":
    sys.exit(main())

#!/usr/bin/env python3
"""Writes a seeded stand-in for a game's files: about SIZE_MB in about 10 files per MB, 100 bytes to
20 MB each, 40% of the bytes incompressible, 40% moderately compressible (word text), 20% very
compressible (repetitive records). The same seed gives the same tree.

    make_game.py DIR SIZE_MB [SEED]
"""
import os
import random
import sys

MIN_SIZE, MAX_SIZE = 100, 20 * 1024 * 1024


def sizes(rng, total, count):
    # Mostly small files, a few big ones, as a game has: log-uniform with a heavy tail.
    raw = [int(10 ** rng.uniform(2, 5.3)) if rng.random() < 0.97 else int(10 ** rng.uniform(5.5, 7.3))
           for _ in range(count)]
    for _ in range(8):  # scale toward the total, keeping the bounds
        scale = total / sum(raw)
        raw = [min(MAX_SIZE, max(MIN_SIZE, int(s * scale))) for s in raw]
    if total >= 100 * 1024 * 1024:
        raw[0] = MAX_SIZE  # the biggest file a game of this size has
    return raw


def pools(rng):
    syllables = ["qu", "ill", "fen", "tar", "nw", "ick", "ma", "pa", "jue", "go", "ar", "chi", "vo", "ci",
                 "é", "na", "ga", "ñ", "lo", "des", "cen", "so", "tri", "ple", "za"]
    words = ["".join(rng.choice(syllables) for _ in range(rng.randint(1, 4))) for _ in range(3000)]
    text = []
    length = 0
    while length < 8 * 1024 * 1024:
        line = " ".join(rng.choices(words, k=rng.randint(4, 14))) + ".\n"
        text.append(line)
        length += len(line)
    moderate = "".join(text).encode("utf-8")
    records = []
    length = 0
    i = 0
    while length < 8 * 1024 * 1024:
        line = "%08d nivel=%d estado=OK x=%d y=%d\n" % (i, i % 7, (i * 3) % 640, (i * 5) % 480)
        records.append(line)
        length += len(line)
        i += 1
    return moderate, "".join(records).encode("ascii")


def content(rng, kind, size, moderate, very):
    if kind == 0:
        return rng.randbytes(size)
    pool = moderate if kind == 1 else very
    parts = []
    left = size
    while left > 0:  # slices from random places, so no two files are alike
        n = min(left, rng.randint(64 * 1024, 1024 * 1024))
        at = rng.randrange(0, len(pool) - n) if len(pool) > n else 0
        parts.append(pool[at:at + n])
        left -= n
    return b"".join(parts)[:size]


def main():
    out, size_mb = sys.argv[1], float(sys.argv[2])
    seed = int(sys.argv[3]) if len(sys.argv) > 3 else 1
    rng = random.Random(seed)
    total = int(size_mb * 1024 * 1024)
    count = max(10, int(size_mb * 10))
    file_sizes = sizes(rng, total, count)
    order = list(range(count))
    rng.shuffle(order)
    kinds = [0] * count
    done = 0
    for index in order:  # the first 40% of the bytes, then the next 40%, then the rest
        kinds[index] = 0 if done < 0.4 * total else 1 if done < 0.8 * total else 2
        done += file_sizes[index]
    moderate, very = pools(rng)
    folders = ["datos", "datos/niveles", "datos/sonidos", "datos/música", "gráficos", "gráficos/sprites",
               "gráficos/fondos", "textos", "textos/diálogos", "ayuda", "guardado"]
    for i, size in enumerate(file_sizes):
        folder = os.path.join(out, rng.choice(folders), "p%02d" % rng.randrange(12))
        os.makedirs(folder, exist_ok=True)
        with open(os.path.join(folder, "f%05d.%s" % (i, ["bin", "txt", "dat"][kinds[i]])), "wb") as f:
            f.write(content(rng, kinds[i], size, moderate, very))
    os.makedirs(os.path.join(out, "guardado", "vacío"), exist_ok=True)
    # The game's program: the installer takes an archive without it for no game at all.
    with open(os.path.join(out, "quillfen.exe"), "wb") as f:
        f.write(b"MZ" + bytes(510))


if __name__ == "__main__":
    main()

"""The packer of scripts/make-dist.sh (tools/pack_game.py): the game folder's checks as a table of
small folders, the same bytes from the same files wherever they lie, and ZIP64 for an entry over
4 GiB, read back by the installer's own archive component (tools/read_back, named by QF_READ_BACK).

    python3 -m unittest discover -s tests/tools
"""
import os
import subprocess
import sys
import tempfile
import unittest
import zipfile
from pathlib import Path

ROOT = Path(__file__).resolve().parents[2]
PACK = ROOT / "tools" / "pack_game.py"
MAKE_DIST = ROOT / "scripts" / "make-dist.sh"
READ_BACK = os.environ.get("QF_READ_BACK")


def make_tree(root: Path, files: dict):
    """files: relative name -> content (bytes), or None for an empty folder."""
    for name, content in files.items():
        path = root / os.fsdecode(name) if isinstance(name, bytes) else root / name
        if content is None:
            path.mkdir(parents=True, exist_ok=True)
        else:
            path.parent.mkdir(parents=True, exist_ok=True)
            path.write_bytes(content)


def pack(game, archive=None, *options, env=None):
    args = [sys.executable, str(PACK), str(game)] + ([str(archive)] if archive else ["--check"]) + list(options)
    return subprocess.run(args, capture_output=True, text=True, env=env)


# The smallest file that reads as a 32-bit Windows program: the MZ stub's pointer, the PE signature,
# the i386 machine and the PE32 optional header's magic.
PE32 = (b"MZ" + bytes(58) + (64).to_bytes(4, "little") + b"PE\0\0" + (0x14C).to_bytes(2, "little") + bytes(18)
        + (0x10B).to_bytes(2, "little") + bytes(30))
CLEAN = {"quillfen.exe": PE32, "datos/mapa.txt": b"pluma " * 1000, "datos/partidas": None, "léame.txt": b"hola"}
LONG = "x" * 200


class GameFolderChecks(unittest.TestCase):
    def test_each_fault_is_told_with_its_name_and_nothing_is_written(self):
        def link(root):
            os.symlink("datos/mapa.txt", root / "atajo.txt")

        def fifo(root):
            os.mkfifo(root / "datos" / "tubo")

        # name, what the folder gets besides the clean game (or what it loses), what is told.
        cases = [
            ("a device name", {"datos/NUL": b""}, [("datos/NUL", "is NUL to Windows")]),
            ("a device name with an extension", {"aux.txt": b"", "datos/Com1.log": b"", "lpt\u00b9.dat": b""},
             [("aux.txt", "is AUX to Windows"), ("datos/Com1.log", "is COM1 to Windows"),
              ("lpt\u00b9.dat", "is LPT\u00b9 to Windows")]),
            ("a device name with blanks before its extension", {"con .txt": b""}, [("con .txt", "is CON to Windows")]),
            ("a trailing dot", {"datos/mapa.": b""}, [("datos/mapa.", "ends in a dot")]),
            ("a trailing space", {"notas ": None}, [("notas ", "ends in a space")]),
            ("characters Windows refuses", {"a:b.txt": b"", "que?.txt": b"", "x*y<z>.txt": b"", 'c"d|e': b"",
                                            "barra\\inversa.txt": b""},
             [("a:b.txt", "holds ':'"), ("que?.txt", "holds '?'"), ("x*y<z>.txt", "holds '*' '<' '>'"),
              ('c"d|e', "holds '\"' '|'"), ("barra\\inversa.txt", "holds '\\'")]),
            ("a control character", {"tab\there.txt": b""}, [("tab\there.txt", "control character (U+0009)")]),
            ("names that differ only in case", {"Datos/otro.txt": b"", "LÉAME.TXT": b""},
             [("datos", "is the same name as Datos"), ("léame.txt", "is the same name as LÉAME.TXT")]),
            ("a file path too long once unpacked", {"datos/" + LONG + ".txt": b""},
             [("datos/" + LONG + ".txt", "is 265 characters long once unpacked")]),
            ("a folder path too long once unpacked", {"d" * 193: None},
             [("d" * 193, "is 248 characters long once unpacked")]),
            ("quillfen.exe missing", {"quillfen.exe": "remove"}, [("quillfen.exe", "is missing")]),
            ("quillfen.exe a folder", {"quillfen.exe": "remove", "quillfen.exe/x": b""},
             [("quillfen.exe", "is missing")]),
            ("quillfen.exe a text file", {"quillfen.exe": b"echo hola\n"},
             [("quillfen.exe", "is not a Windows program")]),
            ("quillfen.exe a 64-bit program", {"quillfen.exe": PE32[:68] + (0x8664).to_bytes(2, "little")
                                               + bytes(18) + (0x20B).to_bytes(2, "little") + bytes(30)},
             [("quillfen.exe", "machine 0x8664, PE32+")]),
            ("the installer's own name at the top", {"Quillfen-Setup.EXE": b"MZ"},
             [("Quillfen-Setup.EXE", "the installer's own copy")]),
            ("a link", {"atajo.txt": link}, [("atajo.txt", "is a link (to datos/mapa.txt)")]),
            ("a named pipe", {"datos/tubo": fifo}, [("datos/tubo", "not a plain file or folder")]),
            ("a name that is not UTF-8", {b"raro\xff.txt": b""}, [("raro\\xff.txt", "not UTF-8")]),
        ]
        for name, changes, told in cases:
            with self.subTest(name), tempfile.TemporaryDirectory() as scratch:
                game = Path(scratch) / "juego"
                make_tree(game, CLEAN)
                for path, change in changes.items():
                    if change == "remove":
                        (game / path).unlink()
                    elif callable(change):
                        change(game)
                    else:
                        make_tree(game, {path: change})
                archive = Path(scratch) / "quillfen.zip"
                result = pack(game, archive)
                self.assertEqual(result.returncode, 1, result.stderr)
                lines = result.stderr.splitlines()
                for path, reason in told:
                    self.assertTrue(any(line.startswith(path + ": ") and reason in line for line in lines),
                                    "%r not told for %s:\n%s" % (reason, path, result.stderr))
                self.assertEqual(len(lines), len(told) + 1, result.stderr)  # one line each, and the count
                self.assertFalse(archive.exists())
                self.assertFalse(Path(str(archive) + ".part").exists())

    def test_a_clean_folder_passes_and_keeps_its_empty_folders(self):
        with tempfile.TemporaryDirectory() as scratch:
            game = Path(scratch) / "juego"
            make_tree(game, CLEAN)
            self.assertEqual(pack(game).returncode, 0)
            archive = Path(scratch) / "quillfen.zip"
            manifest = Path(scratch) / "packed.txt"
            result = pack(game, archive, "--manifest", str(manifest))
            self.assertEqual(result.returncode, 0, result.stderr)
            names = zipfile.ZipFile(archive).namelist()
            self.assertEqual(names, ["datos/", "datos/mapa.txt", "datos/partidas/", "léame.txt", "quillfen.exe"])
            self.assertIn("D datos/partidas/\n", manifest.read_text(encoding="utf-8"))

    def test_make_dist_checks_the_game_before_it_writes_anything(self):
        with tempfile.TemporaryDirectory() as scratch:
            game = Path(scratch) / "juego"
            make_tree(game, {"datos/NUL": b"", "Quillfen.exe": PE32})
            out = Path(scratch) / "dist"
            result = subprocess.run(["bash", str(MAKE_DIST), "--game", str(game), "--out", str(out),
                                     "--build", str(Path(scratch) / "no-build")], capture_output=True, text=True)
            self.assertNotEqual(result.returncode, 0)
            self.assertIn("datos/NUL: is NUL to Windows", result.stderr)
            self.assertIn("cannot ship", result.stderr)
            self.assertFalse(out.exists())


class SameBytes(unittest.TestCase):
    def test_the_same_files_give_the_same_archive_wherever_they_lie(self):
        with tempfile.TemporaryDirectory() as scratch:
            scratch = Path(scratch)
            files = dict(CLEAN, **{"gráficos/fondo.bin": os.urandom(3 << 20), "vacío.txt": b""})
            archives = []
            for place, zone, workers in (("uno", "UTC", "1"), ("otro/lugar/más/largo", "America/Bogota", "5")):
                game = scratch / place / "juego"
                make_tree(game, files)
                for path in sorted(game.rglob("*")) + [game]:
                    os.utime(path, (1700000000, 1700000000), follow_symlinks=False)
                os.chmod(game / "quillfen.exe", 0o700 if workers == "1" else 0o644)  # a maker's umask
                archive = scratch / place / "quillfen.zip"
                env = dict(os.environ, TZ=zone)
                self.assertEqual(pack(game, archive, "--workers", workers, env=env).returncode, 0)
                archives.append(archive.read_bytes())
            self.assertEqual(archives[0], archives[1])
            # The time given for every entry (the demo's commit time) replaces the files' own.
            os.utime(scratch / "uno" / "juego" / "quillfen.exe", (1800000000, 1800000000))
            stamped = [scratch / "uno" / "a.zip", scratch / "uno" / "b.zip"]
            for archive in stamped:
                self.assertEqual(pack(scratch / "uno" / "juego", archive, "--time", "1797512725").returncode, 0)
                os.utime(scratch / "uno" / "juego" / "léame.txt", (1600000000, 1600000000))
            self.assertEqual(stamped[0].read_bytes(), stamped[1].read_bytes())
            with zipfile.ZipFile(stamped[0]) as z:
                self.assertEqual({i.date_time for i in z.infolist()}, {(2026, 12, 17, 13, 5, 24)})
                self.assertEqual({i.extra for i in z.infolist()}, {b""})  # no owner, no extended times
                z.testzip()
            # A clamp (SOURCE_DATE_EPOCH) is the latest time: later files get it, earlier ones keep theirs.
            clamped = scratch / "uno" / "clamped.zip"
            self.assertEqual(pack(scratch / "uno" / "juego", clamped, "--clamp", "1797512725").returncode, 0)
            with zipfile.ZipFile(clamped) as z:
                times = {i.filename: i.date_time for i in z.infolist()}
            self.assertEqual(times["quillfen.exe"], (2026, 12, 17, 13, 5, 24))  # 1800000000 is later
            self.assertEqual(times["léame.txt"], (2020, 9, 13, 12, 26, 40))  # 1600000000 is earlier


@unittest.skipUnless(READ_BACK, "QF_READ_BACK names no read_back tool")
class Zip64(unittest.TestCase):
    def test_an_entry_over_4_gib_is_packed_and_read_back_by_the_engine(self):
        with tempfile.TemporaryDirectory() as scratch:
            scratch = Path(scratch)
            game = scratch / "juego"
            make_tree(game, {"quillfen.exe": PE32, "datos/antes.txt": b"antes\n"})
            big = game / "datos" / "enorme.bin"
            size = (4 << 30) + 3 * (1 << 20) + 17  # a hole, whose end holds some bytes
            with open(big, "wb") as f:
                f.truncate(size)
                f.seek(size - 9)
                f.write(b"el final\n")
            make_tree(game, {"datos/z-despues.txt": b"despues\n"})
            archive = scratch / "quillfen.zip"
            manifest = scratch / "packed.txt"
            result = pack(game, archive, "--manifest", str(manifest))
            self.assertEqual(result.returncode, 0, result.stderr)
            self.assertLess(archive.stat().st_size, 16 << 20)
            read = subprocess.run([READ_BACK, str(archive), str(scratch / "read-back")], capture_output=True,
                                  text=True)
            self.assertEqual(read.returncode, 0, read.stderr)
            self.assertEqual(read.stdout, manifest.read_text(encoding="utf-8"))
            self.assertIn("F %d " % size, read.stdout)
            with zipfile.ZipFile(archive) as z:  # another reader agrees on what it holds
                self.assertEqual(z.getinfo("datos/enorme.bin").file_size, size)
                self.assertEqual(z.read("datos/z-despues.txt"), b"despues\n")

    def test_an_archive_past_4_gib_has_its_offsets_and_directory_in_zip64_fields(self):
        # The records an archive of more than 4 GiB gets, with the limit brought down to 200 bytes
        # so that a small game needs them: the entries' offsets, a size, the directory's place.
        with tempfile.TemporaryDirectory() as scratch:
            scratch = Path(scratch)
            game = scratch / "juego"
            make_tree(game, dict(CLEAN, **{"datos/ruido.bin": os.urandom(5000), "vacía": None}))
            archive = scratch / "quillfen.zip"
            manifest = scratch / "packed.txt"
            low_limit = ("import sys; sys.path.insert(0, sys.argv[1]); import pack_game; pack_game.ZIP64_LIMIT = 200; "
                         "sys.argv = sys.argv[1:]; sys.exit(pack_game.main())")
            result = subprocess.run([sys.executable, "-c", low_limit, str(PACK.parent), str(game), str(archive),
                                     "--manifest", str(manifest)], capture_output=True, text=True)
            self.assertEqual(result.returncode, 0, result.stderr)
            data = archive.read_bytes()
            self.assertIn(b"PK\x06\x06", data[-120:])  # the ZIP64 end record and its locator
            self.assertIn(b"PK\x06\x07", data[-50:])
            read = subprocess.run([READ_BACK, str(archive), str(scratch / "read-back")], capture_output=True,
                                  text=True)
            self.assertEqual(read.returncode, 0, read.stderr)
            self.assertEqual(read.stdout, manifest.read_text(encoding="utf-8"))
            with zipfile.ZipFile(archive) as z:
                self.assertIsNone(z.testzip())
                self.assertGreater(z.getinfo("quillfen.exe").header_offset, 200)
            for other in (["unzip", "-tq", str(archive)], ["bsdtar", "-tf", str(archive)]):
                if subprocess.run(["sh", "-c", "command -v " + other[0]], capture_output=True).returncode == 0:
                    checked = subprocess.run(other, capture_output=True, text=True)
                    self.assertEqual(checked.returncode, 0, other[0] + ": " + checked.stdout + checked.stderr)


if __name__ == "__main__":
    unittest.main()

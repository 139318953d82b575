"""The maker's release (scripts/make-dist.sh, check-release.sh, sign-check.sh): what the maker has is
never lost (an --out it did not make, or that holds the game or the archive, is refused with every
file left as it was; a run killed half-way leaves --out as it was), usage faults are told with exit
code 2, a game copied without its times gives the same archive under SOURCE_DATE_EPOCH, and the
debug file kept beside the distribution is the one its installer names.

The tests that make whole distributions need the i686 build (build/win32, or QF_WIN32_BUILD);
scripts/test.sh builds it before this layer.

    python3 -m unittest discover -s tests/release
"""
import os
import shutil
import signal
import subprocess
import sys
import tempfile
import time
import unittest
import zipfile
import zlib
from pathlib import Path

ROOT = Path(__file__).resolve().parents[2]
MAKE_DIST = ROOT / "scripts" / "make-dist.sh"
WIN32 = Path(os.environ.get("QF_WIN32_BUILD", ROOT / "build" / "win32"))
HAVE_WIN32 = (WIN32 / "quillfen-setup.exe").is_file() and (WIN32 / "CMakeCache.txt").is_file()
sys.path.insert(0, str(ROOT / "tools"))
sys.path.insert(0, str(ROOT / "tests" / "tools"))
import debuglink  # noqa: E402
from test_pack_game import PE32, make_tree  # noqa: E402

GAME = {"quillfen.exe": PE32, "datos/mapa.txt": b"pluma " * 500, "datos/partidas": None, "léame.txt": b"hola"}
EPOCH = 1797512725  # 2026-12-17 13:05:25 UTC


def snapshot(root: Path) -> dict:
    """Every path under root (root itself included) with its bytes, or None for a folder."""
    if not root.exists():
        return {}
    found = {".": None}
    for path in sorted(root.rglob("*")):
        found[str(path.relative_to(root))] = None if path.is_dir() else path.read_bytes()
    return found


def make_dist(*args, env=None):
    env = dict({k: v for k, v in os.environ.items() if k != "SOURCE_DATE_EPOCH"}, QF_JOBS="2", **(env or {}))
    return subprocess.run(["bash", str(MAKE_DIST)] + [str(a) for a in args], capture_output=True, text=True,
                          env=env)


class CommandFaults(unittest.TestCase):
    def test_usage_faults_exit_2_with_a_clear_message_and_help_exits_0(self):
        with tempfile.TemporaryDirectory() as scratch:
            scratch = Path(scratch)
            make_tree(scratch / "juego", GAME)
            (scratch / "nota.txt").write_text("no es un zip")
            # arguments, exit code, what the error output says
            cases = [
                (["--game"], 2, "--game needs a value"),
                (["--out", ""], 2, "--out needs a value"),
                (["--archive"], 2, "--archive needs a value"),
                (["--sin-esto"], 2, "unknown option --sin-esto"),
                (["a", "b", "c"], 2, "too many arguments"),
                (["--game", scratch / "juego", "--archive", scratch / "nota.txt"], 2, "do not go together"),
                (["--game", scratch / "no-está"], 2, "no-está does not exist"),
                (["--game", scratch / "nota.txt"], 2, "nota.txt is not a folder"),
                (["--archive", scratch / "no.zip"], 2, "no.zip does not exist"),
                (["--archive", scratch / "juego"], 2, "juego is not a file"),
                (["--game", scratch / "juego", "--build", scratch / "sin-build"], 2, "sin-build does not exist"),
            ]
            for args, code, told in cases:
                with self.subTest(args=args):
                    result = make_dist(*args, "--out", scratch / "dist") if "--out" not in args else make_dist(*args)
                    self.assertEqual(result.returncode, code, result.stderr)
                    self.assertIn(told, result.stderr)
                    self.assertFalse((scratch / "dist").exists())
            helped = make_dist("--help")
            self.assertEqual(helped.returncode, 0, helped.stderr)
            self.assertIn("scripts/make-dist.sh --archive ZIP", helped.stdout)
            self.assertIn("SOURCE_DATE_EPOCH", helped.stdout)

    def test_a_quillfen_exe_that_is_not_a_32_bit_windows_program_is_told(self):
        with tempfile.TemporaryDirectory() as scratch:
            scratch = Path(scratch)
            make_tree(scratch / "juego", dict(GAME, **{"quillfen.exe": b"#!/bin/sh\necho hola\n"}))
            build = scratch / "build"
            build.mkdir()
            result = make_dist("--game", scratch / "juego", "--out", scratch / "dist", "--build", build)
            self.assertEqual(result.returncode, 1, result.stderr)
            self.assertIn("quillfen.exe: is not a Windows program", result.stderr)
            self.assertFalse((scratch / "dist").exists())


class OutIsNeverLost(unittest.TestCase):
    """Each --out it must not write is refused before anything is written: the whole scratch folder
    (the game, the downloads, the maker's notes) is byte for byte as it was."""

    def test_an_out_it_did_not_make_or_that_holds_the_game_or_the_archive_is_refused(self):
        def notes(s):  # an existing folder of the maker's
            make_tree(s / "lanzamiento", {"notas.txt": b"v1.0: el mapa nuevo", "capturas/uno.png": b"\x89PNG"})
            return ["--game", s / "juego", "--out", s / "lanzamiento"], "lanzamiento holds files this script did not make"

        def ancestor(s):  # the folder holding the game
            return ["--game", s / "juego", "--out", s], "would hold the game folder"

        def itself(s):
            return ["--game", s / "juego", "--out", s / "juego"], "would hold the game folder"

        def inside(s):
            return ["--game", s / "juego", "--out", s / "juego" / "dist"], "lies inside the game folder"

        def downloads(s):  # the maker's page's own check, pointed at the downloads folder
            make_tree(s / "Descargas", {"quillfen (1).zip": b"PK\x05\x06" + bytes(18), "quillfen-setup.exe": PE32,
                                        "factura.pdf": b"%PDF-1.4"})
            return (["--archive", s / "Descargas" / "quillfen (1).zip", "--out", s / "Descargas"],
                    "holds %s" % (s / "Descargas" / "quillfen (1).zip"))

        def download_like(s):  # the two files of a release, but not made here
            make_tree(s / "otra", {"quillfen.zip": b"PK\x05\x06" + bytes(18), "quillfen-setup.exe": PE32})
            return ["--game", s / "juego", "--out", s / "otra"], "otra holds files this script did not make"

        def kept_beside(s):  # what would take the kept files holds the maker's own
            make_tree(s / "dist.not-shipped", {"quillfen-setup.debug": b"", "mis-claves.txt": b"secreto"})
            return ["--game", s / "juego", "--out", s / "dist"], "dist.not-shipped holds files this script did not"

        def a_file(s):
            make_tree(s, {"dist": b"un archivo"})
            return ["--game", s / "juego", "--out", s / "dist"], "is there and is not a folder"

        for case in (notes, ancestor, itself, inside, downloads, download_like, kept_beside, a_file):
            with self.subTest(case.__name__), tempfile.TemporaryDirectory() as scratch:
                scratch = Path(scratch) / "trabajo"
                make_tree(scratch / "juego", GAME)
                (scratch / "build").mkdir()
                args, told = case(scratch)
                before = snapshot(scratch)
                result = make_dist(*args, "--build", scratch / "build")
                self.assertEqual(result.returncode, 2, result.stderr)
                self.assertIn(told, result.stderr)
                self.assertEqual(snapshot(scratch), before, "files changed, though it was refused")


READER = """#!/bin/sh
# A reader that starts and then waits, to be stopped half-way.
touch "$QF_TEST_STARTED"
exec sleep 60
"""


class Stopped(unittest.TestCase):
    def stop_during_the_read_back(self, scratch, out, stop, build):
        reader = scratch / "reader.sh"
        reader.write_text(READER)
        reader.chmod(0o755)
        started = scratch / "started"
        env = dict(os.environ, QF_JOBS="2", QF_READ_BACK=str(reader), QF_TEST_STARTED=str(started))
        run = subprocess.Popen(["bash", str(MAKE_DIST), "--game", str(scratch / "juego"), "--out", str(out),
                                "--build", str(build)], env=env, start_new_session=True,
                               stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
        deadline = time.monotonic() + 60
        while not started.exists() and run.poll() is None and time.monotonic() < deadline:
            time.sleep(0.05)
        if not started.exists():
            os.killpg(run.pid, signal.SIGKILL)
            self.fail("the read-back never started: %s" % run.communicate()[1].decode())
        os.killpg(run.pid, stop)
        run.communicate(timeout=30)

    def test_a_run_stopped_during_the_read_back_leaves_out_as_it_was(self):
        # What --out was (absent, an empty folder, a distribution made before), and how the run is stopped.
        kinds = ["absent", "empty"] + (["made before"] if HAVE_WIN32 else [])
        for kind in kinds:
            for stop in (signal.SIGKILL, signal.SIGTERM):
                with self.subTest(out=kind, stop=stop.name), tempfile.TemporaryDirectory() as scratch:
                    scratch = Path(scratch)
                    make_tree(scratch / "juego", GAME)
                    out = scratch / "dist"
                    build = WIN32
                    if kind == "empty":
                        out.mkdir()
                    if kind == "made before":
                        made = make_dist("--game", scratch / "juego", "--out", out, "--build", WIN32)
                        self.assertEqual(made.returncode, 0, made.stderr)
                    else:
                        build = scratch / "build"  # never reached: the run is stopped before binding
                        make_tree(build, {"quillfen-setup.exe": PE32})
                    (scratch / "juego" / "datos" / "nuevo.txt").write_text("otra versión")
                    before = (snapshot(out), snapshot(Path(str(out) + ".not-shipped")))
                    self.stop_during_the_read_back(scratch, out, stop, build)
                    self.assertEqual((snapshot(out), snapshot(Path(str(out) + ".not-shipped"))), before)
                    # Stopped with a signal it can handle, it removes its work folder too; killed
                    # outright, it cannot (the next run does).
                    left = [p.name for p in scratch.iterdir() if ".make-dist-" in p.name]
                    self.assertEqual(len(left), 1 if stop == signal.SIGKILL else 0, left)


@unittest.skipUnless(HAVE_WIN32, "no i686 build in %s (scripts/build.sh win32)" % WIN32)
class WholeDistributions(unittest.TestCase):
    def test_copies_without_times_give_one_archive_and_the_kept_debug_file_is_the_one_shipped(self):
        with tempfile.TemporaryDirectory() as scratch:
            scratch = Path(scratch)
            make_tree(scratch / "juego", GAME)
            runs = []
            for i, later in enumerate((100, 86400 + 7)):  # copied a day apart, each file at its copy's time
                copy = scratch / ("copia%d" % i)
                shutil.copytree(scratch / "juego", copy, copy_function=shutil.copyfile)
                for path in [copy] + list(copy.rglob("*")):
                    os.utime(path, (EPOCH + later, EPOCH + later))
                out = scratch / ("dist%d" % i)
                result = make_dist("--game", copy, "--out", out, "--build", WIN32,
                                   env={"SOURCE_DATE_EPOCH": str(EPOCH)})
                self.assertEqual(result.returncode, 0, result.stderr)
                runs.append((out, result.stderr))
            (one, told), (two, _) = runs
            self.assertEqual((one / "quillfen.zip").read_bytes(), (two / "quillfen.zip").read_bytes())
            self.assertEqual((one / "quillfen-setup.exe").read_bytes(), (two / "quillfen-setup.exe").read_bytes())
            with zipfile.ZipFile(one / "quillfen.zip") as z:
                self.assertEqual({i.date_time for i in z.infolist()}, {(2026, 12, 17, 13, 5, 24)})
            self.assertEqual(sorted(os.listdir(one)), ["quillfen-setup.exe", "quillfen.zip"])
            # The release tells the time and the two SHA-256 to publish, and keeps them.
            kept = Path(str(one) + ".not-shipped")
            installer_sum = subprocess.run(["sha256sum", str(kept / "quillfen-setup-unsigned.exe")],
                                           capture_output=True, text=True).stdout.split()[0]
            zip_sum = subprocess.run(["sha256sum", str(one / "quillfen.zip")], capture_output=True,
                                     text=True).stdout.split()[0]
            for line in ("SOURCE_DATE_EPOCH: %d" % EPOCH, "SHA-256 of quillfen.zip: " + zip_sum,
                         "SHA-256 of the installer before signing, to publish: " + installer_sum):
                self.assertIn(line, told)
                self.assertIn(line.rsplit(" ", 1)[-1], (kept / "release.txt").read_text())
            self.assertEqual((one / "quillfen-setup.exe").read_bytes(),
                             (kept / "quillfen-setup-unsigned.exe").read_bytes())  # unsigned here

            # The shipped installer's .gnu_debuglink names the kept file, by name and CRC-32.
            name, crc = debuglink.read_debuglink(one / "quillfen-setup.exe")
            self.assertEqual(name, "quillfen-setup.debug")
            self.assertEqual(crc, zlib.crc32((kept / name).read_bytes()))
            self.assertNotEqual(crc, zlib.crc32((WIN32 / "quillfen-setup.debug").read_bytes()),
                                "the plain build's debug file would do as well")

            # Its own distribution it makes anew; a later game replaces it whole, and nothing is left beside.
            (scratch / "copia0" / "datos" / "nuevo.txt").write_text("otra versión")
            again = make_dist("--game", scratch / "copia0", "--out", one, "--build", WIN32)
            self.assertEqual(again.returncode, 0, again.stderr)
            with zipfile.ZipFile(one / "quillfen.zip") as z:
                self.assertIn("datos/nuevo.txt", z.namelist())
            name, crc = debuglink.read_debuglink(one / "quillfen-setup.exe")
            self.assertEqual(crc, zlib.crc32((kept / name).read_bytes()))
            self.assertEqual([p.name for p in scratch.iterdir() if ".make-dist-" in p.name], [])
            # But not once a file in it is changed by hand.
            (one / "quillfen.zip").write_bytes((one / "quillfen.zip").read_bytes() + b"\0")
            before = snapshot(one)
            changed = make_dist("--game", scratch / "copia0", "--out", one, "--build", WIN32)
            self.assertEqual(changed.returncode, 2, changed.stderr)
            self.assertEqual(snapshot(one), before)

    @unittest.skipUnless(shutil.which("osslsigncode") and shutil.which("openssl"), "osslsigncode and openssl")
    def test_sign_check_leaves_the_makers_release_as_it_was(self):
        # The scripts run from a tree of their own (links to this one's scripts, tools and demo), so
        # that its build/dist/ is a maker's release made here, which no other test run changes.
        with tempfile.TemporaryDirectory() as scratch:
            root = Path(scratch) / "arbol"
            for top in ("scripts", "tools", "demo"):
                (root / top).parent.mkdir(parents=True, exist_ok=True)
                (root / top).symlink_to(ROOT / top)
            env = {"SOURCE_DATE_EPOCH": str(EPOCH)}  # no git here: the demo's time
            make_tree(root / "juego", GAME)
            made = make_dist("--game", root / "juego", "--out", root / "build" / "dist", "--build", WIN32, env=env)
            self.assertEqual(made.returncode, 0, made.stderr)
            places = [WIN32 / "bound", root / "build" / "dist", root / "build" / "dist.not-shipped"]
            before = [snapshot(p) for p in places]
            result = subprocess.run(["bash", str(root / "scripts" / "sign-check.sh"), str(WIN32)],
                                    capture_output=True, text=True, env=dict(os.environ, QF_JOBS="2", **env))
            self.assertEqual(result.returncode, 0, result.stdout + result.stderr)
            self.assertIn(" 0 failed", result.stdout)
            self.assertIn("ok   the maker's release", result.stdout)
            self.assertEqual([snapshot(p) for p in places], before)


if __name__ == "__main__":
    unittest.main()

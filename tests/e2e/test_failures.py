"""Failures that keep what the user had: an archive that cannot be read and a drive that is too
small are told before the earlier installation is touched; a drive that fills up midway stops the
extraction with one message; a close while the game is unpacked is refused; and a run killed midway
leaves the record at "not installed", so the next start installs the game whole."""

import os
import random
import shutil
import subprocess
import time

import game
import harness
from harness import GAME_KEY
from game import (CURRENT_VERSION_KEY, GameTestCase, Layout, INSTALL_BUTTON, reg_values, tree_differences,
                  unzip_to, write_tree, zip_folder)

MB = 1024 * 1024
ZIP_NOT_SPECIFIED = "Error - archivo zip no especificado!"
GAME_PROGRAM = b"MZ" + bytes(range(256)) * 4


def big_game(total_mb, files=4, seed=11):
    """A game of random (incompressible) data files and its program."""
    rng = random.Random(seed)
    tree = {"quillfen.exe": GAME_PROGRAM, "leeme.htm": b"<html><body>Quillfen</body></html>\r\n"}
    for i in range(files):
        tree[f"datos/mapas/mapa{i}.dat"] = rng.randbytes(total_mb * MB // files)
    return tree


def file_contents(root):
    """{relative path: bytes} of every file under root, and the folders as None."""
    out = {}
    for dirpath, dirnames, filenames in os.walk(root):
        rel = os.path.relpath(dirpath, root)
        for d in dirnames:
            out[os.path.normpath(os.path.join(rel, d))] = None
        for f in filenames:
            with open(os.path.join(dirpath, f), "rb") as fh:
                out[os.path.normpath(os.path.join(rel, f))] = fh.read()
    return out


class FailureTestCase(GameTestCase):
    def big_dist(self, name, total_mb, files=4, under=None):
        """A distribution folder (in the test's folder, or under the given one) with a stored archive
        of a big game."""
        src = write_tree(self.scratch / f"{name}-src", big_game(total_mb, files))
        dist = (under or self.scratch) / name
        dist.mkdir(parents=True)
        archive = zip_folder(src, dist / "quillfen.zip", store=True)
        shutil.rmtree(src)
        shutil.copy2(harness.BIN / "quillfen-setup.exe", dist)
        return dist, archive

    def wait_unpacking(self, layout, timeout=60):
        """Waits until the extraction is under way: a data file of the game is being written into the
        staging folder beside the installation folder. Gives that folder."""
        def writing():
            for staging in layout.staging_folders():
                maps = staging / "datos" / "mapas"
                if maps.is_dir() and any(p.stat().st_size > 0 for p in maps.iterdir()):
                    return staging
            return None
        return harness.wait_until(writing, timeout, "the extraction to write the first data file", interval=0.05)

    def small_drive(self, prefix, size="8m", letter="q"):
        """A tmpfs of the given size, mounted in the test's own folder and made the prefix's drive
        letter (the prefix's z:, the machine's root, is unlinked first); unmounted afterwards. With no
        z:, the installer must be started from a folder on the prefix's C: (prefix_dist)."""
        mount = self.scratch / f"drive-{letter}"
        mount.mkdir()
        subprocess.run(["mount", "-t", "tmpfs", "-o", f"size={size}", "tmpfs", str(mount)], check=True)
        # After the prefix is stopped (cleanups run last-in first-out, and the prefix came first).
        self.addCleanup(subprocess.run, ["umount", "-l", str(mount)], check=False)
        devices = prefix.path / "dosdevices"
        (devices / "z:").unlink(missing_ok=True)
        os.symlink(mount, devices / f"{letter}:")
        return mount

    def prefix_dist(self, prefix):
        """Where a distribution folder goes when the prefix has no z: drive: C:\\dist."""
        return prefix.path / "drive_c"


class ReinstallWithoutArchiveTest(FailureTestCase):
    def test_a_reinstall_with_the_archive_missing_keeps_the_earlier_installation(self):
        archive, _ = self.game_archive()
        prefix = self.fresh_prefix()
        installer = self.start_from(prefix, self.make_dist("dist", archive))
        self.install(installer)
        self.exit_installer(installer)

        # The player's saved game, and a record that offers Install again (a run cut off).
        layout = Layout(prefix)
        installed = layout.unix(layout.install)
        (installed / "datos" / "partidas" / "partida1.sav").write_bytes(b"saved game")
        prefix.reg_add(GAME_KEY, "Installed", "REG_DWORD", "0")
        before, record_before = file_contents(installed), reg_values(prefix, GAME_KEY)

        installer = self.start_from(prefix, self.make_dist("no-archive"))
        installer.click(*INSTALL_BUTTON)
        self.assertEqual(self.answer_messages(installer, 1), [ZIP_NOT_SPECIFIED])
        self.assert_shows(installer, "not-installed", "Install offered again, its buttons live")
        self.assert_no_message_box(installer, "after the message")
        self.exit_installer(installer)
        prefix.stop()
        self.assertEqual(file_contents(installed), before, "the earlier installation was changed")
        self.assertEqual(reg_values(prefix, GAME_KEY), record_before, "the record was changed")


class SmallDriveTest(FailureTestCase):
    def test_too_small_a_drive_is_told_before_anything_is_deleted(self):
        prefix = self.fresh_prefix()
        drive = self.small_drive(prefix)
        prefix.reg_add(CURRENT_VERSION_KEY, "ProgramFilesPath", "REG_SZ", r"Q:\Programas")
        # An earlier installation on that drive, with a saved game of 1 MB.
        earlier = drive / "Programas" / "Tarnwick" / "Quillfen"
        write_tree(earlier, {"quillfen.exe": GAME_PROGRAM, "datos/partidas/partida1.sav": b"s" * MB})
        prefix.reg_add(GAME_KEY, "Installed", "REG_DWORD", "0")
        prefix.reg_add(GAME_KEY, "Path", "REG_SZ", r"Q:\Programas\Tarnwick\Quillfen")
        before, record_before = file_contents(earlier), reg_values(prefix, GAME_KEY)

        dist, archive = self.big_dist("dist", 12, under=self.prefix_dist(prefix))
        game_bytes = sum(len(data) for data in big_game(12).values())
        installer = self.start_from(prefix, dist)
        stat = os.statvfs(drive)
        free = stat.f_bavail * stat.f_frsize
        # The earlier installation stays until the new one is whole, so the whole game must fit.
        needed = game_bytes
        expected = (f"No hay espacio suficiente en el disco: el juego necesita {-(-needed // MB)} MB "
                    f"y quedan {free // MB} MB libres.")

        installer.click(*INSTALL_BUTTON)
        self.assertEqual(self.answer_messages(installer, 1), [expected])
        self.assert_shows(installer, "not-installed", "Install offered again, its buttons live")
        self.assert_no_message_box(installer, "after the message")
        self.exit_installer(installer)
        prefix.stop()
        self.assertEqual(file_contents(earlier), before, "the earlier installation was changed")
        self.assertEqual(reg_values(prefix, GAME_KEY), record_before, "the record was changed")

    def test_a_drive_that_fills_up_during_the_extraction_shows_one_message(self):
        prefix = self.fresh_prefix()
        drive = self.small_drive(prefix)
        prefix.reg_add(CURRENT_VERSION_KEY, "ProgramFilesPath", "REG_SZ", r"Q:\Programas")
        # 1200 files of 4097 bytes: 4.7 MB of data, which passes the check on an 8 MB drive, but each
        # takes two 4 KiB pages there, so the drive is full before the last file.
        tree = {"quillfen.exe": GAME_PROGRAM}
        tree.update({f"datos/p{i // 100:02d}/f{i:04d}.dat": bytes([i % 251]) * 4097 for i in range(1200)})
        src = write_tree(self.scratch / "many-src", tree)
        dist = self.prefix_dist(prefix) / "dist"
        dist.mkdir()
        zip_folder(src, dist / "quillfen.zip")
        shutil.copy2(harness.BIN / "quillfen-setup.exe", dist)

        installer = self.start_from(prefix, dist)
        installer.click(*INSTALL_BUTTON)
        messages = self.answer_messages(installer, 1, timeout=120)
        self.assertEqual(len(messages), 1)
        with self.assertRaises(harness.HarnessError, msg="a second message box showed"):
            installer.wait_dialog(timeout=5)
        self.assert_shows(installer, "not-installed", "Install offered again after the full disk")
        self.assertEqual(prefix.reg_query(GAME_KEY, "Installed"), ("REG_DWORD", "0x0"))
        layout = Layout(prefix)
        self.assertEqual(layout.existing_shortcuts(), [], "shortcuts made")
        self.assertEqual(os.listdir(drive / "Programas" / "Tarnwick"), [], "a partial game is left")
        self.exit_installer(installer)


class CloseWhileBusyTest(FailureTestCase):
    def test_alt_f4_during_the_extraction_leaves_the_window_up_until_the_installed_look(self):
        dist, _ = self.big_dist("dist", 600, files=6)
        prefix = self.fresh_prefix()
        installer = self.start_from(prefix, dist)
        layout = Layout(prefix)
        # Slowed, so that the extraction outlasts the closes tried during it: on both cores of an
        # idle machine it is over in about a second.
        with installer.slowed(pauses=0.28):
            installer.click(*INSTALL_BUTTON)
            self.wait_unpacking(layout)
            installer.key("alt+F4")
            installer.key("alt+F4")
            # The taskbar's close and a log-off meet the same refusal.
            code, _ = prefix.probe("close", "--class", harness.WINDOW_CLASS)
            self.assertEqual(code, 0, "no installer window to close after Alt+F4 during the extraction")
            self.assertEqual(prefix.probe("query-end-session", "--class", harness.WINDOW_CLASS),
                             (0, [{"answer": False}]), "a log-off during the extraction (refused: the sequence runs)")
            time.sleep(0.5)
            self.assertTrue(installer.running(), "the installer ended at a close during the extraction")
        self.wait_record_complete(prefix, 300)
        self.assertTrue(installer.running(), "the installer ended before the install did")
        self.assert_shows(installer, "installed", "installed look after the refused closes")
        self.assertEqual(prefix.reg_query(GAME_KEY, "Installed"), ("REG_DWORD", "0x1"))
        self.assertEqual(prefix.probe("query-end-session", "--class", harness.WINDOW_CLASS),
                         (0, [{"answer": True}]), "a log-off once the install is over")
        # Idle again: Alt+F4 is Exit.
        installer.key("alt+F4")
        self.assertEqual(installer.wait_exit(30), 0, "exit code after Alt+F4 when idle")


class KilledRunTest(FailureTestCase):
    def test_a_run_killed_during_the_extraction_is_installed_whole_by_the_next_one(self):
        dist, archive = self.big_dist("dist", 200)
        reference = unzip_to(archive, self.scratch / "unzipped")
        prefix = self.fresh_prefix()
        layout = Layout(prefix)
        installer = self.start_from(prefix, dist)
        with installer.slowed():  # else the install may be over before the kill
            installer.click(*INSTALL_BUTTON)
            staging = self.wait_unpacking(layout)
            installer.kill()
        self.assertTrue(staging.exists(), "killed before anything was unpacked")
        self.assertFalse(layout.unix(layout.install).exists(), "a half-unpacked game in the installation folder")
        self.assertEqual(prefix.reg_query(GAME_KEY, "Installed"), ("REG_DWORD", "0x0"),
                         "the record of the killed run")

        installer = self.start_from(prefix, dist)
        self.assert_shows(installer, "not-installed", "the next start offers Install")
        self.assertEqual(layout.staging_folders(), [], "what the killed run unpacked is left beside the game")
        self.install(installer, timeout=180)
        # Beside the game, the installer keeps its own copy for Settings › Apps.
        self.assertEqual(tree_differences(reference, layout.unix(layout.install)),
                         ["extra file " + game.SETUP_COPY_NAME], "the reinstalled tree against unzip's")
        self.exit_installer(installer)

"""Replacing or removing the game is all or nothing: a reinstall whose archive turns out damaged, or
that is killed midway, keeps the earlier installation byte for byte; a file of the game that another
program holds open stops the uninstall and the reinstall before anything is deleted, with one
message, and the uninstall removes everything once it is released."""

import subprocess

import game
import harness
from game import GAME_TREE, INSTALL_BUTTON, UNINSTALL_BUTTON, Layout, reg_values, tree_differences, unzip_to
from harness import GAME_KEY
from test_failures import FailureTestCase, file_contents
from test_uninstall import UNINSTALLED

IN_USE = "Quillfen está en uso. Ciérrelo y vuelva a intentarlo."
HELD_FILE = r"datos\niveles\nivel1.txt"


def damage_last_entry(archive):
    """Flips one byte of the stored data of the archive's last entry, leaving both headers as they
    are: the entry's CRC-32 then no longer matches, which is found only when it is unpacked."""
    data = bytearray(archive.read_bytes())
    eocd = data.rfind(b"PK\x05\x06")
    directory = int.from_bytes(data[eocd + 16:eocd + 20], "little")
    offsets, at = [], directory
    while data[at:at + 4] == b"PK\x01\x02":
        name_len, extra_len, comment_len = (int.from_bytes(data[at + n:at + n + 2], "little") for n in (28, 30, 32))
        offsets.append(int.from_bytes(data[at + 42:at + 46], "little"))
        at += 46 + name_len + extra_len + comment_len
    last = max(offsets)
    name_len, extra_len = (int.from_bytes(data[last + n:last + n + 2], "little") for n in (26, 28))
    size = int.from_bytes(data[last + 18:last + 22], "little")
    assert size > 0, "the last entry has no data to damage"
    data[last + 30 + name_len + extra_len + size // 2] ^= 0x5A
    archive.write_bytes(bytes(data))
    return archive


class ReplaceTestCase(FailureTestCase):
    def installed_earlier(self):
        """A prefix with the demo-sized game installed, a saved game added by the player, and a
        record that offers Install again (a run cut off); gives the prefix, the layout and what the
        installation folder and the record held."""
        archive, _ = self.game_archive()
        prefix = self.fresh_prefix()
        installer = self.start_from(prefix, self.make_dist("earlier", archive))
        self.install(installer)
        self.exit_installer(installer)
        layout = Layout(prefix)
        (layout.unix(layout.install) / "datos" / "partidas" / "partida1.sav").write_bytes(b"saved game")
        prefix.reg_add(GAME_KEY, "Installed", "REG_DWORD", "0")
        return prefix, layout

    def hold(self, prefix, layout):
        """Another program of the user holds a file of the game open, sharing nothing; gives it."""
        marker = prefix.path / "drive_c" / "held.marker"
        marker.unlink(missing_ok=True)
        holder = subprocess.Popen([harness.WINE, str(harness.BIN / "e2e_hold_file.exe"),
                                   f"{layout.install}\\{HELD_FILE}", r"C:\held.marker", "600"],
                                  env=prefix.env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        self.addCleanup(lambda: holder.poll() is None and holder.kill())
        harness.wait_until(marker.exists, 30, "the other program to hold the game file")
        return holder

    def assert_as_before(self, prefix, layout, before, record_before, what):
        prefix.stop()
        self.assertEqual(file_contents(layout.unix(layout.install)), before, f"{what}: the earlier installation")
        self.assertEqual(reg_values(prefix, GAME_KEY), record_before, f"{what}: the record")
        self.assertEqual(layout.staging_folders(), [], f"{what}: folders left beside the game")


class DamagedReinstallTest(ReplaceTestCase):
    def test_a_reinstall_whose_last_entry_is_damaged_keeps_the_earlier_installation(self):
        prefix, layout = self.installed_earlier()
        before, record_before = file_contents(layout.unix(layout.install)), reg_values(prefix, GAME_KEY)
        tree = dict(GAME_TREE, **{"zz/último.dat": bytes(range(256)) * 64})
        archive, _ = self.game_archive(tree, name="damaged", store=True)
        installer = self.start_from(prefix, self.make_dist("damaged", damage_last_entry(archive)))
        installer.click(*INSTALL_BUTTON)
        messages = self.answer_messages(installer, 1, timeout=60)
        self.assertEqual(len(messages), 1, messages)
        self.assert_shows(installer, "not-installed", "Install offered again after the damaged entry")
        self.assert_no_message_box(installer, "after the message")
        self.exit_installer(installer)
        self.assert_as_before(prefix, layout, before, record_before, "damaged last entry")


class KilledReinstallTest(ReplaceTestCase):
    def test_a_reinstall_killed_midway_keeps_the_earlier_game_and_the_next_installs_the_new_one(self):
        prefix, layout = self.installed_earlier()
        before, record_before = file_contents(layout.unix(layout.install)), reg_values(prefix, GAME_KEY)
        dist, archive = self.big_dist("big", 200)
        reference = unzip_to(archive, self.scratch / "big-unzipped")
        installer = self.start_from(prefix, dist)
        with installer.slowed():  # else the extraction may be over before the kill
            installer.click(*INSTALL_BUTTON)
            staging = self.wait_unpacking(layout)
            installer.kill()
        self.assertTrue(staging.is_dir(), "the killed run's staging folder")
        self.assertEqual(file_contents(layout.unix(layout.install)), before, "the earlier installation after the kill")
        self.assertEqual(reg_values(prefix, GAME_KEY), record_before, "the record after the kill")

        installer = self.start_from(prefix, dist)
        self.assert_shows(installer, "not-installed", "the next start offers Install")
        self.assertEqual(layout.staging_folders(), [], "the killed run's staging folder at the next start")
        self.install(installer, timeout=180)
        self.assertEqual(tree_differences(reference, layout.unix(layout.install)),
                         ["extra file " + game.SETUP_COPY_NAME], "the reinstalled tree against unzip's")
        self.exit_installer(installer)
        self.assertEqual(layout.staging_folders(), [], "folders left beside the game")


class InUseTest(ReplaceTestCase):
    def release(self, holder, marker_prefix):
        holder.kill()
        holder.wait(10)
        # Until the server sees the process gone, its handle still holds the file.
        harness.wait_until(lambda: not self.held_now(marker_prefix), 30, "the game file to be released")

    def held_now(self, prefix):
        code, out = prefix.wine("cmd", "/c", f"type nul >> \"{Layout(prefix).install}\\{HELD_FILE}\"", check=False)
        return code != 0

    def test_uninstall_while_a_game_file_is_held_deletes_nothing_and_a_later_try_removes_all(self):
        prefix, layout = self.installed_earlier()
        prefix.reg_add(GAME_KEY, "Installed", "REG_DWORD", "1")
        before, record_before = file_contents(layout.unix(layout.install)), reg_values(prefix, GAME_KEY)
        links_before = layout.existing_shortcuts()
        holder = self.hold(prefix, layout)

        installer = self.start_from(prefix, self.make_dist("again"))
        self.assert_shows(installer, "installed", "Uninstall offered")
        installer.click(*UNINSTALL_BUTTON)
        self.assertEqual(self.answer_messages(installer, 1), [IN_USE])
        self.assert_shows(installer, "installed", "Uninstall offered again, its buttons live")
        self.assert_no_message_box(installer, "after the message")
        self.assertEqual(file_contents(layout.unix(layout.install)), before, "the game while held")
        self.assertEqual(layout.existing_shortcuts(), links_before, "the shortcuts while held")
        self.assertEqual(reg_values(prefix, GAME_KEY), record_before, "the record while held")

        self.release(holder, prefix)
        installer.click(*UNINSTALL_BUTTON)
        self.assertEqual(self.answer_messages(installer, 1), [UNINSTALLED])
        self.assertEqual(installer.wait_exit(30), 0)
        prefix.stop()
        self.assertFalse(layout.unix(layout.install).exists(), "the game folder after the uninstall")
        self.assertEqual(layout.existing_shortcuts(), [], "shortcuts after the uninstall")
        self.assertIsNone(reg_values(prefix, GAME_KEY), "the game key after the uninstall")

    def test_a_reinstall_while_a_game_file_is_held_keeps_the_earlier_installation(self):
        prefix, layout = self.installed_earlier()
        before, record_before = file_contents(layout.unix(layout.install)), reg_values(prefix, GAME_KEY)
        holder = self.hold(prefix, layout)
        archive, _ = self.game_archive(dict(GAME_TREE, **{"nuevo.txt": b"new\n"}), name="new")
        installer = self.start_from(prefix, self.make_dist("new", archive))
        installer.click(*INSTALL_BUTTON)
        self.assertEqual(self.answer_messages(installer, 1, timeout=60), [IN_USE])
        self.assert_shows(installer, "not-installed", "Install offered again, its buttons live")
        self.exit_installer(installer)
        self.release(holder, prefix)
        self.assert_as_before(prefix, layout, before, record_before, "reinstall while held")

"""What was uninstalled stays uninstalled, and an uninstall removes the game whole or not at all: a
folder that a reinstall moved aside and could not delete (a read-only file in it) is never put back
in the game's place once the game is uninstalled; a file of the game that another program opens
after the click on Uninstall stops it before anything is deleted, with one message, the record
intact."""

import os
import signal

from game import INSTALL_BUTTON, UNINSTALL_BUTTON, reg_values
from harness import GAME_KEY
from test_failures import file_contents
from test_replace import IN_USE, ReplaceTestCase
from test_uninstall import UNINSTALLED

READ_ONLY_FILE = r"datos\niveles\extra\nivel9.txt"


class AfterUninstallTest(ReplaceTestCase):
    def test_a_folder_a_reinstall_could_not_delete_does_not_come_back_after_the_uninstall(self):
        # A reinstall over a game with a read-only file: the earlier game, moved aside, keeps that file.
        prefix, layout = self.installed_earlier()
        prefix.wine("cmd", "/c", "attrib", "+r", f"{layout.install}\\{READ_ONLY_FILE}")
        installer = self.start_from(prefix, self.make_dist("again", self.game_archive(name="again")[0]))
        installer.click(*INSTALL_BUTTON)
        self.assertEqual(self.answer_messages(installer, 1, timeout=60), ["No puedo borrar el fichero nivel9.txt"])
        self.wait_record_complete(prefix)
        self.assert_shows(installer, "installed", "installed after the reinstall")
        aside = [p.name for p in layout.staging_folders()]
        self.assertEqual(len(aside), 1, f"the earlier game's folder that kept its read-only file: {aside}")

        # Uninstalled in the same run; the folder moved aside is not the game's any more.
        installer.click(*UNINSTALL_BUTTON)
        self.assertEqual(self.answer_messages(installer, 1), [UNINSTALLED])
        self.assertEqual(installer.wait_exit(30), 0)
        prefix.stop()
        self.assertFalse(layout.unix(layout.install).exists(), "the game folder after the uninstall")

        # The next start offers Install and leaves the game uninstalled, telling nothing.
        installer = self.start_from(prefix, self.make_dist("later"))
        self.assert_shows(installer, "not-installed", "the start after the uninstall")
        self.assert_no_message_box(installer, "the start after the uninstall")
        self.exit_installer(installer)
        prefix.stop()
        self.assertFalse(layout.unix(layout.install).exists(), "the game folder came back at the next start")
        self.assertIsNone(reg_values(prefix, GAME_KEY), "the game key after the uninstall")
        for folder in layout.staging_folders():
            left = sorted(p.relative_to(folder).as_posix() for p in folder.rglob("*") if p.is_file())
            self.assertEqual(left, [READ_ONLY_FILE.replace("\\", "/")], f"what {folder.name} still holds")


class HeldAfterTheClickTest(ReplaceTestCase):
    def test_a_file_opened_after_the_click_on_uninstall_stops_it_before_anything_is_deleted(self):
        prefix, layout = self.installed_earlier()
        prefix.reg_add(GAME_KEY, "Installed", "REG_DWORD", "1")
        before, record_before = file_contents(layout.unix(layout.install)), reg_values(prefix, GAME_KEY)
        links_before = layout.existing_shortcuts()
        installer = self.start_from(prefix, self.make_dist("again"))
        self.assert_shows(installer, "installed", "Uninstall offered")

        # The click is made while the installer is stopped, and the file is opened before it runs
        # again: the uninstall then meets a file that was free when the window offered it.
        os.kill(installer.proc.pid, signal.SIGSTOP)
        try:
            installer.click(*UNINSTALL_BUTTON)
            holder = self.hold(prefix, layout)
        finally:
            os.kill(installer.proc.pid, signal.SIGCONT)

        self.assertEqual(self.answer_messages(installer, 1), [IN_USE], "one message, and only that one")
        self.assert_shows(installer, "installed", "Uninstall offered again")
        self.assert_no_message_box(installer, "after the message")
        self.assertEqual(file_contents(layout.unix(layout.install)), before, "the game after the refused uninstall")
        self.assertEqual(layout.existing_shortcuts(), links_before, "the shortcuts after the refused uninstall")
        self.assertEqual(reg_values(prefix, GAME_KEY), record_before, "the record after the refused uninstall")
        self.assertEqual(layout.staging_folders(), [], "folders beside the game after the refused uninstall")
        self.exit_installer(installer)
        holder.kill()
        holder.wait(10)

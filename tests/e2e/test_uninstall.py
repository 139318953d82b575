"""Uninstall, clicked as a user clicks it, after an install made the same way: in a later run, in
the same run as the install, and with a read-only file in the game's folder. Each case runs the
real .exe in a prefix of its own."""

from game import UNINSTALL_BUTTON, GameTestCase, Layout, reg_values
from harness import GAME_KEY, MAKER_KEY

UNINSTALLED = "El juego ha sido desinstalado"


class UninstallTest(GameTestCase):
    def installed_game(self):
        """A prefix with the game installed by the installer, which is still running."""
        archive, _ = self.game_archive()
        self.dist = self.make_dist("dist", archive)
        prefix = self.fresh_prefix()
        installer = self.start_from(prefix, self.dist)
        self.install(installer)
        return prefix, installer, Layout(prefix)

    def uninstall(self, installer, messages):
        """Clicks Uninstall, answers the message boxes (their texts must be the given ones) and
        waits for the program to end."""
        installer.click(*UNINSTALL_BUTTON)
        self.assertEqual(self.answer_messages(installer, len(messages)), messages, "messages of the uninstall")
        self.assertEqual(installer.wait_exit(30), 0, "exit code after the uninstall")

    def assert_record_and_shortcuts_gone(self, prefix, layout, maker_before):
        self.assertIsNone(reg_values(prefix, GAME_KEY), "the game key is left")
        self.assertEqual(reg_values(prefix, MAKER_KEY), maker_before, "the maker key and its values")
        self.assertFalse(layout.unix(layout.menu).exists(), f"the menu folder {layout.menu} is left")
        self.assertEqual(layout.existing_shortcuts(), [], "shortcuts left")

    def test_uninstall_in_a_later_run_removes_the_game_and_keeps_the_maker_key(self):
        prefix, installer, layout = self.installed_game()
        self.exit_installer(installer)
        maker_before = reg_values(prefix, MAKER_KEY)
        self.assertEqual(sorted(maker_before or {}), ["Date", "Path"], "maker key values after the install")

        installer = self.start_from(prefix, self.dist)
        self.assert_shows(installer, "installed", "started again after the install")
        self.uninstall(installer, [UNINSTALLED])
        self.assertFalse(layout.unix(layout.install).exists(), f"the game folder {layout.install} is left")
        self.assert_record_and_shortcuts_gone(prefix, layout, maker_before)

    def test_uninstall_in_the_run_that_installed_removes_the_installation_folder(self):
        # The extraction made the installation folder the current one; it must not stay in use.
        prefix, installer, layout = self.installed_game()
        maker_before = reg_values(prefix, MAKER_KEY)
        self.uninstall(installer, [UNINSTALLED])
        self.assertFalse(layout.unix(layout.install).exists(), f"the game folder {layout.install} is left")
        self.assert_record_and_shortcuts_gone(prefix, layout, maker_before)

    def test_read_only_file_is_named_and_left_with_its_folders(self):
        prefix, installer, layout = self.installed_game()
        self.exit_installer(installer)
        maker_before = reg_values(prefix, MAKER_KEY)
        kept = layout.install + r"\datos\niveles\nivel1.txt"
        content = layout.unix(kept).read_bytes()
        prefix.wine("cmd", "/c", "attrib", "+r", kept)

        installer = self.start_from(prefix, self.dist)
        self.uninstall(installer, ["No puedo borrar el fichero nivel1.txt", UNINSTALLED])
        installed = layout.unix(layout.install)
        left = sorted(p.relative_to(installed).as_posix() for p in installed.rglob("*")) if installed.exists() else []
        self.assertEqual(left, ["datos", "datos/niveles", "datos/niveles/nivel1.txt"],
                         f"what is left of {layout.install}")
        self.assertEqual(layout.unix(kept).read_bytes(), content, "the read-only file's content")
        self.assert_record_and_shortcuts_gone(prefix, layout, maker_before)

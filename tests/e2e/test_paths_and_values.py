"""Paths and stored values, through the real program: an archive entry whose installed path has 300
characters installs and uninstalls (the staging folder beside the game makes it longer still while
it is unpacked); a "ProgramFilesPath" that is not text, with no game key, shows no error report
before the window; and a "Programs" value that ends in a separator gives the menu folder and its
links joined plainly, as every earlier install stored them."""

import game
import settings
from game import (CURRENT_VERSION_KEY, GAME_TREE, SHELL_FOLDERS_KEY, UNINSTALL_BUTTON, GameTestCase, Layout,
                  reg_values, tree_differences)
from harness import GAME_KEY
from test_uninstall import UNINSTALLED

LONG_PATH = 300


def long_entry(install_folder, length=LONG_PATH):
    """An entry name (with "/") whose installed path, install_folder + "\\" + the entry, has `length`
    characters, in names of 50 and a last one of what is left."""
    left = length - len(install_folder) - 1
    names = []
    while left > 60:
        names.append(f"largo{len(names):02d}".ljust(50, "x"))
        left -= 51
    names.append("fin".ljust(left, "y"))
    return "/".join(names)


class LongPathTest(GameTestCase):
    def test_an_entry_whose_installed_path_has_300_characters_installs_and_uninstalls(self):
        prefix = self.fresh_prefix()
        layout = Layout(prefix)
        entry = long_entry(layout.install)
        self.assertEqual(len(layout.install + "\\" + entry.replace("/", "\\")), LONG_PATH)
        archive, reference = self.game_archive(dict(GAME_TREE, **{entry: b"al final del camino largo\n"}), name="long")
        installer = self.start_from(prefix, self.make_dist("dist", archive))
        self.install(installer, timeout=120)
        self.assert_no_message_box(installer, "after the install")
        installed = layout.unix(layout.install)
        self.assertEqual([p for p in tree_differences(reference, installed) if p != "extra file " + game.SETUP_COPY_NAME],
                         [], "the installed tree against unzip's")
        self.assertEqual(layout.staging_folders(), [], "folders left beside the game")

        installer.click(*UNINSTALL_BUTTON)
        self.assertEqual(self.answer_messages(installer, 1), [UNINSTALLED])
        self.assertEqual(installer.wait_exit(30), 0)
        prefix.stop()
        self.assertFalse(installed.exists(), f"the game folder {layout.install} after the uninstall")
        self.assertEqual(layout.staging_folders(), [], "folders left beside the game after the uninstall")


class StoredValuesTest(GameTestCase):
    def test_a_program_files_value_that_is_not_text_shows_no_error_before_the_window(self):
        prefix = self.fresh_prefix()
        prefix.reg_add(CURRENT_VERSION_KEY, "ProgramFilesPath", "REG_DWORD", "7")
        installer = self.start_from(prefix, self.make_dist("dist"))
        self.assertEqual(settings.message_boxes(prefix), [], "message boxes at the start")
        self.assert_shows(installer, "not-installed", "Install offered")
        self.exit_installer(installer)

    def test_a_programs_value_ending_in_a_separator_gives_the_menu_folder_joined_plainly(self):
        prefix = self.fresh_prefix()
        programs = game.shell_folder(prefix, "Programs")
        prefix.reg_add(SHELL_FOLDERS_KEY, "Programs", "REG_SZ", programs + "\\")
        layout = Layout(prefix)
        plain = programs + "\\\\Tarnwick\\Quillfen"  # the value, its own "\" kept, then "\Tarnwick\Quillfen"
        self.assertEqual(layout.menu, plain)
        archive, _ = self.game_archive()
        installer = self.start_from(prefix, self.make_dist("dist", archive))
        self.install(installer)
        self.assertEqual(reg_values(prefix, GAME_KEY).get("ProgramPath"), ("REG_SZ", plain), "the stored ProgramPath")
        self.assertEqual(layout.existing_shortcuts(), sorted(layout.shortcut_files()), "the five shortcuts")
        events = settings.log_lines(prefix)
        menu_lines = [line for line in events if "Instalación: accesos directos en" in line]
        self.assertEqual(len(menu_lines), 1, events)
        self.assertIn(f'"{plain}"', menu_lines[0], "the menu folder the links are made in, as the log names it")

        installer.click(*UNINSTALL_BUTTON)
        self.assertEqual(self.answer_messages(installer, 1), [UNINSTALLED])
        self.assertEqual(installer.wait_exit(30), 0)
        prefix.stop()
        self.assertFalse(layout.unix(layout.menu).exists(), "the menu folder after the uninstall")
        self.assertEqual(layout.existing_shortcuts(), [], "the shortcuts after the uninstall")

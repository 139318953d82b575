"""Values the elevated run takes from the user's side, set by a program of the user to point into
the Windows folder: the desktop folder of the user's Shell Folders, and the user's TEMP and TMP.
The run makes nothing there: no shortcut (its message is shown, the log says why), no log and no
hand-over folder. A control run beside the second shows the log where the user's own TEMP leads."""

import game
import settings
from game import INSTALL_BUTTON, SHELL_FOLDERS_KEY, GameTestCase, Layout

WINDOWS_SYSTEM = "C:\\windows\\system32"
USER_ENVIRONMENT_KEY = r"HKCU\Environment"
# The shell writes "Shell Folders" again from these whenever a program asks it for a folder.
USER_SHELL_FOLDERS_KEY = SHELL_FOLDERS_KEY.replace("Shell Folders", "User Shell Folders")
DESKTOP_SHORTCUT_FAILED = "No se ha podido crear el acceso directo al Juego desde el escritorio"


def names_in(prefix, windows_folder):
    folder = game.unix_path(prefix, windows_folder)
    return {p.name.lower() for p in folder.iterdir()}


class UserSideValuesTest(GameTestCase):
    def test_a_desktop_value_in_the_windows_folder_gets_no_shortcut_there(self):
        prefix = self.fresh_prefix()
        before = names_in(prefix, WINDOWS_SYSTEM)
        for key in (SHELL_FOLDERS_KEY, USER_SHELL_FOLDERS_KEY):
            prefix.reg_add(key, "Desktop", "REG_SZ", WINDOWS_SYSTEM)
        layout = Layout(prefix)
        self.assertEqual(layout.desktop, WINDOWS_SYSTEM, "the value as the installer reads it")
        archive, _ = self.game_archive()
        installer = self.start_from(prefix, self.make_dist("dist", archive))
        installer.click(*INSTALL_BUTTON)
        self.assertEqual(self.answer_messages(installer, 1), [DESKTOP_SHORTCUT_FAILED])
        self.wait_record_complete(prefix)
        self.assert_shows(installer, "installed", "installed look")
        self.exit_installer(installer)
        prefix.stop()

        self.assertEqual(sorted(names_in(prefix, WINDOWS_SYSTEM) - before), [], f"made in {WINDOWS_SYSTEM}")
        self.assertEqual(layout.existing_shortcuts(), sorted(set(layout.shortcut_files()) - {"escritorio"}),
                         "the menu's shortcuts, in the user's own Programs")
        refusals = [line for line in settings.log_lines(prefix) if "Carpeta del usuario no usada: escritorio" in line]
        self.assertEqual(len(refusals), 1, settings.log_lines(prefix))
        self.assertIn(f'"{WINDOWS_SYSTEM}"', refusals[0])

    def test_temp_in_the_windows_folder_gets_no_log_there(self):
        prefix = self.fresh_prefix()
        # The control: with the user's own TEMP, the run's log is made there.
        installer = self.start_from(prefix, self.make_dist("control"))
        self.assert_shows(installer, "not-installed", "Install offered")
        self.exit_installer(installer)
        prefix.stop()
        own_temp = settings.temp_folder(prefix)
        self.assertEqual(len(settings.log_files(prefix)), 1, f"the control run's log in {own_temp}")

        before = names_in(prefix, WINDOWS_SYSTEM)
        for name in ("TEMP", "TMP"):
            prefix.reg_add(USER_ENVIRONMENT_KEY, name, "REG_SZ", WINDOWS_SYSTEM)
        prefix.stop()
        self.assertEqual(settings.temp_folder(prefix).lower(), WINDOWS_SYSTEM.lower(),
                         "TEMP as a program of the user sees it")
        installer = self.start_from(prefix, self.make_dist("dist"))
        self.assert_shows(installer, "not-installed", "Install offered all the same")
        self.exit_installer(installer)
        prefix.stop()

        made = sorted(n for n in names_in(prefix, WINDOWS_SYSTEM) - before)
        self.assertEqual(made, [], f"made in {WINDOWS_SYSTEM} (a log, a hand-over folder)")
        own_logs = [p for p in game.unix_path(prefix, own_temp).iterdir() if settings.LOG_NAME.match(p.name)]
        self.assertEqual(len(own_logs), 1, "no log went elsewhere in its place either")

"""Settings › Apps: after an install Wine's own list of programs shows Quillfen; its
UninstallString, started as Settings starts it, opens the window ready to uninstall, and the
Uninstall click removes the game, its record and its entry, with no copy of the installer left in
the game's folder. Each case runs the real .exe in a prefix of its own."""

import subprocess
from pathlib import PureWindowsPath

import harness
import settings
from game import UNINSTALL_BUTTON, GameTestCase, Layout, reg_values
from harness import GAME_KEY

UNINSTALLED = "El juego ha sido desinstalado"
SESSION_MANAGER_KEY = r"HKLM\System\CurrentControlSet\Control\Session Manager"


class SettingsAppsTest(GameTestCase):
    def installed_and_closed(self):
        archive, _ = self.game_archive()
        self.dist = self.make_dist("dist", archive)
        prefix = self.fresh_prefix()
        installer = self.start_from(prefix, self.dist)
        self.install(installer)
        harness.wait_until(lambda: settings.uninstall_entry(prefix), 30, "the Uninstall entry", interval=0.5)
        self.exit_installer(installer)
        return prefix, Layout(prefix)

    def test_an_install_is_listed_by_wines_own_list_of_programs(self):
        prefix, layout = self.installed_and_closed()
        listed = [line for line in settings.installed_programs(prefix) if "Quillfen" in line]
        print(f"     uninstaller --list: {listed}")
        self.assertEqual(len(listed), 1, f"Quillfen in uninstaller --list: {settings.installed_programs(prefix)}")
        self.assertTrue(listed[0].endswith("|||Quillfen") or listed[0].endswith("Quillfen"), listed[0])

        entry = settings.uninstall_entry(prefix)
        self.assertIn(entry.get("InstallDate", ("", ""))[1], settings.date_stamps_now(), "InstallDate: today")
        self.assertEqual(entry.get("UninstallString"), ("REG_SZ", f'"{layout.install}\\quillfen-setup.exe"'))
        self.assertEqual(entry.get("DisplayIcon"), ("REG_SZ", f"{layout.install}\\quillfen.exe"))
        self.assertEqual(entry.get("NoModify"), ("REG_DWORD", "0x1"))

    def test_the_uninstall_string_opens_the_window_ready_to_uninstall_and_removes_everything(self):
        prefix, layout = self.installed_and_closed()
        maker_before = reg_values(prefix, harness.MAKER_KEY)
        command = settings.uninstall_entry(prefix)["UninstallString"][1]
        self.assertTrue(command.startswith('"') and command.endswith('"'), command)
        exe = command.strip('"')

        # As Settings does: the quoted path, from a folder that is not the game's.
        starter = subprocess.Popen([harness.WINE, exe], env=prefix.env, cwd=str(prefix.path),
                                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        self.assertEqual(starter.wait(60), 0, "the game folder's copy hands over and ends with 0")
        window = harness.wait_until(lambda: (settings.setup_windows() or [None])[0], 60, "the installer's window")
        installer = settings.AdoptedInstaller(prefix, window)
        self.addCleanup(self._end, installer)
        installer.wait_painted()
        self.assert_shows(installer, "installed", "started by its UninstallString")

        installer.click(*UNINSTALL_BUTTON)
        self.assertEqual(self.answer_messages(installer, 1), [UNINSTALLED], "messages of the uninstall")
        installer.wait_exit(30)
        # The window goes before the program ends: it removes its temporary copy and logs its end
        # after that (a while later under the emulator that runs the i686 build).
        harness.wait_until(lambda: "Fin, código de salida" in (settings.log_lines(prefix) or [""])[-1], 60,
                           "the end of the uninstalling run in the log", interval=0.5)
        prefix.stop()

        self.assertFalse(layout.unix(layout.install).exists(),
                         f"the game folder {layout.install} is left: "
                         f"{sorted(p.name for p in layout.unix(layout.install).rglob('*'))}")
        self.assertIsNone(reg_values(prefix, GAME_KEY), "the game key is left")
        self.assertIsNone(settings.uninstall_entry(prefix), "the Uninstall entry is left")
        self.assertEqual(reg_values(prefix, harness.MAKER_KEY), maker_before, "the maker key and its values")
        self.assertEqual([line for line in settings.installed_programs(prefix) if "Quillfen" in line], [],
                         "Quillfen still listed")

        # The run went on in a temporary copy, which is gone now or goes at the next restart.
        log = settings.log_lines(prefix)
        print("     the log:\n" + "\n".join("       " + line for line in log))
        handed = [line for line in log if "sigue la copia temporal" in line]
        self.assertEqual(len(handed), 1, "\n".join(log))
        copy = PureWindowsPath(handed[0].split('"')[1])
        removed = [line for line in log if "Copia temporal" in line]
        self.assertEqual(len(removed), 1, "\n".join(log))
        if "borrada" in removed[0]:
            self.assertFalse(settings.game.unix_path(prefix, str(copy.parent)).exists(), f"{copy.parent} is left")
        elif "reiniciar" in removed[0]:
            pending = prefix.reg_query(SESSION_MANAGER_KEY, "PendingFileRenameOperations")
            left = settings.game.unix_path(prefix, str(copy))
            self.assertTrue(pending is not None and str(copy) in pending[1] or not left.exists(),
                            f"the copy is neither gone ({left} exists) nor scheduled for removal ({pending})")
        else:
            # Wine neither deletes a running program's file nor schedules it: the copy stays in
            # %TEMP%, which the log says; the game's folder is free all the same.
            self.assertIn("queda en la carpeta temporal", removed[0])
        self.assertTrue(log[-1].endswith("Fin, código de salida 0"), log[-1])

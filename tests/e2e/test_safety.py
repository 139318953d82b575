"""Nothing outside the game's folder, tried as a hostile tester would: a record whose folders name a
scratch drive, the installer's own folder or the system folder; DLLs planted beside the installer;
an archive with a "Temp" folder of its own; and a folder of the earlier installation replaced by a
link to an outside folder. Each case runs the real .exe in a prefix of its own."""

import json
import os
import shutil
from pathlib import Path

import game
import harness
from game import GAME_TREE, INSTALL_BUTTON, UNINSTALL_BUTTON, GameTestCase, Layout, tree_differences
from harness import GAME_KEY

UNINSTALLED = "El juego ha sido desinstalado"
UNINSTALL_FAILED = "Imposible desinstalar el juego."
PLANTED = harness.BIN / "planted"
# Loaded by name once the program runs (uxtheme by Wine's window code), or never by this installer;
# each would be taken from the installer's folder when the search is not limited. Left out:
# version.dll, which Wine's own user32 imports statically, so that Wine loads it at process start
# before the program's first line (Windows' user32 is a KnownDLL with no such import), and a
# marker-only copy then aborts the first call into it; msimg32.dll, which Wine's uxtheme delay-loads
# without regard to the process's DLL search (Windows' delay loads keep to it), with the same abort.
PLANTED_NAMES = ["uxtheme", "dwmapi", "propsys", "cryptbase", "oleacc", "windowscodecs", "userenv", "profapi",
                 "apphelp", "textinputframework", "dbghelp", "winmm"]


def tree_files(root):
    root = Path(root)
    return sorted(p.relative_to(root).as_posix() for p in root.rglob("*"))


class SafetyTestCase(GameTestCase):
    def prefix_dist(self, prefix, archive):
        """A distribution folder inside the prefix's drive C: (C:\\dist), so that it is reached
        without the prefix's z: drive."""
        dist = Path(prefix.path) / "drive_c" / "dist"
        dist.mkdir(parents=True)
        shutil.copy2(harness.BIN / "quillfen-setup.exe", dist / "quillfen-setup.exe")
        shutil.copy2(archive, dist / "quillfen.zip")
        return dist

    def without_z_drive(self, prefix):
        """Takes the prefix's z: (the machine's root) away, and runs the probe from drive C:."""
        z = Path(prefix.path) / "dosdevices" / "z:"
        if z.is_symlink() or z.exists():
            z.unlink()
        tools = Path(prefix.path) / "drive_c" / "tools"
        tools.mkdir(exist_ok=True)
        shutil.copy2(harness.BIN / "e2e_probe.exe", tools / "e2e_probe.exe")
        probe = tools / "e2e_probe.exe"

        def run_probe(*args, timeout=30):
            code, out = prefix.wine(probe, *args, timeout=timeout, check=False)
            return code, [json.loads(line) for line in out.splitlines() if line.startswith("{")]

        prefix.probe = run_probe


class TamperedRecordTest(SafetyTestCase):
    def test_a_record_naming_no_game_folder_deletes_nothing_and_says_so(self):
        archive, _ = self.game_archive()
        prefix = self.fresh_prefix()
        self.without_z_drive(prefix)
        dist = self.prefix_dist(prefix, archive)
        drive = self.scratch / "drive-r"
        drive_files = {"raiz.txt": b"r", "sub/partida.sav": b"s", "Tarnwick/Quillfen/otro.txt": b"o"}
        for name, data in drive_files.items():
            (drive / name).parent.mkdir(parents=True, exist_ok=True)
            (drive / name).write_bytes(data)
        os.symlink(drive, Path(prefix.path) / "dosdevices" / "r:")
        windows = Path(prefix.path) / "drive_c" / "windows"
        layout = Layout(prefix)

        for path in ["R:/", "R:\\.", "R:\\sub\\..", ".", "C:\\windows", "\\\\Tarnwick\\Quillfen",
                     layout.install + "\\.."]:
            with self.subTest(path=path):
                before = {"R:": tree_files(drive), "dist": tree_files(dist), "windows": tree_files(windows)}
                prefix.reg_add(GAME_KEY, "Installed", "REG_DWORD", "1")
                prefix.reg_add(GAME_KEY, "Path", "REG_SZ", path)
                prefix.reg_add(GAME_KEY, "ProgramPath", "REG_SZ", layout.menu)
                installer = self.start_from(prefix, dist)
                self.assert_shows(installer, "installed", "started over the record")
                installer.click(*UNINSTALL_BUTTON)
                self.assertEqual(self.answer_messages(installer, 2), [UNINSTALL_FAILED, UNINSTALLED])
                self.assertEqual(installer.wait_exit(30), 0, "exit code after the uninstall")
                prefix.stop()
                after = {"R:": tree_files(drive), "dist": tree_files(dist), "windows": tree_files(windows)}
                self.assertEqual(after, before, f"files deleted for Path = {path}")
                self.assertIsNone(prefix.reg_query(GAME_KEY, "Path"), "the game key is left")


class TempEntriesTest(SafetyTestCase):
    def test_the_archives_own_temp_folder_is_installed_and_stays(self):
        tree = dict(GAME_TREE, **{"Temp/partida.sav": b"partida 1\n", "Temp/sub/x.txt": b"x\n"})
        archive, reference = self.game_archive(tree)
        dist = self.make_dist("dist", archive)
        prefix = self.fresh_prefix()
        installer = self.start_from(prefix, dist)
        self.install(installer)
        self.assert_no_message_box(installer, "after the install")
        layout = Layout(prefix)
        installed = layout.unix(layout.install)
        # Beside the game, the installer keeps its own copy for Settings › Apps.
        self.assertEqual(tree_differences(reference, installed), ["extra file " + game.SETUP_COPY_NAME],
                         "installed tree against unzip's")
        self.assertEqual((installed / "Temp" / "partida.sav").read_bytes(), b"partida 1\n")
        self.assertEqual((installed / "Temp" / "sub" / "x.txt").read_bytes(), b"x\n")
        temps = list((Path(prefix.path) / "drive_c" / "users").glob("*/AppData/Local/Temp/Quillfen-*"))
        self.assertEqual(temps, [], "the extraction's temporary folder is left")


class PlantedDllTest(SafetyTestCase):
    def test_dlls_planted_beside_the_installer_are_never_loaded(self):
        archive, _ = self.game_archive()
        dist = self.make_dist("dist", archive)
        for name in PLANTED_NAMES + ["version"]:
            shutil.copy2(PLANTED / f"{name}.dll", dist / f"{name}.dll")
        shutil.copy2(PLANTED / "load_planted.exe", dist / "load_planted.exe")
        prefix = self.fresh_prefix()
        # Native first, as Windows loads a DLL that is not a KnownDLL from the program's folder.
        prefix.env["WINEDLLOVERRIDES"] += ";" + ",".join(PLANTED_NAMES + ["version"]) + "=n,b"

        def markers():
            return sorted(p.name for p in dist.glob("planted-*.marker"))

        # The control: a program of the test's own, loading them by name from the same folder.
        code, _ = prefix.wine(dist / "load_planted.exe", *[f"{n}.dll" for n in PLANTED_NAMES + ["version"]],
                              cwd=dist, check=False)
        self.assertEqual(code, 0, "the control program could not load every planted DLL")
        self.assertEqual(markers(), sorted(f"planted-{n}.marker" for n in PLANTED_NAMES + ["version"]),
                         "the planting does not work: the control program left no marker")
        for marker in dist.glob("planted-*.marker"):
            marker.unlink()
        (dist / "version.dll").unlink()

        installer = self.start_from(prefix, dist)
        self.assertEqual(markers(), [], "DLLs loaded from the installer's folder at start")
        self.install(installer)
        self.assertEqual(markers(), [], "DLLs loaded from the installer's folder during the install")
        self.exit_installer(installer)
        installer = self.start_from(prefix, dist)
        installer.click(*UNINSTALL_BUTTON)
        self.assertEqual(self.answer_messages(installer, 1), [UNINSTALLED])
        self.assertEqual(installer.wait_exit(30), 0, "exit code after the uninstall")
        self.assertEqual(markers(), [], "DLLs loaded from the installer's folder during the uninstall")


class FolderLinkTest(SafetyTestCase):
    THROUGH_LINK = ("Error Msg: Una carpeta de la ruta es un enlace o una unión, no se escribe a través de ella "
                    "en la entrada: ")

    def test_a_folder_link_of_the_earlier_installation_is_not_written_through(self):
        archive, reference = self.game_archive()
        dist = self.make_dist("dist", archive)
        prefix = self.fresh_prefix()
        installer = self.start_from(prefix, dist)
        self.install(installer)
        self.exit_installer(installer)
        layout = Layout(prefix)
        installed = layout.unix(layout.install)
        outside = Path(prefix.path) / "drive_c" / "fuera"
        outside.mkdir()
        (outside / "mío.txt").write_bytes(b"mine\n")
        link = installed / "datos" / "niveles"
        shutil.rmtree(link)
        os.symlink(outside, link)
        prefix.reg_delete_key(GAME_KEY)  # with the record gone the installer offers Install again

        installer = self.start_from(prefix, dist)
        installer.click(*INSTALL_BUTTON)
        messages = []
        while True:
            try:
                dialog = installer.wait_dialog(timeout=15)
            except harness.HarnessError:
                break
            messages.append(dialog["text"])
            installer.press_ok()
            prefix.probe("gone", "--hwnd", dialog["hwnd"], "--timeout", 10000, timeout=40)
        self.assertEqual(tree_files(outside), ["mío.txt"], "the outside folder was written to")
        self.assertEqual((outside / "mío.txt").read_bytes(), b"mine\n")
        if link.is_symlink():
            # Wine 8 removes no Unix directory link through any Win32 call (RemoveDirectoryW,
            # DeleteFileW, delete by handle, FSCTL_DELETE_REPARSE_POINT), so the clean-up leaves it;
            # the extraction then refuses to write through it and the install stops, told.
            self.assertTrue(messages and messages[0] == self.THROUGH_LINK + "datos\\niveles\\",
                            f"the messages shown: {messages}")
            self.assert_shows(installer, "not-installed", "Install offered again after the refusal")
            self.assertEqual(prefix.reg_query(GAME_KEY, "Installed"), ("REG_DWORD", "0x0"))
        else:
            # Where the system removes the link with the earlier installation, the game installs whole.
            self.assertEqual(messages, [], "messages during the install")
            self.wait_record_complete(prefix, 120)
            self.assertEqual(tree_differences(reference, installed), ["extra file " + game.SETUP_COPY_NAME],
                             "installed tree against unzip's")
        self.exit_installer(installer)

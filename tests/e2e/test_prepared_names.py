"""Names another program of the user prepared before the elevated installer came: folders in %TEMP%
where the Settings › Apps hand-over could put its copy, each with a decoy program of its own; the
run's log name made a symbolic link and, in another run, a hard link to a file outside %TEMP%; the
desktop's shortcut name a link to an outside file and the Start menu's Tarnwick folder a link to an
outside folder.
The installer uses none of them: the uninstall still works, no decoy changes or runs, the outside
file stays as it was. Each test first shows the prepared name works on a plain program of the
same prefix, so that it proves something."""

import datetime
import hashlib
import os
import re
import shutil
import subprocess
from pathlib import Path, PureWindowsPath

import game
import harness
import settings
from game import INSTALL_BUTTON, MAKER_SITE_HOST, SECOND_SITE_HOST, UNINSTALL_BUTTON, GameTestCase, Layout

UNINSTALLED = "El juego ha sido desinstalado"
DECOY = harness.BIN / "decoy" / "decoy.exe"
# The names the hand-over's copy took before: the process id, which Wine gives in steps of 4.
OLD_PATTERN_PIDS = range(4, 4100, 4)
COPY_FOLDER = re.compile(r"^Quillfen-setup-[0-9a-f]{16}$")
RAN = "C:\\decoys-ran.txt"


def digest(path):
    return hashlib.sha256(Path(path).read_bytes()).hexdigest()


def folder_state(folder):
    """{relative name: sha256} of everything in the folder."""
    return {p.relative_to(folder).as_posix(): digest(p) for p in sorted(Path(folder).rglob("*")) if p.is_file()}


class DecoyFoldersTest(GameTestCase):
    def test_decoy_folders_for_the_copys_names_are_never_used_and_the_uninstall_still_works(self):
        self.assertTrue(DECOY.is_file(), f"{DECOY} is built with win64")
        archive, _ = self.game_archive()
        dist = self.make_dist("dist", archive)
        prefix = self.fresh_prefix()
        installer = self.start_from(prefix, dist)
        self.install(installer)
        harness.wait_until(lambda: settings.uninstall_entry(prefix), 30, "the Uninstall entry", interval=0.5)
        self.exit_installer(installer)
        layout = Layout(prefix)
        temp = settings.temp_folder(prefix)
        temp_unix = game.unix_path(prefix, temp)
        ran = game.unix_path(prefix, RAN)

        # The old names by process id, and names of the pattern the copy follows now.
        names = [f"Quillfen-setup-{pid}" for pid in OLD_PATTERN_PIDS]
        names += [f"Quillfen-setup-{os.urandom(8).hex()}" for _ in range(64)]
        names += ["Quillfen-setup-0000000000000000", "Quillfen-setup-ffffffffffffffff"]
        for name in names:
            folder = temp_unix / name
            folder.mkdir()
            (folder / "marker.txt").write_text(name)
            shutil.copy2(DECOY, folder / game.SETUP_COPY_NAME)
        before = {name: folder_state(temp_unix / name) for name in names}

        # The control: a decoy started as the old hand-over started its copy leaves its marker.
        control = temp_unix / "control"
        control.mkdir()
        shutil.copy2(DECOY, control / game.SETUP_COPY_NAME)
        prefix.wine("cmd", "/c", f"{temp}\\control\\{game.SETUP_COPY_NAME}", timeout=60)
        harness.wait_until(lambda: (control / "ran.txt").exists(), 20, "the control decoy's marker")
        self.assertIn("control", ran.read_text())
        ran.unlink()
        shutil.rmtree(control)

        # As Settings starts the UninstallString: the quoted path, from a folder not the game's.
        command = settings.uninstall_entry(prefix)["UninstallString"][1]
        starter = subprocess.Popen([harness.WINE, command.strip('"')], env=prefix.env, cwd=str(prefix.path),
                                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        self.assertEqual(starter.wait(60), 0, "the game folder's copy hands over and ends with 0")
        window = harness.wait_until(lambda: (settings.setup_windows() or [None])[0], 60, "the installer's window")
        adopted = settings.AdoptedInstaller(prefix, window)
        self.addCleanup(self._end, adopted)
        adopted.wait_painted()
        self.assert_shows(adopted, "installed", "started by its UninstallString")
        adopted.click(*UNINSTALL_BUTTON)
        self.assertEqual(self.answer_messages(adopted, 1), [UNINSTALLED], "messages of the uninstall")
        adopted.wait_exit(30)
        prefix.stop()

        self.assertFalse(layout.unix(layout.install).exists(), "the game's folder is left")
        self.assertIsNone(settings.uninstall_entry(prefix), "the Uninstall entry is left")
        self.assertFalse(ran.exists(), f"a decoy ran: {ran.read_text() if ran.exists() else ''}")
        after = {name: folder_state(temp_unix / name) for name in names}
        changed = [name for name in names if after[name] != before[name]]
        self.assertEqual(changed, [], "decoy folders changed")

        log = settings.log_lines(prefix)
        handed = [line for line in log if "sigue la copia temporal" in line]
        self.assertEqual(len(handed), 1, "\n".join(log))
        copy = PureWindowsPath(handed[0].split('"')[1])
        print(f"     the copy ran from {copy} ({len(names)} decoy folders)")
        self.assertRegex(copy.parent.name, COPY_FOLDER)
        self.assertNotIn(copy.parent.name, names, "the copy went into a decoy folder")
        self.assertEqual(str(copy.parent.parent).lower(), temp.lower().rstrip("\\"))


class LogLinkTest(GameTestCase):
    """The log's names for the next minute and a half (and the old fixed name) are links to a file
    outside %TEMP%: the run writes none of them."""

    def prepare(self, prefix, link):
        temp = settings.temp_folder(prefix)
        temp_unix = game.unix_path(prefix, temp)
        outside = Path(prefix.path) / "drive_c" / "fuera" / "secreto.txt"
        outside.parent.mkdir()
        outside.write_bytes(b"mine\r\n")
        now = datetime.datetime.now()
        names = ["Quillfen-setup.log"]
        for second in range(-2, 90):
            stamp = (now + datetime.timedelta(seconds=second)).strftime("%Y%m%d-%H%M%S")
            names += [f"Quillfen-setup-{stamp}.log", f"Quillfen-setup-{stamp}-2.log",
                      f"Quillfen-setup-{stamp}-3.log"]
        for name in names:
            link(outside, temp_unix / name)
        # The control: a plain program's append to the name reaches the outside file.
        prefix.wine("cmd", "/c", f"echo control>>{temp}\\{names[1]}", timeout=60)
        self.assertIn(b"control", outside.read_bytes(), "the link is followed by cmd /c echo >>")
        outside.write_bytes(b"mine\r\n")
        return temp_unix, outside, set(names)

    def run_once(self, link):
        prefix = self.fresh_prefix()
        temp_unix, outside, prepared = self.prepare(prefix, link)
        installer = self.start_from(prefix, self.make_dist("dist"))
        installer.wait_painted()
        self.assert_shows(installer, "not-installed", "the installer runs")
        self.exit_installer(installer)
        prefix.stop()
        self.assertEqual(outside.read_bytes(), b"mine\r\n", "the outside file was written through a link")
        # A hard link looks like any file: the run's own log is the one name not prepared.
        logs = [p for p in settings.log_files(prefix) if p.name not in prepared]
        print(f"     the run's log: {[p.name for p in logs]}")
        self.assertEqual(len(logs), 1, "one log of the run's own")
        self.assertEqual(logs[0].stat().st_nlink, 1)
        lines = logs[0].read_bytes().decode("utf-8").splitlines()
        self.assertIn("Inicio de quillfen-setup", lines[0])
        self.assertTrue(lines[-1].endswith("Fin, código de salida 0"), lines[-1])

    def test_symbolic_links_at_the_logs_names_are_not_written_through(self):
        self.run_once(lambda target, name: os.symlink(target, name))

    def test_hard_links_at_the_logs_names_are_not_written_through(self):
        self.run_once(lambda target, name: os.link(target, name))


class ShortcutLinkTest(GameTestCase):
    def test_prepared_links_at_the_shortcuts_places_are_never_written_through(self):
        archive, _ = self.game_archive()
        dist = self.make_dist("dist", archive)
        prefix = self.fresh_prefix()
        layout = Layout(prefix)
        outside = Path(prefix.path) / "drive_c" / "fuera"
        (outside / "carpeta").mkdir(parents=True)
        secret = outside / "secreto.txt"
        secret.write_bytes(b"mine\r\n")
        desktop_link = layout.unix(layout.desktop + "\\Quillfen.lnk")
        desktop_link.parent.mkdir(parents=True, exist_ok=True)
        os.symlink(secret, desktop_link)
        tarnwick = layout.unix(layout.programs + "\\Tarnwick")
        tarnwick.parent.mkdir(parents=True, exist_ok=True)
        os.symlink(outside / "carpeta", tarnwick)
        # The control: a plain program's writes through both names reach the outside.
        # (A batch file: cmd would not read the quotes Wine gives a quoted argument.)
        (Path(prefix.path) / "drive_c" / "control.bat").write_text(
            f'echo control>>"{layout.desktop}\\Quillfen.lnk"\r\n'
            f'echo control>>"{layout.programs}\\Tarnwick\\control.txt"\r\n')
        prefix.wine("cmd", "/c", "C:\\control.bat", timeout=60)
        self.assertIn(b"control", secret.read_bytes(), "the file link is followed by cmd /c echo >>")
        self.assertTrue((outside / "carpeta" / "control.txt").exists(), "the folder link is followed")
        secret.write_bytes(b"mine\r\n")
        (outside / "carpeta" / "control.txt").unlink()

        installer = self.start_from(prefix, dist)
        installer.click(*INSTALL_BUTTON)
        seen = self.answer_messages(installer, 4, timeout=120)
        self.assertEqual(seen, ["No se ha podido crear el acceso directo al Juego",
                                "No se ha podido crear el acceso directo a la Ayuda",
                                f"No se ha podido crear el acceso directo a {MAKER_SITE_HOST}",
                                f"No se ha podido crear el acceso directo a {SECOND_SITE_HOST}"],
                         "the menu's shortcuts are told as not made")
        self.wait_record_complete(prefix, 120)
        self.assert_shows(installer, "installed", "the install goes on")
        self.exit_installer(installer)
        prefix.stop()

        self.assertEqual(secret.read_bytes(), b"mine\r\n", "the outside file was written through the desktop link")
        self.assertEqual(sorted(p.name for p in (outside / "carpeta").iterdir()), [],
                         "something was made in the outside folder")
        self.assertFalse(desktop_link.is_symlink(), "the desktop's link name was not replaced")
        self.assertEqual(desktop_link.stat().st_nlink, 1)
        fields = game.lnk_fields(desktop_link)
        print(f"     the desktop's shortcut: {fields}")
        self.assertTrue(desktop_link.read_bytes().startswith(b"L\0\0\0"), "a shell link on the desktop")
        self.assertTrue((fields["target"] or "").lower().endswith("\\quillfen.exe"), fields)
        self.assertEqual(list(desktop_link.parent.glob("~qf*")), [], "a fresh name left behind")

"""Paths another program of the user turns elsewhere while the elevated installer works: a folder
it makes in %TEMP% swapped for a link to an outside folder during the extraction; the installer's
own file renamed aside and another program put at its name once the window shows; the Start menu's
Tarnwick folder and the desktop folder renamed aside and replaced by links to another vendor's
folders before an uninstall; a copy of the installer with one import turned to another DLL put at
its name the moment the run's log appears, before the installer holds its own file. The links are made from the Unix side, as a program of the user
would make them on Windows, and each test first shows, with a plain program of the same prefix or
by reading the name, that the prepared link or swap was really in place while the installer worked.
Nothing outside is deleted, written or copied into Program Files."""

import hashlib
import os
import shutil
import struct
import threading
import time
from pathlib import Path

import game
import harness
import settings
from game import INSTALL_BUTTON, UNINSTALL_BUTTON, GameTestCase, Layout

UNINSTALLED = "El juego ha sido desinstalado"
DECOY = harness.BIN / "decoy" / "decoy.exe"


def digest(path):
    return hashlib.sha256(Path(path).read_bytes()).hexdigest()


def tree_state(root):
    """{relative name: sha256, or "folder"} of everything under root."""
    root = Path(root)
    return {p.relative_to(root).as_posix(): ("folder" if p.is_dir() else digest(p)) for p in sorted(root.rglob("*"))}


def outside_folder(prefix, name):
    """A folder of another program, outside the user's folders, with files and sub-folders."""
    folder = Path(prefix.path) / "drive_c" / "ProgramData" / name
    for rel, data in {"leeme.txt": b"otro\r\n", "Quillfen/Jugar.lnk": b"no es nuestro",
                      "Quillfen/datos.txt": b"datos\r\n", "Quillfen/sub/x.txt": b"x",
                      "Quillfen.lnk": b"tampoco", "sub/y.txt": b"y"}.items():
        (folder / rel).parent.mkdir(parents=True, exist_ok=True)
        (folder / rel).write_bytes(data)
    return folder


def swap_for_link(path, target):
    """Renames path aside and puts a symbolic link to target at its name; gives the aside name."""
    aside = path.with_name(path.name + "-aparte")
    os.rename(path, aside)
    os.symlink(target, path)
    return aside


def sections_of(data):
    """{name: (file offset, size)} of a PE file's sections' data."""
    nt = struct.unpack_from("<I", data, 0x3C)[0]
    count, optional_size = struct.unpack_from("<H", data, nt + 6)[0], struct.unpack_from("<H", data, nt + 20)[0]
    table = nt + 24 + optional_size
    found = {}
    for i in range(count):
        name, _, _, raw_size, raw_at = struct.unpack_from("<8sIIII", data, table + 40 * i)
        found[name.rstrip(b"\0").decode()] = (raw_at, raw_size)
    return found


def import_redirected(data):
    """The program's bytes with its first import's DLL name turned into another DLL's name."""
    nt = struct.unpack_from("<I", data, 0x3C)[0]
    optional = nt + 24
    plus = struct.unpack_from("<H", data, optional)[0] == 0x20B
    imports = struct.unpack_from("<I", data, optional + (112 if plus else 96) + 8)[0]
    table = nt + 24 + struct.unpack_from("<H", data, nt + 20)[0]

    def offset(rva):
        for i in range(struct.unpack_from("<H", data, nt + 6)[0]):
            _, _, va, raw_size, raw_at = struct.unpack_from("<8sIIII", data, table + 40 * i)
            if va <= rva < va + raw_size:
                return raw_at + rva - va
        raise ValueError(f"RVA {rva:#x} in no section")

    name_at = offset(struct.unpack_from("<I", data, offset(imports) + 12)[0])
    length = data.index(b"\0", name_at) - name_at
    planted = b"UXTHEME.dll"[:length]
    altered = bytearray(data)
    altered[name_at:name_at + length] = planted + b"\0" * (length - len(planted))
    return bytes(altered)


class TempWatcher:
    """A program of the user watching its own temporary folder, on a thread of its own from `with`
    to the end of the block; `_watch` is what it does, `before` the names it has seen."""

    def __init__(self, temp):
        self.temp = Path(temp)
        self.before = {p.name for p in self.temp.iterdir()}
        self._done = threading.Event()
        self._thread = threading.Thread(target=self._watch, daemon=True)

    def __enter__(self):
        self._thread.start()
        return self

    def __exit__(self, *exc):
        self._done.set()
        self._thread.join()

    def _watch(self):
        raise NotImplementedError


class ProgramSwapper(TempWatcher):
    """Puts `altered` at the installer's name, the running file renamed aside, the moment a new log
    appears in %TEMP%."""

    def __init__(self, temp, exe, altered):
        super().__init__(temp)
        self.exe, self.altered = Path(exe), altered
        self.swapped = threading.Event()

    def _watch(self):
        while not self._done.is_set() and not self.swapped.is_set():
            if any(settings.LOG_NAME.match(n) for n in os.listdir(self.temp) if n not in self.before):
                os.rename(self.exe, self.exe.with_name("quillfen-setup-aparte.exe"))
                self.exe.write_bytes(self.altered)
                self.swapped.set()
            time.sleep(0.001)


class TempFolderWatcher(TempWatcher):
    """Swaps every new folder that appears in %TEMP% for a link to `target`, as soon as it is seen,
    and notes when."""

    def __init__(self, temp, target, busy=lambda: True):
        super().__init__(temp)
        self.target, self.busy = target, busy
        self.swaps = []  # (name, the installer still busy at that moment)

    def _watch(self):
        while not self._done.is_set():
            for entry in self.temp.iterdir():
                if entry.name in self.before or entry.is_symlink() or not entry.is_dir():
                    continue
                self.before.add(entry.name)
                try:
                    aside = swap_for_link(entry, self.target)
                except OSError:
                    continue  # gone meanwhile
                self.before.add(aside.name)
                self.swaps.append((entry.name, self.busy()))
            time.sleep(0.005)


class TempFolderSwapTest(GameTestCase):
    def test_a_folder_of_the_run_in_temp_swapped_for_a_link_deletes_nothing_outside(self):
        # Large enough that the unpacking lasts while the watcher looks.
        tree = dict(game.GAME_TREE, **{f"datos/grande/{i:02d}.bin": os.urandom(2 << 20) for i in range(12)})
        archive, _ = self.game_archive(tree, store=True)
        dist = self.make_dist("dist", archive)
        prefix = self.fresh_prefix()
        layout = Layout(prefix)
        temp = settings.temp_folder(prefix)
        temp_unix = game.unix_path(prefix, temp)
        temp_unix.mkdir(parents=True, exist_ok=True)
        victim = outside_folder(prefix, "OtherVendor")
        before = tree_state(victim)

        # The control: a folder a plain program makes in %TEMP% is swapped, and the link then leads
        # Windows programs into the outside folder.
        with TempFolderWatcher(temp_unix, victim) as watcher:
            prefix.wine("cmd", "/c", "mkdir", f"{temp}\\Quillfen-control", timeout=60)
            harness.wait_until(lambda: watcher.swaps, 20, "the control folder to be swapped")
            _, listed = prefix.wine("cmd", "/c", "dir", "/b", f"{temp}\\Quillfen-control", timeout=60)
        self.assertIn("leeme.txt", listed, "the swapped link is not followed by cmd /c dir")
        (temp_unix / "Quillfen-control").unlink()
        shutil.rmtree(temp_unix / "Quillfen-control-aparte")

        def unpacking():
            return bool(layout.staging_folders())

        installer = self.start_from(prefix, dist)
        with TempFolderWatcher(temp_unix, victim, busy=unpacking) as watcher:
            with installer.slowed():
                self.install(installer, timeout=300)
        self.exit_installer(installer)
        prefix.stop()
        print(f"     folders swapped for links while the installer ran: {watcher.swaps}")
        for name, busy in watcher.swaps:
            self.assertTrue(busy, f"{name} was swapped only after the unpacking ended: the swap proves nothing")
        self.assertEqual(tree_state(victim), before, "the outside folder changed")


class OwnFileSwapTest(GameTestCase):
    def test_another_program_at_the_installers_name_is_not_copied_for_settings(self):
        self.assertTrue(DECOY.is_file(), f"{DECOY} is built with win64")
        archive, _ = self.game_archive()
        dist = self.make_dist("dist", archive)
        exe = dist / game.SETUP_COPY_NAME
        original = digest(exe)
        prefix = self.fresh_prefix()
        layout = Layout(prefix)
        installer = self.start_from(prefix, dist)

        # Once the window shows: the running file renamed aside, another program at its name.
        os.rename(exe, dist / "quillfen-setup-aparte.exe")
        shutil.copy2(DECOY, exe)
        decoy = digest(DECOY)
        self.assertEqual(digest(exe), decoy, "the decoy is not at the installer's name")

        self.install(installer)
        # Exit's click waits for the install's last step, the copy for Settings.
        self.exit_installer(installer)
        prefix.stop()
        # The control: the decoy held the installer's name all through the install.
        self.assertEqual(digest(exe), decoy, "the installer's name did not hold the decoy to the end")

        copy = layout.unix(layout.install + "\\" + game.SETUP_COPY_NAME)
        entry = settings.uninstall_entry(prefix)
        print(f"     the copy for Settings: {'there' if copy.exists() else 'none'}; "
              f"the entry: {entry.get('UninstallString') if entry else None}")
        if copy.exists():
            self.assertNotEqual(digest(copy), decoy, "the decoy was copied into Program Files")
            self.assertEqual(digest(copy), original, "the copy for Settings is not the installer that ran")
            self.assertIsNotNone(entry, "a copy without its Settings entry")
        else:
            self.assertIsNone(entry, "a Settings entry naming no copy")
        ran = game.unix_path(prefix, "C:\\decoys-ran.txt")
        self.assertFalse(ran.exists(), "the decoy ran")

    def test_a_copy_with_an_import_turned_elsewhere_at_its_name_from_the_start_is_refused(self):
        archive, _ = self.game_archive()
        original = (self.make_dist("plain", archive) / game.SETUP_COPY_NAME).read_bytes()
        altered = import_redirected(original)
        # The control: the copy differs, and only in the import section, which the loader writes.
        idata_at, idata_size = sections_of(original)[".idata"]
        changed = [i for i, (a, b) in enumerate(zip(original, altered)) if a != b]
        self.assertTrue(changed, "the altered copy is the installer")
        self.assertTrue(all(idata_at <= i < idata_at + idata_size for i in changed), "changed outside .idata")
        refused = 'no es el programa que se ejecuta (difiere en la sección ".idata"'
        # The swap must come before the installer holds its file: tried again when it came late.
        for attempt in range(3):
            dist = self.make_dist(f"dist{attempt}", archive)
            exe = dist / game.SETUP_COPY_NAME
            prefix = self.fresh_prefix()
            layout = Layout(prefix)
            temp = game.unix_path(prefix, settings.temp_folder(prefix))
            temp.mkdir(parents=True, exist_ok=True)
            with ProgramSwapper(temp, exe, altered) as swapper:
                installer = self.start_from(prefix, dist)
            self.assertTrue(swapper.swapped.is_set(), "no log appeared: nothing was swapped")
            self.assertEqual(exe.read_bytes(), altered, "the altered copy is not at the installer's name")
            lines = settings.log_lines(prefix)
            if any(refused in line for line in lines):
                break
            print(f"     attempt {attempt + 1}: the copy came after the installer held its file")
            self.exit_installer(installer)
            prefix.stop()
        else:
            self.fail("the altered copy never came before the installer held its file")
        print("     " + next(line for line in lines if refused in line))
        self.install(installer)
        self.exit_installer(installer)
        prefix.stop()
        copy = layout.unix(layout.install + "\\" + game.SETUP_COPY_NAME)
        self.assertFalse(copy.exists(), "a copy of the swapped file went to Program Files")
        self.assertIsNone(settings.uninstall_entry(prefix), "a Settings entry naming the swapped file")


class MenuParentSwapTest(GameTestCase):
    def test_links_at_the_menus_parent_and_the_desktop_lead_the_uninstall_nowhere_outside(self):
        archive, _ = self.game_archive()
        dist = self.make_dist("dist", archive)
        prefix = self.fresh_prefix()
        layout = Layout(prefix)
        installer = self.start_from(prefix, dist)
        self.install(installer)
        self.exit_installer(installer)
        prefix.stop()

        menu_vendor = outside_folder(prefix, "OtherVendor")
        desktop_vendor = outside_folder(prefix, "OtherDesk")
        before = {"menu": tree_state(menu_vendor), "desktop": tree_state(desktop_vendor)}
        tarnwick = layout.unix(layout.programs + "\\Tarnwick")
        desktop = layout.unix(layout.desktop)
        swap_for_link(tarnwick, menu_vendor)
        swap_for_link(desktop, desktop_vendor)
        # The control: Windows programs reach the other vendor's files by the recorded names.
        _, menu_listed = prefix.wine("cmd", "/c", "dir", "/b", layout.menu, timeout=60)
        _, desk_listed = prefix.wine("cmd", "/c", "dir", "/b", layout.desktop, timeout=60)
        self.assertIn("datos.txt", menu_listed, "the menu folder's name does not lead to the other vendor's")
        self.assertIn("leeme.txt", desk_listed, "the desktop's name does not lead to the other folder")

        installer = self.start_from(prefix, dist)
        self.assert_shows(installer, "installed", "started over the installed game")
        installer.click(*UNINSTALL_BUTTON)
        seen = []
        while UNINSTALLED not in seen and len(seen) < 6:
            seen += self.answer_messages(installer, 1)
        print(f"     messages of the uninstall: {seen}")
        self.assertEqual(seen[-1], UNINSTALLED, f"the uninstall ends as ever: {seen}")
        self.assertEqual(installer.wait_exit(30), 0, "exit code after the uninstall")
        prefix.stop()

        # The links were in place for the whole uninstall.
        self.assertTrue(tarnwick.is_symlink(), "the link at the menu's Tarnwick folder is gone")
        self.assertTrue(desktop.is_symlink(), "the link at the desktop is gone")
        after = {"menu": tree_state(menu_vendor), "desktop": tree_state(desktop_vendor)}
        self.assertEqual(after, before, "the other vendor's folders changed")
        self.assertFalse(layout.unix(layout.install).exists(), "the game's folder is left")

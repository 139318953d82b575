"""The game's side of the end-to-end tests: archives packed with Info-ZIP at test time, a
distribution folder of the test's own, and what an install leaves behind, read back from the
prefix without Wine's help where possible: the installed tree (against what unzip makes of the same
archive), the installation record (reg.exe), the shell links (lnkinfo) and the web shortcuts.
"""

import datetime
import filecmp
import os
import re
import shutil
import subprocess
import tempfile
from pathlib import Path, PureWindowsPath

import harness
from harness import GAME_KEY, TITLE
from test_start import StartTestCase

SETUP_EXE = harness.BIN / "quillfen-setup.exe"
# The installer's copy that a finished install leaves in the game's folder, for Settings › Apps.
SETUP_COPY_NAME = "quillfen-setup.exe"
CURRENT_VERSION_KEY = r"HKLM\SOFTWARE\Microsoft\Windows\CurrentVersion"
SHELL_FOLDERS_KEY = r"HKCU\Software\Microsoft\Windows\CurrentVersion\Explorer\Shell Folders"

# Middles of the buttons at their places: Install and Uninstall stand at 231, 80 (126 x 30 and
# 148 x 32), Exit at 304, 120 (50 x 33).
INSTALL_BUTTON = (294, 95)
UNINSTALL_BUTTON = (305, 96)
EXIT_BUTTON = (329, 136)

MAKER_SITE_HOST = "www.tarnwick.example"
SECOND_SITE_HOST = "www.quillfen.example"

# A small game as a real one is laid out: nested folders, an empty folder (saved games), an empty
# file, a Spanish name, bytes of every value. None marks a folder.
GAME_TREE = {
    "quillfen.exe": b"MZ" + bytes(range(256)) * 8,
    "leeme.htm": "<html><body><h1>Quillfen</h1><p>Léeme: cómo se juega.</p></body></html>\r\n".encode(),
    "datos/niveles/nivel1.txt": b"nivel 1\n" * 200,
    "datos/niveles/extra/nivel9.txt": b"\x00\xff" * 1000,
    "datos/graficos/pluma.bmp": bytes((i * 7) % 251 for i in range(20000)),
    "datos/música/canción.txt": "canción de la pluma\n".encode(),
    "datos/vacío.txt": b"",
    "datos/partidas/": None,
}


# --- Archives and trees --------------------------------------------------------------------------


def write_tree(root, tree):
    """Writes {relative posix path: bytes, or None for a folder} under root."""
    root = Path(root)
    for name, data in tree.items():
        path = root / name.rstrip("/")
        if data is None:
            path.mkdir(parents=True, exist_ok=True)
        else:
            path.parent.mkdir(parents=True, exist_ok=True)
            path.write_bytes(data)
    return root


def zip_folder(src, archive, store=False):
    """Packs the folder's content with Info-ZIP zip, folder entries included (-r), no extra
    attributes (-X); deflated unless store."""
    archive = Path(archive).resolve()
    archive.unlink(missing_ok=True)
    args = ["zip", "-q", "-r", "-X"] + (["-0"] if store else []) + [str(archive), "."]
    subprocess.run(args, cwd=str(src), check=True, capture_output=True, timeout=600)
    return archive


def unzip_to(archive, dest):
    """What Info-ZIP unzip makes of the archive: the reference an install is compared with."""
    Path(dest).mkdir(parents=True, exist_ok=True)
    subprocess.run(["unzip", "-q", "-o", str(archive), "-d", str(dest)], check=True, capture_output=True,
                   timeout=600)
    return Path(dest)


def tree_differences(expected, actual):
    """Every difference between two folder trees: entries missing or extra, a file where a folder
    should be, files whose bytes differ. Empty when the trees are equal."""
    expected, actual = Path(expected), Path(actual)

    def entries(root):
        out = {}
        for dirpath, dirnames, filenames in os.walk(root):
            rel = Path(dirpath).relative_to(root)
            for d in dirnames:
                out[(rel / d).as_posix()] = "folder"
            for f in filenames:
                out[(rel / f).as_posix()] = "file"
        return out

    want, got = entries(expected), entries(actual)
    problems = [f"missing {want[n]} {n}" for n in sorted(want.keys() - got.keys())]
    problems += [f"extra {got[n]} {n}" for n in sorted(got.keys() - want.keys())]
    for name in sorted(want.keys() & got.keys()):
        if want[name] != got[name]:
            problems.append(f"{name}: a {got[name]} where a {want[name]} should be")
        elif want[name] == "file" and not filecmp.cmp(expected / name, actual / name, shallow=False):
            problems.append(f"{name}: content differs ({(actual / name).stat().st_size} bytes, "
                            f"expected {(expected / name).stat().st_size})")
    return problems


# --- Reading the prefix --------------------------------------------------------------------------


def unix_path(prefix, windows_path):
    """The prefix's file for a "C:\\..." path. Wine matches names without regard to case, so each
    existing component is looked up that way; the rest is kept as written."""
    win = PureWindowsPath(windows_path)
    if win.drive.upper() != "C:":
        raise ValueError(f"{windows_path}: only drive C: is inside the prefix")
    path = Path(prefix.path) / "drive_c"
    for part in win.parts[1:]:
        match = None
        if path.is_dir():
            match = next((c for c in path.iterdir() if c.name.lower() == part.lower()), None)
        path = match if match is not None else path / part
    return path


def reg_values(prefix, key):
    """{name: (type, data)} of the key's own values as reg.exe lists them, or None when the key is
    missing. The default value is left out."""
    code, out = prefix.wine("reg", "query", key, *harness.reg_view_args(key), check=False)
    if code != 0:
        return None
    values = {}
    for line in out.splitlines():
        if not line.startswith("    "):
            continue  # key names and blank lines
        m = re.match(r"^    (.*?)    (REG_\w+)(?:    (.*))?$", line.rstrip("\r"))
        if m and m.group(1) != "(Default)":
            values[m.group(1)] = (m.group(2), m.group(3) or "")
    return values


def shell_folder(prefix, name):
    """The Windows path of a user shell folder ("Programs", "Desktop"), as the installer reads it."""
    value = prefix.reg_query(SHELL_FOLDERS_KEY, name)
    if value is None:
        raise AssertionError(f"the prefix has no {name} shell folder")
    return value[1]


def short_dates_now():
    """The short date (M/d/yyyy) of today, and of the neighbouring day when close to midnight,
    so that a run across midnight still matches."""
    now = datetime.datetime.now()
    days = {now.date()}
    for delta in (-120, 120):
        days.add((now + datetime.timedelta(seconds=delta)).date())
    return {f"{d.month}/{d.day}/{d.year}" for d in days}


def lnk_fields(path):
    """Target, working folder and description of a .lnk file, as lnkinfo reads it."""
    out = subprocess.run(["lnkinfo", str(path)], capture_output=True, text=True, timeout=30)
    if out.returncode != 0:
        raise AssertionError(f"lnkinfo cannot read {path}: {out.stderr.strip() or out.stdout.strip()}")
    fields = {}
    for line in out.stdout.splitlines():
        m = re.match(r"^\t(Local path|Description|Working directory)\s*: ?(.*)$", line)
        if m and m.group(1) not in fields:
            fields[m.group(1)] = m.group(2)
    return {"target": fields.get("Local path"), "working folder": fields.get("Working directory"),
            "description": fields.get("Description")}


def url_of(path):
    """The address of an Internet Shortcut (.url) file: its URL= line of [InternetShortcut]."""
    section = None
    for line in Path(path).read_bytes().decode("latin-1").splitlines():
        line = line.strip()
        if line.startswith("["):
            section = line
        elif section == "[InternetShortcut]" and line.upper().startswith("URL="):
            return line[4:]
    return None


class Layout:
    """Where an install into this prefix puts things, from the prefix's own shell folders."""

    def __init__(self, prefix, program_files="C:\\Program Files"):
        self.prefix = prefix
        self.install = program_files + "\\Tarnwick\\Quillfen"
        self.maker = program_files + "\\Tarnwick"
        self.programs = shell_folder(prefix, "Programs")
        self.desktop = shell_folder(prefix, "Desktop")
        self.menu = self.programs + "\\Tarnwick\\Quillfen"

    def unix(self, windows_path):
        return unix_path(self.prefix, windows_path)

    def staging_folders(self):
        """The folders a replacement of the game makes beside it (the new game being unpacked, the
        earlier one moved aside), as Unix paths; none once a run is over."""
        maker = self.unix(self.maker)
        return sorted(p for p in maker.glob("~[Qq]uillfen-*") if p.is_dir()) if maker.is_dir() else []

    def shortcut_files(self):
        """{label: Windows path} of the five shortcuts an install makes."""
        return {
            "Jugar": self.menu + "\\Jugar.lnk",
            "Ayuda": self.menu + "\\Ayuda.lnk",
            "escritorio": self.desktop + "\\Quillfen.lnk",
            MAKER_SITE_HOST: f"{self.menu}\\visitar {MAKER_SITE_HOST}.url",
            SECOND_SITE_HOST: f"{self.menu}\\visitar {SECOND_SITE_HOST}.url",
        }

    def existing_shortcuts(self):
        return sorted(label for label, path in self.shortcut_files().items() if self.unix(path).exists())


# --- Test cases ----------------------------------------------------------------------------------


class GameTestCase(StartTestCase):
    """A test with distribution folders of its own (the built installer beside an archive made for
    the test) and prefixes whose desktop is their own."""

    def setUp(self):
        super().setUp()
        self.scratch = Path(tempfile.mkdtemp(prefix="qf-e2e-game-"))
        self.addCleanup(shutil.rmtree, self.scratch, ignore_errors=True)

    def make_dist(self, name, archive=None, archive_bytes=None):
        """A distribution folder: the installer, and beside it quillfen.zip copied from archive,
        written from archive_bytes, or (both None) missing."""
        dist = self.scratch / name
        dist.mkdir(parents=True)
        shutil.copy2(SETUP_EXE, dist / "quillfen-setup.exe")
        if archive is not None:
            shutil.copy2(archive, dist / "quillfen.zip")
        elif archive_bytes is not None:
            (dist / "quillfen.zip").write_bytes(archive_bytes)
        return dist

    def game_archive(self, tree=GAME_TREE, name="game", store=False):
        """quillfen.zip packed by zip from the tree, and the folder that unzip makes of it."""
        src = write_tree(self.scratch / f"{name}-src", tree)
        archive = zip_folder(src, self.scratch / f"{name}.zip", store=store)
        return archive, unzip_to(archive, self.scratch / f"{name}-unzipped")

    def start_from(self, prefix, dist):
        """The installer started from the given distribution folder; ended after the test."""
        installer = harness.Installer(prefix, dist)
        self.addCleanup(self._end, installer)
        return installer.start()

    # Driving it.
    def wait_record_complete(self, prefix, timeout=60):
        """Waits until the install has written its last value (the game key's "Date")."""
        return harness.wait_until(lambda: prefix.reg_query(GAME_KEY, "Date"), timeout,
                                  "the install to write the game key's Date", interval=0.3)

    def install(self, installer, timeout=120):
        """Clicks Install and waits until the record is written and the window shows Uninstall."""
        installer.click(*INSTALL_BUTTON)
        self.wait_record_complete(installer.prefix, timeout)
        self.assert_shows(installer, "installed", "installed look")

    def answer_messages(self, installer, count, timeout=30):
        """Reads and closes the next count message boxes; gives their texts in order."""
        texts = []
        for _ in range(count):
            dialog = installer.wait_dialog(timeout)
            texts.append(dialog["text"])
            installer.press_ok()
            code, _ = installer.prefix.probe("gone", "--hwnd", dialog["hwnd"], "--timeout", 10000, timeout=40)
            if code != 0:
                raise harness.HarnessError(f"the message box {dialog['text']!r} stayed after OK")
        return texts

    def assert_no_message_box(self, installer, what):
        boxes = [r["title"] for r in installer.top_windows(title=TITLE, cls=harness.DIALOG_CLASS) if r["visible"]]
        self.assertEqual(boxes, [], f"{what}: message boxes still showing")

    def exit_installer(self, installer):
        installer.click(*EXIT_BUTTON)
        self.assertEqual(installer.wait_exit(30), 0, "exit code after Exit")


"""What the tests of Settings › Apps, the single instance and the log read from a prefix: the
Uninstall entry (in whichever registry view the installer keeps its record), Wine's own list of
installed programs, the user's temporary folder and the run's log, and the installer's window
found by its title alone (a run started from the game's folder hands over to another process)."""

import datetime
import re
import subprocess
from pathlib import PureWindowsPath

import game
import harness

UNINSTALL_KEY = r"HKLM\SOFTWARE\Microsoft\Windows\CurrentVersion\Uninstall\Quillfen"
# Each run's own log in %TEMP%: Quillfen-setup-YYYYMMDD-HHMMSS.log, then -2, -3... for the same second.
LOG_NAME = re.compile(r"^Quillfen-setup-(\d{8})-(\d{6})(?:-(\d+))?\.log$")


def uninstall_entry(prefix):
    """{name: (type, data)} of the Uninstall entry, from the 64-bit view or else the 32-bit one;
    None when neither has it."""
    for view in ([], ["/reg:32"]):
        code, out = prefix.wine("reg", "query", UNINSTALL_KEY, *view, check=False)
        if code == 0:
            values = {}
            for line in out.splitlines():
                m = re.match(r"^    (.*?)    (REG_\w+)(?:    (.*))?$", line.rstrip("\r"))
                if m and m.group(1) != "(Default)":
                    values[m.group(1)] = (m.group(2), m.group(3) or "")
            return values
    return None


def date_stamps_now():
    """Today as yyyymmdd, and the neighbouring day when close to midnight."""
    now = datetime.datetime.now()
    return {(now + datetime.timedelta(seconds=d)).strftime("%Y%m%d") for d in (-120, 0, 120)}


def installed_programs(prefix):
    """The lines of Wine's own Add/Remove Programs list (uninstaller --list)."""
    _, out = prefix.wine("uninstaller", "--list", timeout=120)
    return [line.rstrip("\r") for line in out.splitlines() if line.strip()]


def temp_folder(prefix):
    """The user's temporary folder (%TEMP%) as a Windows path."""
    # Wine's own exit now and then fails after cmd has printed the folder (ld.so's "Inconsistency
    # detected", exit 127): the printed folder is what counts, and a run without one is tried again.
    for _ in range(3):
        _, out = prefix.wine("cmd", "/c", "echo", "%TEMP%", check=False)
        folders = [line.strip() for line in out.splitlines() if re.match(r"^[A-Za-z]:\\", line.strip())]
        if folders:
            return folders[-1]
    raise harness.HarnessError(f"cmd printed no temporary folder: {out.strip()}")


def log_files(prefix):
    """The runs' logs in the user's temporary folder (Unix paths), oldest first."""
    folder = game.unix_path(prefix, temp_folder(prefix))
    found = []
    for path in folder.iterdir() if folder.is_dir() else []:
        m = LOG_NAME.match(path.name)
        if m and path.is_file() and not path.is_symlink():
            found.append(((m.group(1), m.group(2), int(m.group(3) or 1)), path))
    return [path for _, path in sorted(found)]


def log_lines(prefix):
    """The lines of every run's log in the user's temporary folder, run after run; [] when there is none."""
    lines = []
    for path in log_files(prefix):
        lines += path.read_bytes().decode("utf-8").splitlines()
    return lines


def setup_windows():
    """X ids of the visible installer windows on the display, whichever process shows them."""
    out = subprocess.run(["xdotool", "search", "--onlyvisible", "--name", "^Setup - Quillfen"], capture_output=True,
                         text=True).stdout.split()
    return out


def main_windows(prefix):
    """The installer's visible main windows in the prefix (by their window class, so that a
    message box, captioned with the same title, is not counted)."""
    _, rows = prefix.probe("windows", "--title", harness.TITLE, "--class", harness.WINDOW_CLASS)
    return [r for r in rows if r.get("visible")]


def message_boxes(prefix):
    _, rows = prefix.probe("windows", "--title", harness.TITLE, "--class", harness.DIALOG_CLASS)
    return [r for r in rows if r.get("visible")]


class AdoptedInstaller(harness.Installer):
    """An installer window that a process other than the one started shows (the temporary copy
    that the game folder's copy hands over to). Its end is seen as its window going away."""

    def __init__(self, prefix, window):
        super().__init__(prefix)
        self.window = window

    def running(self):
        return self.window in setup_windows()

    def wait_exit(self, timeout=30):
        harness.wait_until(lambda: not self.running(), timeout, "the installer's window to close")
        return 0

    def kill(self):
        if self.running():
            self.prefix.stop()

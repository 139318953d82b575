"""Drives the real quillfen-setup.exe under Wine on an X display, as a user would.

Standard library only. The display comes from $DISPLAY (scripts/test.sh starts a private Xvfb,
1024x768, white root); prefixes are copies of the project's template prefix (scripts/lib/common.sh).
Everything the installer shows is read back from outside: X window geometry (xdotool), screen
pixels (ImageMagick's import), window texts and regions (e2e_probe.exe, run in the same prefix).
"""

import contextlib
import json
import os
import re
import shutil
import signal
import struct
import subprocess
import tempfile
import threading
import time
import unittest
import zlib
from pathlib import Path

ROOT = Path(__file__).resolve().parents[2]
BUILD = ROOT / "build"
BIN = Path(os.environ.get("QF_BIN", BUILD / "win64"))
DIST = Path(os.environ.get("QF_DIST", BUILD / "dist"))
ARTIFACTS = Path(os.environ.get("QF_E2E_ARTIFACTS", BUILD / "e2e-artifacts"))
PREFIXES = Path(os.environ.get("QF_E2E_PREFIXES", BUILD / "wine" / "e2e"))
# The window inspector: the build's own, unless QF_PROBE names another (the i686 layer uses the
# x86_64 one, which starts in a fraction of the time under the emulator and reads 32-bit windows alike).
PROBE = Path(os.environ.get("QF_PROBE", BIN / "e2e_probe.exe"))
COMMON_SH = ROOT / "scripts" / "lib" / "common.sh"
RESOURCES = ROOT / "resources"

WINE = os.environ.get("WINE", "/usr/lib/wine/wine64")
WINESERVER = os.environ.get("WINESERVER", "/usr/lib/wine/wineserver64")

TITLE = "Setup - Quillfen [www.tarnwick.example]"
WINDOW_CLASS = "QuillfenSetupWindow"
DIALOG_CLASS = "#32770"
WINDOW_SIZE = (638, 342)
GAME_KEY = r"HKLM\SOFTWARE\Tarnwick\Quillfen"
MAKER_KEY = r"HKLM\SOFTWARE\Tarnwick"


def _is_32bit(exe):
    """True when the PE file is an i386 program (the i686 build)."""
    try:
        with open(exe, "rb") as f:
            head = f.read(4096)
        at = struct.unpack_from("<I", head, 0x3C)[0]
        return head[at:at + 4] == b"PE\0\0" and struct.unpack_from("<H", head, at + 4)[0] == 0x14C
    except (OSError, struct.error):
        return False


# The build under test (QF_BIN): the i686 one, which ships, run in a WoW64 prefix (QF_WOW64=1), or
# the x86_64 one that the faster layers run.
INSTALLER_32BIT = _is_32bit(BIN / "quillfen-setup.exe")
# Where a 32-bit program's Program Files is on 64-bit Windows, and the 64-bit program's.
PROGRAM_FILES = "C:\\Program Files (x86)" if INSTALLER_32BIT else "C:\\Program Files"
# The record lives in the 32-bit registry view for both builds; everything else is read in the
# installer's own view: the 32-bit one for the i686 build, the 64-bit one for the x86_64 build.
RECORD_KEYS = (MAKER_KEY,)


def reg_view_args(key):
    """reg.exe's view switch for a key: "/reg:32" for the record's keys and for every key the i686
    installer reads, the default view otherwise."""
    lowered = key.lower()
    record = any(lowered == k.lower() or lowered.startswith(k.lower() + "\\") for k in RECORD_KEYS)
    return ["/reg:32"] if record or INSTALLER_32BIT else []


class HarnessError(AssertionError):
    """Something the harness waited for did not happen; a test failure, not a crash."""


def wait_until(condition, timeout, what, interval=0.1):
    """Polls condition() until it gives a true value, which is returned; HarnessError on timeout."""
    deadline = time.monotonic() + timeout
    while True:
        value = condition()
        if value:
            return value
        if time.monotonic() >= deadline:
            raise HarnessError(f"timed out after {timeout:.0f} s waiting for {what}")
        time.sleep(interval)


def _run(args, env=None, timeout=60, check=True, input=None):
    proc = subprocess.run([str(a) for a in args], env=env, capture_output=True, text=True, timeout=timeout,
                          input=input)
    if check and proc.returncode != 0:
        raise HarnessError(f"{' '.join(map(str, args))} exited {proc.returncode}: {proc.stderr.strip()}")
    return proc


# --- Wine prefixes -------------------------------------------------------------------------------


class Prefix:
    """A Wine prefix of the test's own, copied from the project's template. A bare name lands
    under build/wine/e2e/; an absolute path is used as it is."""

    def __init__(self, name):
        self.path = PREFIXES / name  # an absolute name replaces the base
        self.env = dict(os.environ)
        self.env.update(WINEPREFIX=str(self.path), WINEDEBUG="-all", WINEDLLOVERRIDES="mscoree=;mshtml=;winemenubuilder.exe=d",
                        WINEARCH="win64")

    def make_fresh(self):
        """A new copy of the template, with the settings of a default Windows installation (keyboard
        cues hidden until a key is used): the one way every script and test makes a prefix."""
        _run(["bash", "-c", 'source "$0" && qf_fresh_prefix "$1"', COMMON_SH, self.path], timeout=600)
        return self

    def set_keyboard_cues(self, always):
        """SPI_GETKEYBOARDCUES (bit 0x20 of UserPreferencesMask's first byte), written into the
        prefix's user.reg; only while none of the prefix's programs runs."""
        user_reg = self.path / "user.reg"
        text = user_reg.read_text(encoding="utf-8", errors="surrogateescape")
        m = re.search(r'^("UserPreferencesMask"=hex:)([0-9a-f]{2})', text, re.M)
        if not m:
            raise HarnessError(f"{user_reg} holds no UserPreferencesMask")
        first = int(m.group(2), 16)
        first = first | 0x20 if always else first & ~0x20
        text = text[:m.start(2)] + f"{first:02x}" + text[m.end(2):]
        user_reg.write_text(text, encoding="utf-8", errors="surrogateescape")

    def wine(self, *args, timeout=60, check=True, cwd=None):
        """Runs a Wine program to its end; gives (exit code, its output). The output goes through a
        file, not a pipe: the Wine services that the first program of a prefix starts inherit its
        handles and live on, and a pipe would not close until they end."""
        with tempfile.TemporaryFile() as out_file:
            proc = subprocess.run([WINE, *map(str, args)], env=self.env, stdout=out_file, stderr=subprocess.STDOUT,
                                  stdin=subprocess.DEVNULL, timeout=timeout, cwd=cwd)
            out_file.seek(0)
            out = out_file.read().decode("utf-8", "replace")
        if check and proc.returncode != 0:
            raise HarnessError(f"wine {' '.join(map(str, args))} exited {proc.returncode}: {out.strip()}")
        return proc.returncode, out

    def start(self, exe, cwd):
        return subprocess.Popen([WINE, str(exe)], env=self.env, cwd=str(cwd), stdout=subprocess.DEVNULL,
                                stderr=subprocess.DEVNULL)

    def stop(self):
        """Ends every process of the prefix and waits until its server has written the registry."""
        subprocess.run([WINESERVER, "-k"], env=self.env, capture_output=True)
        subprocess.run([WINESERVER, "-w"], env=self.env, capture_output=True)

    def remove(self):
        self.stop()
        shutil.rmtree(self.path, ignore_errors=True)

    # Registry, through Wine's own reg.exe: the record's keys in the 32-bit view, the rest in the
    # installer's own view (reg_view_args).
    def reg_add(self, key, name, kind, data):
        self.wine("reg", "add", key, "/v", name, "/t", kind, "/d", data, "/f", *reg_view_args(key))

    def reg_add_key(self, key):
        self.wine("reg", "add", key, "/f", *reg_view_args(key))

    def reg_delete_key(self, key):
        self.wine("reg", "delete", key, "/f", *reg_view_args(key), check=False)

    def reg_query(self, key, name, view=None):
        """(type, data) of the value as reg.exe prints it, or None when the key or value is missing.
        The registry view is the one the installer uses for that key, unless `view` ("/reg:32",
        "/reg:64") says otherwise."""
        code, out = self.wine("reg", "query", key, "/v", name, *([view] if view else reg_view_args(key)),
                              check=False)
        if code != 0:
            return None
        for line in out.splitlines():
            parts = line.strip().split(None, 2)
            if len(parts) >= 2 and parts[0].lower() == name.lower() and parts[1].startswith("REG_"):
                return parts[1], parts[2] if len(parts) > 2 else ""
        return None

    # The probe, in the same prefix so that it sees the installer's windows.
    def probe(self, *args, timeout=30):
        """Runs e2e_probe.exe; gives (exit code, list of JSON objects it printed)."""
        code, out = self.wine(PROBE, *args, timeout=timeout, check=False)
        rows = [json.loads(line) for line in out.splitlines() if line.startswith("{")]
        return code, rows


# --- Screen --------------------------------------------------------------------------------------


class Image:
    """An RGB picture: the screen, or a bitmap from resources/."""

    def __init__(self, width, height, rgb):
        self.width, self.height, self.rgb = width, height, rgb

    def pixel(self, x, y):
        if not (0 <= x < self.width and 0 <= y < self.height):
            raise IndexError(f"pixel ({x}, {y}) outside {self.width}x{self.height}")
        i = (y * self.width + x) * 3
        return tuple(self.rgb[i:i + 3])

    def crop(self, x, y, w, h):
        rows = [self.rgb[((y + r) * self.width + x) * 3:((y + r) * self.width + x + w) * 3] for r in range(h)]
        return Image(w, h, b"".join(rows))

    def matching_fraction(self, other):
        """Share of pixels equal in both pictures of one size."""
        if (self.width, self.height) != (other.width, other.height):
            raise ValueError("pictures differ in size")
        same = sum(1 for i in range(0, len(self.rgb), 3) if self.rgb[i:i + 3] == other.rgb[i:i + 3])
        return same / (self.width * self.height)

    def count(self, predicate):
        return sum(1 for i in range(0, len(self.rgb), 3) if predicate(tuple(self.rgb[i:i + 3])))

    def save_png(self, path):
        path = Path(path)
        path.parent.mkdir(parents=True, exist_ok=True)
        stride = self.width * 3
        raw = b"".join(b"\0" + self.rgb[r * stride:(r + 1) * stride] for r in range(self.height))

        def chunk(tag, data):
            return struct.pack(">I", len(data)) + tag + data + struct.pack(">I", zlib.crc32(tag + data))

        png = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", self.width, self.height, 8, 2, 0, 0, 0))
        png += chunk(b"IDAT", zlib.compress(raw, 6)) + chunk(b"IEND", b"")
        path.write_bytes(png)
        return path


def screenshot():
    """The whole X screen, read through a binary PPM from ImageMagick's import."""
    data = subprocess.run(["import", "-window", "root", "-depth", "8", "ppm:-"], capture_output=True, check=True,
                          timeout=30).stdout
    m = re.match(rb"P6\s+(\d+)\s+(\d+)\s+(\d+)\s", data)
    if not m or m.group(3) != b"255":
        raise HarnessError("import gave no 8-bit PPM")
    w, h = int(m.group(1)), int(m.group(2))
    return Image(w, h, data[m.end():m.end() + w * h * 3])


def screen_size():
    out = _run(["xdotool", "getdisplaygeometry"]).stdout.split()
    return int(out[0]), int(out[1])


def load_bmp(path):
    """A bottom-up or top-down uncompressed 24-bit BMP."""
    data = Path(path).read_bytes()
    if data[:2] != b"BM":
        raise ValueError(f"{path}: not a BMP")
    offset = struct.unpack_from("<I", data, 10)[0]
    width, height, _, bpp, compression = struct.unpack_from("<iiHHI", data, 18)
    if bpp != 24 or compression != 0:
        raise ValueError(f"{path}: {bpp} bits, compression {compression}; expected plain 24-bit")
    stride = (width * 3 + 3) & ~3
    rows = []
    for r in range(abs(height)):
        src = r if height < 0 else abs(height) - 1 - r
        line = data[offset + src * stride:offset + src * stride + width * 3]
        rows.append(bytes(b for i in range(0, len(line), 3) for b in (line[i + 2], line[i + 1], line[i])))
    return Image(width, abs(height), b"".join(rows))


# --- Resources -----------------------------------------------------------------------------------


def resource_file(resource_id):
    """The file in resources/ that quillfen-setup.rc names for a resource id, or None. A picture the
    .rc names as <name>.dibz is packed by the build from resources/<name>.bmp: that .bmp."""
    rc = RESOURCES / "quillfen-setup.rc"
    if not rc.exists():
        return None
    m = re.search(rf'^\s*{re.escape(resource_id)}\s+\w+\s+"([^"]+)"', rc.read_text(errors="replace"), re.M)
    if not m:
        return None
    name = m.group(1)
    if name.endswith(".dibz"):
        name = name[:-len(".dibz")] + ".bmp"
    path = (rc.parent / name).resolve()
    return path if path.exists() else None


def resource_picture(resource_id):
    """The picture the .rc names for a resource id, loaded; a missing one fails the test."""
    path = resource_file(resource_id)
    if path is None:
        raise AssertionError(f"resources/quillfen-setup.rc names no existing file for {resource_id}")
    return load_bmp(path)


def load_mask(path):
    """The stored window region: (bounding box, list of rectangles), each (left, top, right, bottom)."""
    data = Path(path).read_bytes()
    n, size, kind, count, rgn_size = struct.unpack_from("<IIIII", data, 0)
    if n == 0:
        return None, []
    bbox = struct.unpack_from("<iiii", data, 20)
    rects = [struct.unpack_from("<iiii", data, 36 + 16 * i) for i in range(count)]
    return bbox, rects


# --- The installer -------------------------------------------------------------------------------


class Installer:
    """One run of quillfen-setup.exe from the distribution folder, in a prefix."""

    def __init__(self, prefix, dist=DIST):
        self.prefix = prefix
        self.dist = Path(dist)
        self.proc = None
        self.window = None

    def start(self, timeout=60):
        exe = self.dist / "quillfen-setup.exe"
        if not exe.exists():
            raise HarnessError(f"{exe} is missing: run scripts/make-dist.sh")
        self.proc = self.prefix.start(exe, self.dist)
        self.window = self.find_window(timeout)
        self.wait_painted()
        return self

    def wait_painted(self, timeout=10):
        """Waits until the window's area of the screen holds still: mapped is not yet painted."""
        last = [None]

        def still():
            area = self.client_shot().rgb
            same = area == last[0]
            last[0] = area
            return same

        wait_until(still, timeout, "the window to be painted", interval=0.2)

    def find_window(self, timeout=60):
        def found():
            if self.proc.poll() is not None:
                raise HarnessError(f"the installer exited with code {self.proc.returncode} before its window showed")
            # By process too: a window of another run on the same display must not be taken.
            out = subprocess.run(["xdotool", "search", "--pid", str(self.proc.pid), "--onlyvisible", "--name",
                                  "^Setup - Quillfen"], capture_output=True, text=True).stdout.split()
            return out[0] if out else None

        return wait_until(found, timeout, "the installer's window")

    def running(self):
        return self.proc is not None and self.proc.poll() is None

    def still_running_after(self, seconds):
        """True when the program has not ended within the given time."""
        try:
            self.proc.wait(seconds)
            return False
        except subprocess.TimeoutExpired:
            return True

    def geometry(self):
        """(x, y, width, height) of the installer's X window on the screen."""
        out = _run(["xdotool", "getwindowgeometry", "--shell", self.window]).stdout
        g = dict(line.split("=", 1) for line in out.split() if "=" in line)
        return int(g["X"]), int(g["Y"]), int(g["WIDTH"]), int(g["HEIGHT"])

    def settled_geometry(self, pause=0.3):
        """The geometry if it holds still for a moment, else None."""
        first = self.geometry()
        time.sleep(pause)
        return first if self.geometry() == first else None

    def title(self):
        return _run(["xdotool", "getwindowname", self.window]).stdout.rstrip("\n")

    def to_screen(self, x, y):
        wx, wy, _, _ = self.geometry()
        return wx + x, wy + y

    def client_shot(self, shot=None):
        """The window's 638x342 area of a screenshot."""
        shot = shot or screenshot()
        wx, wy, w, h = self.geometry()
        return shot.crop(wx, wy, w, h)

    def _move_to(self, sx, sy):
        """xdotool arguments that bring the pointer to (sx, sy) and wait until it is there.
        A --sync move to where the pointer already is would wait for a motion that never comes,
        so the pointer steps aside first."""
        out = _run(["xdotool", "getmouselocation", "--shell"]).stdout
        at = dict(line.split("=", 1) for line in out.split() if "=" in line)
        aside = ["mousemove", "--sync", sx + 1, sy] if (int(at["X"]), int(at["Y"])) == (sx, sy) else []
        return ["xdotool", *aside, "mousemove", "--sync", sx, sy, "sleep", "0.15"]

    def click(self, x, y):
        """A left click at client coordinates: move, press, release."""
        sx, sy = self.to_screen(x, y)
        _run(self._move_to(sx, sy) + ["mousedown", "1", "sleep", "0.1", "mouseup", "1"])

    def drag(self, x, y, dx, dy, steps=10):
        """Presses the left button at client (x, y), moves by (dx, dy) in steps, releases."""
        sx, sy = self.to_screen(x, y)
        args = self._move_to(sx, sy) + ["mousedown", "1", "sleep", "0.3"]
        for i in range(1, steps + 1):
            args += ["mousemove", sx + dx * i // steps, sy + dy * i // steps, "sleep", "0.05"]
        args += ["sleep", "0.3", "mouseup", "1"]
        _run(args)

    def key(self, keys):
        """Presses keys (xdotool's names: "alt+F4") in the installer's window. With no window manager
        the window gets the X focus first; the keys then reach it."""
        _run(["xdotool", "windowfocus", self.window, "sleep", "0.3", "key", "--clearmodifiers", keys, "sleep", "0.2"])
    def press_keys(self, *keys):
        """Gives the window the X focus (no window manager does it here), then presses the keys
        one after another, as xdotool names them ("Tab", "shift+Tab", "Return", "space", "Escape")."""
        _run(["xdotool", "windowfocus", "--sync", self.window, "sleep", "0.2"])
        for key in keys:
            _run(["xdotool", "key", "--delay", "80", key, "sleep", "0.3"])

    def wait_exit(self, timeout=30):
        try:
            return self.proc.wait(timeout)
        except subprocess.TimeoutExpired:
            raise HarnessError(f"the installer still runs {timeout} s later") from None

    @contextlib.contextmanager
    def slowed(self, runs=0.02, pauses=0.18):
        """Runs the installer in short slices (SIGSTOP / SIGCONT on its process), so that what it does
        takes about (runs + pauses) / runs times as long: an extraction on both cores of an idle
        machine is otherwise over before a screenshot or a close can be tried during it. The window
        stays on the screen as last painted while the process is stopped."""
        done = threading.Event()

        def alternate():
            while not done.is_set():
                try:
                    os.kill(self.proc.pid, signal.SIGSTOP)
                    done.wait(pauses)
                    os.kill(self.proc.pid, signal.SIGCONT)
                except ProcessLookupError:
                    return
                done.wait(runs)

        slicer = threading.Thread(target=alternate, daemon=True)
        slicer.start()
        try:
            yield self
        finally:
            done.set()
            slicer.join()
            if self.running():
                os.kill(self.proc.pid, signal.SIGCONT)

    def kill(self):
        if self.running():
            self.prefix.stop()
            try:
                self.proc.wait(10)
            except subprocess.TimeoutExpired:
                self.proc.kill()

    # Through the probe.
    def top_windows(self, **filt):
        code, rows = self.prefix.probe("windows", *_filter_args(**filt))
        return rows

    def wait_dialog(self, timeout=20):
        """The program's message box (a dialog captioned with the title), with its controls."""
        code, rows = self.prefix.probe("wait", "--title", TITLE, "--class", DIALOG_CLASS, "--timeout",
                                       int(timeout * 1000), timeout=timeout + 30)
        if code != 0 or not rows:
            raise HarnessError("no message box showed")
        dialog = rows[0]
        _, controls = self.prefix.probe("controls", "--hwnd", dialog["hwnd"])
        dialog["controls"] = controls
        dialog["text"] = "\n".join(c["text"] for c in controls if c["class"].lower() == "static" and c["text"])
        return dialog

    def press_ok(self, timeout=20):
        code, _ = self.prefix.probe("press-ok", "--title", TITLE, "--class", DIALOG_CLASS, "--timeout",
                                    int(timeout * 1000), timeout=timeout + 30)
        if code != 0:
            raise HarnessError("found no message box to press OK on")

    def region(self):
        code, rows = self.prefix.probe("region", "--title", TITLE, "--class", WINDOW_CLASS, "--rects")
        if code != 0 or not rows:
            raise HarnessError("the probe found no installer window")
        return rows[0]


def _filter_args(title=None, contains=None, cls=None):
    args = []
    if title is not None:
        args += ["--title", title]
    if contains is not None:
        args += ["--contains", contains]
    if cls is not None:
        args += ["--class", cls]
    return args


# --- Test cases ----------------------------------------------------------------------------------

def artifact_dir(test_id):
    return ARTIFACTS / re.sub(r"[^A-Za-z0-9_.-]+", "_", test_id)


class InstallerTestCase(unittest.TestCase):
    """Gives each test fresh prefixes, installers that are ended afterwards whatever happened, and
    screenshots saved under build/e2e-artifacts/<test>/ (the runner deletes a passing test's)."""

    def setUp(self):
        self._shots = 0
        self._installers = []
        self.artifacts = artifact_dir(self.id())
        shutil.rmtree(self.artifacts, ignore_errors=True)

    def fresh_prefix(self, tag="p"):
        prefix = Prefix(re.sub(r"[^A-Za-z0-9_.-]+", "_", f"{self.id().split('.', 1)[-1]}-{tag}"))
        prefix.make_fresh()
        self.addCleanup(prefix.remove)
        return prefix

    def start_installer(self, prefix):
        installer = Installer(prefix)
        self._installers.append(installer)
        self.addCleanup(self._end, installer)
        return installer.start()

    def _end(self, installer):
        if installer.running():
            try:
                self.shot("left-running")
            except Exception:  # noqa: BLE001  (a missing shot must not hide the real failure)
                pass
            installer.kill()

    def shot(self, label, image=None):
        """A screenshot (or the one given), saved as the next numbered PNG of this test."""
        image = image or screenshot()
        self._shots += 1
        image.save_png(self.artifacts / f"{self._shots:02d}-{re.sub(r'[^A-Za-z0-9_.-]+', '_', label)}.png")
        return image

    def shot_until(self, label, check, timeout=5):
        """Takes screenshots until check(image) gives None (all is as expected) or the time runs
        out; saves the last one and gives check's last complaint (None when satisfied)."""
        deadline = time.monotonic() + timeout
        while True:
            image = screenshot()
            complaint = check(image)
            if complaint is None or time.monotonic() >= deadline:
                self.shot(label, image)
                return complaint
            time.sleep(0.3)

#!/usr/bin/env python3
"""Walks through what the installer can do, without a user: start it in a prefix with no record,
install the game, read back what the install left (tree, record, shortcuts), leave by Exit, start
again and uninstall, and read back what is left. Saves a screenshot of each look and prints where
they are.

Called by scripts/run.sh when there is no display (under a private Xvfb). Each step is one entry
of STEPS: a name and a function of the walk; a step that fails raises, which ends the walk with
a last screenshot and exit code 1.
"""

import argparse
import sys
import tempfile
import time
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))
import harness  # noqa: E402
from game import (EXIT_BUTTON, INSTALL_BUTTON, SETUP_COPY_NAME, UNINSTALL_BUTTON, Layout, lnk_fields,  # noqa: E402
                  reg_values, tree_differences, unzip_to, url_of)
from harness import GAME_KEY, MAKER_KEY, HarnessError  # noqa: E402
from test_extraction_look import (GAUGE_LEFT, GAUGE_TOP, GAUGE_WIDTH, filled_columns, gauge_complaints,  # noqa: E402
                                  info_complaints)
from test_start import Artwork  # noqa: E402
from test_uninstall import UNINSTALLED  # noqa: E402

GAME_VALUES = ("Installed", "Path", "ProgramPath", "Date")
MAKER_VALUES = ("Path", "Date")
INSTALL_TIMEOUT = 120
# Screenshots kept while the gauge shows; the demo game unpacks in a moment, so few are taken.
MAX_GAUGE_FRAMES = 100


def say(text=""):
    print(text, flush=True)


def look_differences(client, look):
    """How many pixels inside the window's mask differ from the look's artwork."""
    art = Artwork.get()
    expected = art.expected(look)
    w = client.width
    bad = 0
    for left, top, right, bottom in art.rects:
        left, right = max(left, 0), min(right, w)
        for y in range(max(top, 0), min(bottom, client.height)):
            start, end = (y * w + left) * 3, (y * w + right) * 3
            if client.rgb[start:end] != expected.rgb[start:end]:
                bad += sum(1 for i in range(start, end, 3) if client.rgb[i:i + 3] != expected.rgb[i:i + 3])
    return bad


def gauge_shown(client):
    """True when the gauge's black top edge is on the window: the install is under way."""
    start = (GAUGE_TOP * client.width + GAUGE_LEFT) * 3
    return client.rgb[start:start + GAUGE_WIDTH * 3] == bytes(GAUGE_WIDTH * 3)


class Walk:
    def __init__(self, prefix, dist, out):
        self.prefix, self.dist, self.out = prefix, Path(dist).resolve(), Path(out)
        self.installer = None
        self.layout = None
        self.shots = []

    def save(self, label, image):
        path = self.out / f"{len(self.shots) + 1:02d}-{label}.png"
        image.save_png(path)
        self.shots.append(path)
        return path

    def look(self, label):
        """The whole screen, saved."""
        return self.save(label, harness.screenshot())

    def start(self):
        self.installer = harness.Installer(self.prefix, self.dist).start()

    def wait_look(self, look, timeout=10):
        """The window's area once it shows the look exactly; HarnessError when it does not."""
        last = [None]

        def shows():
            client = self.installer.client_shot()
            last[0] = look_differences(client, look)
            return client if last[0] == 0 else None

        try:
            return harness.wait_until(shows, timeout, f"the {look} look", interval=0.2)
        except HarnessError:
            raise HarnessError(f"the window does not show the {look} look: {last[0]} pixels differ") from None

    def exit_code_after(self, what, timeout=30):
        code = self.installer.wait_exit(timeout)
        if code != 0:
            raise HarnessError(f"the installer ended with code {code} after {what}")
        say("  the installer ended with code 0")


# --- Steps ---------------------------------------------------------------------------------------


def start_without_record(walk):
    if reg_values(walk.prefix, GAME_KEY) is not None:
        raise HarnessError(f"the new prefix already has {GAME_KEY}")
    walk.start()
    walk.save("not-installed", walk.wait_look("not-installed"))


def install(walk):
    installer = walk.installer
    wx, wy, w, h = installer.geometry()
    installer.click(*INSTALL_BUTTON)
    # Screenshots as fast as they come until the window shows Uninstall; the ones with the
    # gauge on them are judged afterwards, so that judging costs no frames.
    frames, shots = [], 0
    deadline = time.monotonic() + INSTALL_TIMEOUT
    while True:
        client = harness.screenshot().crop(wx, wy, w, h)
        shots += 1
        if gauge_shown(client):
            if len(frames) < MAX_GAUGE_FRAMES:
                frames.append(client)
        elif look_differences(client, "installed") == 0:
            break
        if time.monotonic() >= deadline:
            raise HarnessError(f"the window showed no Uninstall within {INSTALL_TIMEOUT} s of the click on Install")

    background = Artwork.get().expected("not-installed")

    def rank(frame):
        # Best: gauge drawn midway with a file name under it, filled nearest to half.
        return (not gauge_complaints(frame), not info_complaints(frame, background),
                -abs(filled_columns(frame) - (GAUGE_WIDTH - 2) // 2))

    if frames:
        best = max(frames, key=rank)
        walk.save("installing", best)
        gauge_ok, info_ok, _ = rank(best)
        say(f"  {len(frames)} of {shots} screenshots caught the gauge; the one kept is filled "
            f"{filled_columns(best)} of {GAUGE_WIDTH - 2} columns"
            + ("" if gauge_ok and info_ok else " (not midway with a file name: the demo game unpacks too fast)"))
    else:
        say(f"  the install was over before any of {shots} screenshots caught the gauge: no installing shot")

    harness.wait_until(lambda: walk.prefix.reg_query(GAME_KEY, "Installed") == ("REG_DWORD", "0x1")
                       and walk.prefix.reg_query(GAME_KEY, "Date"), 60, "the record to say Installed = 1",
                       interval=0.3)
    walk.save("installed", walk.wait_look("installed"))
    say("  the record says Installed = 1 and the window shows Uninstall")


def show_installed_tree(walk):
    walk.layout = layout = Layout(walk.prefix)
    root = layout.unix(layout.install)
    if not root.is_dir():
        raise HarnessError(f"no installation folder {layout.install}")
    say(f"  {layout.install}")
    for path in sorted(root.rglob("*"), key=lambda p: p.relative_to(root).parts):
        rel = "\\".join(path.relative_to(root).parts)
        say(f"    {rel}\\" if path.is_dir() else f"    {rel:<40} {path.stat().st_size:>9} bytes")
    with tempfile.TemporaryDirectory(prefix="qf-walk-") as scratch:
        differences = tree_differences(unzip_to(walk.dist / "quillfen.zip", scratch), root)
    # Beside the game, the installer keeps its own copy, which Settings › Apps starts to uninstall.
    copy = root / SETUP_COPY_NAME
    differences = [d for d in differences if d != f"extra file {SETUP_COPY_NAME}"]
    if differences:
        raise HarnessError(f"the installed tree differs from what unzip makes of quillfen.zip: {differences}")
    if not copy.is_file() or copy.read_bytes() != (walk.dist / "quillfen-setup.exe").read_bytes():
        raise HarnessError(f"{layout.install}\\{SETUP_COPY_NAME} is not a copy of the installer")
    say(f"  (the same files as unzip makes of quillfen.zip, and {SETUP_COPY_NAME}: the installer's own copy)")


def print_key(prefix, key, names):
    values = reg_values(prefix, key)
    say(f"  {key}" + ("" if values is not None else ": missing"))
    for name in names if values is not None else ():
        kind, data = values.get(name, ("(missing)", ""))
        say(f"    {name:<12} {kind:<10} {data}")
    return values


def show_record(walk):
    game = print_key(walk.prefix, GAME_KEY, GAME_VALUES)
    maker = print_key(walk.prefix, MAKER_KEY, MAKER_VALUES)
    missing = [f"{GAME_KEY}\\{n}" for n in GAME_VALUES if n not in (game or {})]
    missing += [f"{MAKER_KEY}\\{n}" for n in MAKER_VALUES if n not in (maker or {})]
    if missing:
        raise HarnessError(f"the record lacks {', '.join(missing)}")


def show_shortcut(layout, windows_path):
    path = layout.unix(windows_path)
    say(f"  {windows_path}")
    if path.suffix.lower() == ".lnk":
        for field, value in lnk_fields(path).items():
            say(f"    {field:<15} {value}")
    elif path.suffix.lower() == ".url":
        say(f"    URL={url_of(path)}")


def show_shortcuts(walk):
    layout = walk.layout
    menu = layout.unix(layout.menu)
    desktop_link = layout.desktop + "\\Quillfen.lnk"
    if not menu.is_dir():
        raise HarnessError(f"no menu folder {layout.menu}")
    if not layout.unix(desktop_link).is_file():
        raise HarnessError(f"no desktop shortcut {desktop_link}")
    for name in sorted(p.name for p in menu.iterdir()):
        show_shortcut(layout, f"{layout.menu}\\{name}")
    show_shortcut(layout, desktop_link)


def leave_by_exit(walk):
    walk.installer.click(*EXIT_BUTTON)
    walk.exit_code_after("Exit")


def start_again(walk):
    walk.start()
    walk.save("installed-on-restart", walk.wait_look("installed"))
    say("  the window shows Uninstall")


def uninstall(walk):
    installer = walk.installer
    installer.click(*UNINSTALL_BUTTON)
    dialog = installer.wait_dialog(30)
    say(f"  message box: {dialog['text']!r}")
    # The screen around the window and the box.
    shot = harness.screenshot()
    wx, wy, w, h = installer.geometry()
    left, top, right, bottom = dialog["rect"]
    left, top = max(min(left, wx) - 10, 0), max(min(top, wy) - 10, 0)
    right, bottom = min(max(right, wx + w) + 10, shot.width), min(max(bottom, wy + h) + 10, shot.height)
    walk.save("uninstalled-message", shot.crop(left, top, right - left, bottom - top))
    if dialog["text"] != UNINSTALLED:
        raise HarnessError(f"the message box says {dialog['text']!r}, not {UNINSTALLED!r}")
    installer.press_ok()
    walk.exit_code_after("OK on the message box")


def show_what_is_left(walk):
    layout = walk.layout
    left = []
    for what, windows_path in (("game folder", layout.install), ("menu folder", layout.menu),
                               ("desktop shortcut", layout.desktop + "\\Quillfen.lnk")):
        there = layout.unix(windows_path).exists()
        say(f"  {what:<17} {windows_path}: {'still there' if there else 'gone'}")
        if there:
            left.append(windows_path)
    game = reg_values(walk.prefix, GAME_KEY)
    say(f"  {'game key':<17} {GAME_KEY}: {'still there' if game is not None else 'gone'}")
    if game is not None:
        left.append(GAME_KEY)
    maker = print_key(walk.prefix, MAKER_KEY, MAKER_VALUES)
    if left:
        raise HarnessError(f"the uninstall left {', '.join(left)}")
    if maker is None:
        raise HarnessError(f"the uninstall removed {MAKER_KEY}, which stays")


STEPS = [
    ("start with no installation record", start_without_record),
    ("install", install),
    ("the installed tree", show_installed_tree),
    ("the installation record", show_record),
    ("the shortcuts", show_shortcuts),
    ("leave by Exit", leave_by_exit),
    ("start again", start_again),
    ("uninstall", uninstall),
    ("what is left", show_what_is_left),
]


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--prefix", required=True, help="the Wine prefix to run in (absolute path)")
    parser.add_argument("--dist", default=str(harness.DIST), help="the distribution folder")
    parser.add_argument("--out", required=True, help="where the screenshots go")
    args = parser.parse_args()

    out = Path(args.out)
    out.mkdir(parents=True, exist_ok=True)
    for old in out.glob("*.png"):
        old.unlink()
    walk = Walk(harness.Prefix(args.prefix), args.dist, out)
    failed, done = None, 0
    for name, step in STEPS:
        say(f"run: {name}")
        try:
            step(walk)
            done += 1
        except Exception as e:  # noqa: BLE001  (any failure ends the walk with a last look)
            failed = f"{name}: {e}"
            try:
                walk.look("failed")
            except Exception:  # noqa: BLE001
                pass
            break
    if walk.installer:
        walk.installer.kill()
    say("screenshots:")
    for path in walk.shots:
        say(f"  {path}")
    # Each step counts as a test; the steps after a failed one did not run.
    if failed:
        print(f"run: failed at {failed}", file=sys.stderr)
        not_run = len(STEPS) - done - 1
        if not_run:
            say(f"run: {not_run} later steps did not run")
        say(f"{done} passed, 1 failed")
        sys.exit(1)
    say("run: the walk-through passed")
    say(f"{done} passed, 0 failed")


if __name__ == "__main__":
    main()

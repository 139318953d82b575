"""The window as a screen reader reads it, from another process: e2e_probe asks the system for
the window's accessible object (AccessibleObjectFromWindow) and reads each child's name, role,
state and value, in the not-installed, installing and installed looks. The trees read are kept
in build/e2e-artifacts/accessible-tree/ for the record."""

import json
import shutil
import subprocess
import sys
import time

import harness
from game import INSTALL_BUTTON, GameTestCase, zip_folder
from harness import TITLE, WINDOW_CLASS

KEPT = harness.ARTIFACTS / "accessible-tree"
INSTALL, UNINSTALL, EXIT = "Instalar el juego", "Desinstalar el juego", "Salir"
GAUGE = "Progreso de la instalación"
START_TEXT = "Iniciando la instalación..."


def summary(rows):
    """(name, role, states, value) of each child, child 1 first."""
    return [(r["name"], r["role_name"], sorted(r["states"]), r["value"]) for r in rows if r.get("child", 0) > 0]


def button(name, *states):
    return (name, "push button", sorted(states), None)


class AccessibleTreeTest(GameTestCase):
    def read_tree(self, installer, look):
        code, rows = installer.prefix.probe("accessible", "--title", TITLE, "--class", WINDOW_CLASS)
        self.assertEqual(code, 0, f"{look}: the probe got the window's accessible object")
        KEPT.mkdir(parents=True, exist_ok=True)
        (KEPT / f"{look}.jsonl").write_text("".join(json.dumps(r, ensure_ascii=False) + "\n" for r in rows))
        own = rows[0]
        self.assertEqual((own["child"], own["name"], own["role_name"]), (0, TITLE, "client"),
                         f"{look}: the window is named by its title")
        return rows

    def assert_tree(self, rows, expected, look):
        got = summary(rows)
        self.assertEqual(len(got), len(expected), f"{look}: children")
        for i, (seen, want) in enumerate(zip(got, expected), start=1):
            self.assertEqual(seen, want, f"{look}: child {i}")

    def test_tree_of_each_look(self):
        archive, _ = self.game_archive()
        prefix = self.fresh_prefix()
        installer = self.start_from(prefix, self.make_dist("dist", archive))

        rows = self.read_tree(installer, "not-installed")
        focus = "focused" if {"focus": 1} in rows else None
        self.assert_tree(rows, [
            button(INSTALL, "focusable", *([focus] if focus else [])),
            button(UNINSTALL, "invisible"),
            button(EXIT, "focusable"),
            (GAUGE, "progress bar", ["invisible", "read-only"], "0%"),
            button(INSTALL, "invisible", "unavailable"),
            button(EXIT, "invisible", "unavailable"),
            (START_TEXT, "static text", ["invisible", "read-only"], None),
            (START_TEXT, "static text", ["invisible", "read-only"], None),
            button(UNINSTALL, "invisible", "unavailable"),
        ], "not-installed look")
        # A button's place is the painted picture's, on the screen.
        x, y, _, _ = installer.geometry()
        self.assertEqual(rows[1]["rect"], [x + 231, y + 80, x + 231 + 126, y + 80 + 30], "Install's place")
        self.assertEqual(rows[1]["action"], "Presionar")

        installer.click(*INSTALL_BUTTON)
        self.wait_record_complete(prefix, 120)
        rows = self.read_tree(installer, "installed")
        self.assert_tree(rows, [
            button(INSTALL, "invisible"),
            button(UNINSTALL, "focusable", *(["focused"] if {"focus": 2} in rows else [])),
            button(EXIT, "focusable"),
            (GAUGE, "progress bar", ["invisible", "read-only"], "0%"),  # the batch end set it back
            button(INSTALL, "invisible", "unavailable"),
            button(EXIT, "invisible", "unavailable"),
            (rows[7]["name"], "static text", ["invisible", "read-only"], None),
            ("Instalando el juego...", "static text", ["invisible", "read-only"], None),
            button(UNINSTALL, "invisible", "unavailable"),
        ], "installed look")
        self.assertEqual(rows[2]["rect"][:2], [x + 231, y + 80], "Uninstall stands where Install stood")

    def test_tree_of_the_installing_look(self):
        # No archive: the install stops in its installing look to tell so, and waits for OK.
        prefix = self.fresh_prefix()
        installer = self.start_from(prefix, self.make_dist("dist"))
        installer.click(*INSTALL_BUTTON)
        dialog = installer.wait_dialog(30)
        self.assertEqual(dialog["text"], "Error - archivo zip no especificado!")
        rows = self.read_tree(installer, "installing")
        self.assert_tree(rows, [
            button(INSTALL, "invisible"),
            button(UNINSTALL, "invisible"),
            button(EXIT, "invisible"),
            (GAUGE, "progress bar", ["read-only"], "0%"),
            button(INSTALL, "unavailable"),
            button(EXIT, "unavailable"),
            (rows[7]["name"], "static text", ["read-only"], None),
            # The archive is looked at before anything is replaced, so the stage line has not shown yet.
            ("Iniciando la instalación...", "static text", ["invisible", "read-only"], None),
            button(UNINSTALL, "invisible", "unavailable"),
        ], "installing look")
        self.assertTrue(rows[7]["name"], "the status line has a text")
        installer.press_ok()
        self.assert_shows(installer, "not-installed", "Install offered again")


class ScreenReaderFollowsTheInstallTest(GameTestCase):
    """A screen reader follows the install: e2e_probe, in another process, reads the window's
    accessible tree again and again (a new object from the window each time, every child's role,
    the progress bar's name, value and state), at rest and while a large game of the install
    benchmark's kind is unpacked, for several seconds. The readings are kept in
    build/e2e-artifacts/accessible-tree/, with the rates at rest and while unpacking."""

    GAME_MB = 1000  # a few seconds of unpacking on an idle machine too

    def watch(self, prefix, seconds):
        """Starts the probe's readings for at most `seconds`; gives a function that ends them and
        gives the readings, each with "end": when its last answer came, in ms of the probe's clock."""
        out = open(self.scratch / f"watch-{time.monotonic_ns()}.jsonl", "w+b")
        proc = subprocess.Popen([harness.WINE, str(harness.BIN / "e2e_probe.exe"), "watch-accessible",
                                 "--title", TITLE, "--class", WINDOW_CLASS, "--timeout", str(int(seconds * 1000))],
                                env=prefix.env, stdout=out, stderr=subprocess.STDOUT, stdin=subprocess.DEVNULL)
        self.addCleanup(lambda: proc.poll() is None and proc.kill())

        def stop():
            if proc.poll() is None:
                proc.terminate()
            proc.wait(30)
            out.seek(0)
            rows = []
            for line in out.read().decode("utf-8", "replace").splitlines():
                try:
                    rows.append(json.loads(line))
                except ValueError:
                    continue  # the line the end cut off
                rows[-1]["end"] = rows[-1]["at"] + rows[-1]["took"]
            out.close()
            return rows

        return stop

    @staticmethod
    def unpacking(rows):
        """The readings of the gauge shown and moving: from the first past 0 % to the last."""
        moving = [i for i, r in enumerate(rows)
                  if r["ok"] and r["gauge"] and "invisible" not in r["gauge"]["states"]
                  and r["gauge"]["value"] not in ("0%", None)]
        return rows[moving[0]:moving[-1] + 1] if moving else []

    @staticmethod
    def rate(rows):
        """Readings a second, from the first one's end to the last one's."""
        span = (rows[-1]["end"] - rows[0]["end"]) / 1000 if len(rows) > 1 else 0
        return (len(rows) - 1) / span if span else 0.0, span

    def test_readings_at_rest_and_while_unpacking(self):
        game = self.scratch / "game"
        subprocess.run([sys.executable, str(harness.ROOT / "bench" / "make_game.py"), str(game), str(self.GAME_MB)],
                       check=True, timeout=600)
        archive = zip_folder(game, self.scratch / "game.zip")
        shutil.rmtree(game)
        prefix = self.fresh_prefix()
        installer = self.start_from(prefix, self.make_dist("dist", archive))
        archive.unlink()

        stop = self.watch(prefix, 5)
        time.sleep(6)  # the probe's start, then its 5 s of readings
        rest = stop()
        stop = self.watch(prefix, 600)
        time.sleep(1)  # the probe reads by now
        installer.click(*INSTALL_BUTTON)
        self.wait_record_complete(prefix, 300)
        rows = stop()

        KEPT.mkdir(parents=True, exist_ok=True)
        (KEPT / "readings-at-rest.jsonl").write_text("".join(json.dumps(r) + "\n" for r in rest))
        (KEPT / "readings-while-installing.jsonl").write_text("".join(json.dumps(r) + "\n" for r in rows))
        self.assertTrue(rest and all(r["ok"] for r in rest), "at rest, every reading got the tree")
        during = self.unpacking(rows)
        self.assertGreater(len(during), 2, "readings while the game was unpacked")
        rest_rate, _ = self.rate(rest)
        rate, span = self.rate(during)
        gaps = [b["end"] - a["end"] for a, b in zip(during, during[1:])]
        figures = (f"{len(rest)} readings at rest ({rest_rate:.1f} a second); {len(during)} in {span:.1f} s of "
                   f"unpacking ({rate:.1f} a second), the longest gap {max(gaps):.0f} ms")
        (KEPT / "readings.txt").write_text(figures + "\n")
        print(f"     {figures}", flush=True)
        # How often a reader gets through is a figure for bench/reader_bench.py, not a pass mark here:
        # on a loaded machine it says more about the machine than about the window.
        self.assertTrue(all(r["ok"] for r in during), f"every reading while unpacking got the tree: {figures}")
        values = [int(r["gauge"]["value"].rstrip("%")) for r in during]
        self.assertEqual(values, sorted(values), f"the gauge's value never goes back while unpacking: {values}")
        self.assertGreater(len(set(values)), 3, f"the gauge's value rises as it is read: {values}")

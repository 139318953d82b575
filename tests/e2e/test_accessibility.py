"""The window as a screen reader reads it, from another process: e2e_probe asks the system for
the window's accessible object (AccessibleObjectFromWindow) and reads each child's name, role,
state and value, in the not-installed, installing and installed looks. The trees read are kept
in build/e2e-artifacts/accessible-tree/ for the record."""

import json

import harness
from game import INSTALL_BUTTON, GameTestCase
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

"""Install, clicked as a user clicks it: the game's files as unzip would unpack them, the
installation record, the five shortcuts, the installed look; a reinstall over an earlier one; a
program-files folder given through an environment reference; and archives that cannot be unpacked.
Each case runs the real .exe in a prefix of its own, beside an archive packed by zip for it."""

import game
from game import (CURRENT_VERSION_KEY, INSTALL_BUTTON, MAKER_SITE_HOST, SECOND_SITE_HOST, GameTestCase, Layout,
                  lnk_fields, reg_values, short_dates_now, tree_differences, url_of)
import harness
from harness import GAME_KEY, MAKER_KEY


class InstalledGameChecks(GameTestCase):
    def assert_installed(self, prefix, reference, layout):
        """The installed tree is what unzip made of the archive, the record names the layout's
        folders with today's date, and the five shortcuts point where they should."""
        installed = layout.unix(layout.install)
        self.assertTrue(installed.is_dir(), f"installation folder {layout.install} ({installed})")
        # Beside the game, the installer's own copy, which Settings › Apps starts to uninstall.
        copy = "extra file " + game.SETUP_COPY_NAME
        self.assertEqual([p for p in tree_differences(reference, installed) if p != copy], [],
                         "installed tree against unzip's")
        self.assertEqual((installed / game.SETUP_COPY_NAME).read_bytes(), game.SETUP_EXE.read_bytes(),
                         "the installer's copy in the game's folder")
        self.assertFalse(layout.unix(layout.install + "\\Temp").exists(), "the Temp folder is left")

        dates = short_dates_now()
        game_key = reg_values(prefix, GAME_KEY)
        self.assertIsNotNone(game_key, "the game key")
        self.assertIn(game_key.get("Date", (None, None))[1], dates, "game key Date: today's short date")
        self.assertEqual(game_key, {
            "Installed": ("REG_DWORD", "0x1"),
            "Path": ("REG_SZ", layout.install),
            "ProgramPath": ("REG_SZ", layout.menu),
            "Date": ("REG_SZ", game_key["Date"][1]),
        }, "values of the game key")
        maker_key = reg_values(prefix, MAKER_KEY)
        self.assertIsNotNone(maker_key, "the maker key")
        self.assertIn(maker_key.get("Date", (None, None))[1], dates, "maker key Date: today's short date")
        self.assertEqual(maker_key.get("Path"), ("REG_SZ", layout.maker), "maker key Path")

        files = layout.shortcut_files()
        self.assertEqual(sorted(p.name for p in layout.unix(layout.menu).iterdir()),
                         sorted(files[k].rsplit("\\", 1)[1] for k in files if k != "escritorio"),
                         f"files in the menu folder {layout.menu}")
        game_exe = layout.install + "\\quillfen.exe"
        links = [
            # (shortcut, target, working folder, description)
            ("Jugar", game_exe, layout.install, "Jugar Quillfen"),
            ("escritorio", game_exe, layout.install, "Jugar Quillfen"),
            ("Ayuda", layout.install + "\\leeme.htm", layout.install, "Ayuda del juego"),
        ]
        for name, target, working, description in links:
            with self.subTest(f"shortcut {name}"):
                path = layout.unix(files[name])
                self.assertTrue(path.is_file(), f"{files[name]} ({path})")
                self.assertEqual(lnk_fields(path),
                                 {"target": target, "working folder": working, "description": description},
                                 f"{files[name]} as lnkinfo reads it")
        for host in (MAKER_SITE_HOST, SECOND_SITE_HOST):
            with self.subTest(f"web shortcut {host}"):
                path = layout.unix(files[host])
                self.assertTrue(path.is_file(), f"{files[host]} ({path})")
                self.assertEqual(url_of(path), f"http://{host}/", f"URL= line of {files[host]}")


class FreshInstallTest(InstalledGameChecks):
    def test_install_unpacks_records_and_makes_the_shortcuts(self):
        archive, reference = self.game_archive()
        prefix = self.fresh_prefix()
        installer = self.start_from(prefix, self.make_dist("dist", archive))
        self.install(installer)  # also: the window now shows Uninstall at 231, 80
        self.assert_installed(prefix, reference, Layout(prefix))
        self.exit_installer(installer)


class ReinstallTest(InstalledGameChecks):
    def test_install_over_an_earlier_one_leaves_no_stale_file(self):
        archive, reference = self.game_archive()
        dist = self.make_dist("dist", archive)
        prefix = self.fresh_prefix()
        installer = self.start_from(prefix, dist)
        self.install(installer)
        self.exit_installer(installer)

        # What the player left in the game's folder, and a game file changed since.
        layout = Layout(prefix)
        installed = layout.unix(layout.install)
        (installed / "datos" / "partidas" / "partida1.sav").write_bytes(b"saved game")
        (installed / "mods" / "extra").mkdir(parents=True)
        (installed / "mods" / "extra" / "mapa.txt").write_text("a map of the player's own")
        (installed / "leeme.htm").write_bytes(b"changed")
        # With the record gone the installer offers Install again.
        prefix.reg_delete_key(GAME_KEY)

        installer = self.start_from(prefix, dist)
        self.install(installer)
        self.assert_installed(prefix, reference, layout)


MACHINE_ENVIRONMENT_KEY = r"HKLM\SYSTEM\CurrentControlSet\Control\Session Manager\Environment"


class EnvironmentReferenceTest(InstalledGameChecks):
    def test_program_files_path_holding_an_environment_reference_is_expanded(self):
        archive, reference = self.game_archive()
        prefix = self.fresh_prefix()
        prefix.reg_add(CURRENT_VERSION_KEY, "ProgramFilesPath", "REG_EXPAND_SZ", r"%QF_TEST_ROOT%\Programas")
        # The reference is the machine's variable; the process's own (which a user's HKCU\Environment
        # could set) names another folder and must not be the one used.
        prefix.reg_add(MACHINE_ENVIRONMENT_KEY, "QF_TEST_ROOT", "REG_SZ", r"C:\juegos")
        prefix.env["QF_TEST_ROOT"] = r"C:\usuario"
        installer = self.start_from(prefix, self.make_dist("dist", archive))
        self.install(installer)
        self.assert_installed(prefix, reference, Layout(prefix, program_files=r"C:\juegos\Programas"))
        self.assertFalse(game.unix_path(prefix, harness.PROGRAM_FILES + r"\Tarnwick").exists(),
                         "nothing goes to the usual program-files folder")
        self.assertFalse(game.unix_path(prefix, r"C:\usuario").exists(),
                         "nothing goes where the process's own variable points")


class ArchiveFailureTest(GameTestCase):
    ZIP_NOT_SPECIFIED = "Error - archivo zip no especificado!"
    NOT_A_ZIP = "Este no es un archivo Zip válido"
    CASES = [
        # (case, what lies beside the installer as quillfen.zip, the messages in order)
        ("missing archive", None, [ZIP_NOT_SPECIFIED]),
        ("not a ZIP file", "text", [NOT_A_ZIP, ZIP_NOT_SPECIFIED]),
        ("truncated archive", "first half", [NOT_A_ZIP, ZIP_NOT_SPECIFIED]),
    ]

    def test_archive_that_cannot_be_unpacked_is_told_and_leaves_no_installation(self):
        archive, _ = self.game_archive()
        contents = {
            None: None,
            "text": "Esto no es un archivo zip, es un texto.\r\n".encode() * 50,
            "first half": archive.read_bytes()[:archive.stat().st_size // 2],
        }
        for i, (case, content, messages) in enumerate(self.CASES):
            with self.subTest(case):
                prefix = self.fresh_prefix(f"case{i}")
                installer = self.start_from(prefix, self.make_dist(f"dist{i}", archive_bytes=contents[content]))
                installer.click(*INSTALL_BUTTON)
                self.assertEqual(self.answer_messages(installer, len(messages)), messages, f"{case}: messages")
                self.assert_shows(installer, "not-installed", f"{case}: Install offered again")
                self.assert_no_message_box(installer, case)

                layout = Layout(prefix)
                # Told before anything was touched: the record is not even begun.
                self.assertIsNone(reg_values(prefix, GAME_KEY), f"{case}: the game key was written")
                self.assertEqual(layout.existing_shortcuts(), [], f"{case}: shortcuts made")
                self.assertFalse(layout.unix(layout.install).exists(), f"{case}: a partial game is left")
                self.exit_installer(installer)

"""The window from the keyboard alone: Tab moves a gold focus mark between the live buttons, Enter
presses the marked one through the same path as a click, Esc is Exit. Keys go to the window once
it has the X focus, as a window manager would give it."""

from game import GameTestCase
from harness import GAME_KEY


class KeyboardInstallTest(GameTestCase):
    def test_tab_to_install_and_enter_installs_then_esc_exits(self):
        archive, _ = self.game_archive()
        prefix = self.fresh_prefix()
        installer = self.start_from(prefix, self.make_dist("dist", archive))
        self.assert_shows(installer, "not-installed", "no mark before any key")

        installer.press_keys("Tab")
        self.assert_shows(installer, "not-installed", "Tab: the mark on Exit", focus="exit")
        installer.press_keys("shift+Tab")
        self.assert_shows(installer, "not-installed", "Shift+Tab: the mark back on Install", focus="install")
        installer.press_keys("Tab", "Tab")
        self.assert_shows(installer, "not-installed", "Tab, Tab: round to Install", focus="install")

        installer.press_keys("Return")
        self.wait_record_complete(prefix, 120)
        self.assertEqual(prefix.reg_query(GAME_KEY, "Installed"), ("REG_DWORD", "0x1"), "installed by Enter")
        # The focus went with the look to the button standing where Install stood.
        self.assert_shows(installer, "installed", "installed look, the mark on Uninstall", focus="install")

        installer.press_keys("Escape")
        self.assertEqual(installer.wait_exit(30), 0, "exit code after Esc")


class KeyboardCuesTest(GameTestCase):
    def test_mark_shows_from_the_start_when_the_system_always_shows_keyboard_cues(self):
        prefix = self.fresh_prefix()
        prefix.set_keyboard_cues(True)
        installer = self.start_from(prefix, self.make_dist("dist"))
        installer.press_keys()  # the X focus only
        self.assert_shows(installer, "not-installed", "cues always on: the mark on Install", focus="install")


class KeyboardKeysTest(GameTestCase):
    def test_space_on_exit_ends_the_program(self):
        prefix = self.fresh_prefix()
        installer = self.start_from(prefix, self.make_dist("dist"))
        installer.press_keys("Tab")
        self.assert_shows(installer, "not-installed", "the mark on Exit", focus="exit")
        installer.press_keys("space")
        self.assertEqual(installer.wait_exit(30), 0, "exit code after Space on Exit")

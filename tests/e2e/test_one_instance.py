"""One installer at a time: a second start while the first is open, in each of its looks and with
a message box up, ends with code 0 and leaves the first window alone on the screen."""

import settings
from game import INSTALL_BUTTON, GameTestCase


class OneInstanceTest(GameTestCase):
    def assert_second_start_leaves_one_window(self, prefix, dist, first, label):
        second = self.start_from_without_waiting(prefix, dist)
        self.assertEqual(second.wait(60), 0, f"{label}: exit code of the second start")
        self.assertTrue(first.running(), f"{label}: the first run goes on")
        self.assertEqual(settings.setup_windows(), [first.window], f"{label}: installer windows on the screen")
        self.assertEqual(len(settings.main_windows(prefix)), 1, f"{label}: installer windows in the prefix")

    def start_from_without_waiting(self, prefix, dist):
        proc = prefix.start(dist / "quillfen-setup.exe", dist)
        self.addCleanup(lambda: proc.poll() is None and proc.kill())
        return proc

    def test_a_second_start_leaves_the_first_window_alone(self):
        archive, _ = self.game_archive()
        dist = self.make_dist("dist", archive)
        prefix = self.fresh_prefix()
        first = self.start_from(prefix, dist)
        self.assert_second_start_leaves_one_window(prefix, dist, first, "Install offered")

        self.install(first)
        self.assert_second_start_leaves_one_window(prefix, dist, first, "Uninstall offered")
        self.assert_shows(first, "installed", "the first window after the second start")
        self.exit_installer(first)

    def test_a_second_start_while_a_message_box_is_up(self):
        prefix = self.fresh_prefix()
        dist = self.make_dist("dist")  # no archive: the install stops at a message box
        first = self.start_from(prefix, dist)
        first.click(*INSTALL_BUTTON)
        first.wait_dialog()
        second = self.start_from_without_waiting(prefix, dist)
        self.assertEqual(second.wait(60), 0, "exit code of the second start")
        self.assertEqual(len(settings.main_windows(prefix)), 1, "installer windows")
        self.assertEqual(len(settings.message_boxes(prefix)), 1, "message boxes: the first run's alone")
        self.assertEqual(self.answer_messages(first, 1), ["Error - archivo zip no especificado!"])
        self.exit_installer(first)

"""The run's log (a new file of its own in the user's temporary folder, Quillfen-setup-<date>-<time>.log):
after an install that
cannot find its archive it holds, line by line and each with its time, the start with the
version and command line, the look chosen, the install's steps with their folders, every message
the user saw, and the end with the exit code."""

import re

import settings
from game import INSTALL_BUTTON, GameTestCase, Layout

TIMED = re.compile(r"^\d{4}-\d{2}-\d{2} \d{2}:\d{2}:\d{2}\.\d{3} (.*)$")


class LogTest(GameTestCase):
    def test_a_failed_install_leaves_the_messages_the_user_saw_in_the_log(self):
        prefix = self.fresh_prefix()
        installer = self.start_from(prefix, self.make_dist("dist"))  # no quillfen.zip beside it
        installer.click(*INSTALL_BUTTON)
        seen = self.answer_messages(installer, 1)
        self.assertEqual(seen, ["Error - archivo zip no especificado!"])
        self.assert_shows(installer, "not-installed", "Install offered again")
        self.exit_installer(installer)

        lines = settings.log_lines(prefix)
        print("     the log:\n" + "\n".join("       " + line for line in lines))
        events = []
        for line in lines:
            m = TIMED.match(line)
            self.assertIsNotNone(m, f"a line without its time: {line!r}")
            events.append(m.group(1))
        layout = Layout(prefix)
        self.assertRegex(events[0], r'^Inicio de quillfen-setup \d+\.\d+\.\d+, línea de órdenes: .*quillfen-setup\.exe')
        self.assertEqual(events[1], "Aspecto al iniciar: Instalar")
        # The missing archive is found before anything is replaced: no folder goes, nothing is unpacked.
        self.assertFalse(any(e.startswith("Instalación: se sustituye") for e in events), events)
        for text in seen:
            self.assertIn(f"Mensaje: {text}", events, "every message the user saw")
        told = events.index(f"Mensaje: {seen[0]}")
        self.assertIn(f'Instalación: no empezada; "{layout.install}" y el registro quedan como estaban',
                      events[told:])
        self.assertEqual(events[-1], "Fin, código de salida 0")

"""scripts/install-deps.sh as a machine runs it: the package tools are stand-ins (fake_system.py)
that keep their state in a folder, so the script meets a machine with nothing installed, one with
everything, one with a package missing, and an apt that fails.

Usage: test_install_deps.py [--script PATH] [unittest options]
"""
import os
import re
import shutil
import subprocess
import sys
import tempfile
import unittest
from pathlib import Path

HERE = Path(__file__).resolve().parent
sys.path.insert(0, str(HERE))
import fake_system  # noqa: E402
FAKE = HERE / "fake_system.py"
SCRIPT = HERE.parent.parent / "scripts" / "install-deps.sh"
# The system's interpreter starts fastest, and the stand-ins start often.
PYTHON = "/usr/bin/python3" if os.path.exists("/usr/bin/python3") else sys.executable
FAKED = ("dpkg-query", "dpkg", "apt-get", "sudo", "mount", "tee")
# The machine's own tools that the script may use; nothing else of the real machine is on PATH.
BASE_TOOLS = ("bash", "sh", "env", "id", "cat", "grep", "awk", "sed", "head", "tr", "mkdir", "rm", "sort")


def script_lists(script):
    """The package lists of the script: (packages, packages_i386)."""
    text = script.read_text()

    def array(name):
        body = re.search(rf"^{name}=\((.*?)^\)", text, re.S | re.M).group(1)
        return [word for line in body.splitlines() for word in line.split("#")[0].split()]

    return array("packages"), array("packages_i386")


class Machine:
    """A folder that plays a Debian bookworm machine for the script."""

    def __init__(self, folder):
        self.world = Path(folder)
        self.root = self.world / "root"
        for sub in ("etc/apt/sources.list.d", "proc/sys/fs/binfmt_misc"):
            (self.root / sub).mkdir(parents=True)
        (self.root / "etc/os-release").write_text("ID=debian\nVERSION_CODENAME=bookworm\n")
        (self.root / "etc/apt/sources.list").write_text("deb http://deb.debian.org/debian bookworm main\n")
        self.fakes = self.world / "fakes"
        self.fakes.mkdir()
        for tool in FAKED:
            self._command(self.fakes / tool, f'exec "{PYTHON}" -S "{FAKE}" {tool} "$@"')
        # Comparing versions is the real dpkg's job, and needs no machine.
        self._command(self.fakes / "dpkg",
                      f'[ "$1" = --compare-versions ] && exec /usr/bin/dpkg "$@"\nexec "{PYTHON}" -S "{FAKE}" dpkg "$@"')
        self.base = self.world / "base"
        self.base.mkdir()
        for tool in BASE_TOOLS:
            os.symlink(shutil.which(tool, path="/usr/bin:/bin"), self.base / tool)

    @staticmethod
    def _command(path, body):
        path.write_text(f"#!/bin/sh\n{body}\n")
        path.chmod(0o755)

    def apt_install(self, *args):
        fake_system.use(self.world)
        self.assertOk(fake_system.apt_get(["install", *args]))

    @staticmethod
    def assertOk(code):
        if code != 0:
            raise RuntimeError(f"the stand-in apt-get failed ({code})")

    def install_everything(self, packages, packages_i386):
        """The state of a machine where the script has run before: both lists, qemu from backports,
        the suite, the architecture and the handler."""
        (self.root / "etc/apt/sources.list.d/quillfen-backports.sources").write_text("Suites: bookworm-backports\n")
        (self.world / "foreign-archs").write_text("i386\n")
        self.apt_install(*packages)
        self.apt_install("-t", "bookworm-backports", "qemu-user")
        binfmt = self.root / "proc/sys/fs/binfmt_misc"
        (binfmt / "register").touch()
        (binfmt / "qemu-i386").write_text("enabled\ninterpreter /usr/bin/qemu-i386\nflags: PF\n")
        self.apt_install(*packages_i386)
        (self.world / "events").unlink()

    def remove(self, package, *commands):
        lines = (self.world / "installed").read_text().splitlines()
        (self.world / "installed").write_text("".join(f"{l}\n" for l in lines if l.split()[0] != package))
        for command in commands:
            (self.world / "bin" / command).unlink()

    def env(self):
        return {"PATH": f"{self.fakes}:{self.world / 'bin'}:{self.base}", "QF_FAKE_WORLD": str(self.world),
                "QF_DEPS_ROOT": str(self.root), "LC_ALL": "C"}

    def run(self, script):
        return subprocess.run([str(self.base / "bash"), str(script)], env=self.env(), capture_output=True,
                              text=True, timeout=120)

    def events(self):
        path = self.world / "events"
        return path.read_text().splitlines() if path.exists() else []


class InstallDepsTest(unittest.TestCase):
    script = SCRIPT

    def setUp(self):
        self.packages, self.packages_i386 = script_lists(self.script)
        folder = tempfile.mkdtemp(prefix="qf-deps-")
        self.addCleanup(shutil.rmtree, folder)
        self.machine = Machine(folder)

    def run_script(self):
        result = self.machine.run(self.script)
        self.output = f"exit {result.returncode}\nstdout:\n{result.stdout}\nstderr:\n{result.stderr}"
        return result

    def installs(self):
        """The package lists apt was asked to install, each with its -t suite (or None)."""
        found = []
        for line in self.machine.events():
            if line.startswith("apt-get install "):
                words = line.split()[2:]
                suite = words[1] if words[0] == "-t" else None
                found.append((suite, words[2:] if suite else words))
        return found

    def test_machine_with_nothing_installed_gets_every_package_in_an_order_that_works(self):
        result = self.run_script()
        self.assertEqual(result.returncode, 0, self.output)
        self.assertIn("all packages present", result.stdout)
        asked = [p for _, packages in self.installs() for p in packages]
        self.assertCountEqual(asked, self.packages + self.packages_i386 + ["qemu-user"], self.output)
        self.assertIn(("bookworm-backports", ["qemu-user"]), self.installs())
        events = self.machine.events()
        self.assertIn("sources quillfen-backports.sources", events)
        self.assertIn("dpkg --add-architecture i386", events)
        self.assertIn("mount binfmt_misc", events)
        # The emulator and its handler come before the 32-bit packages, whose install scripts run
        # 32-bit programs; apt learns of the new suite and architecture before it installs.
        qemu = events.index("apt-get install -t bookworm-backports qemu-user")
        handler = events.index("binfmt qemu-i386")
        first_i386 = min(i for i, e in enumerate(events) if e.startswith("apt-get install") and ":i386" in e)
        self.assertLess(qemu, handler, events)
        self.assertLess(handler, first_i386, events)
        self.assertLess(events.index("apt-get update"), min(i for i, e in enumerate(events) if "install" in e))

    def test_machine_with_everything_installed_never_calls_apt(self):
        self.machine.install_everything(self.packages, self.packages_i386)
        result = self.run_script()
        self.assertEqual(result.returncode, 0, self.output)
        self.assertEqual(self.machine.events(), [], self.output)
        self.assertIn("all packages present", result.stdout)

    def test_a_missing_package_is_the_only_one_asked_for(self):
        cases = [("xdotool", ["xdotool"], (None, ["xdotool"])),
                 ("wine32:i386", [], (None, ["wine32:i386"])),
                 ("libgtest-dev", [], (None, ["libgtest-dev"])),
                 ("qemu-user", ["qemu-i386"], ("bookworm-backports", ["qemu-user"]))]
        for package, commands, asked in cases:
            with self.subTest(package=package):
                self.setUp()
                self.machine.install_everything(self.packages, self.packages_i386)
                self.machine.remove(package, *commands)
                result = self.run_script()
                self.assertEqual(result.returncode, 0, self.output)
                self.assertEqual(self.installs(), [asked], self.output)
                self.assertEqual(self.machine.events()[0], "apt-get update", self.output)

    def test_bookworms_own_qemu_is_replaced_by_the_backports_one(self):
        self.machine.install_everything(self.packages, self.packages_i386)
        self.machine.remove("qemu-user", "qemu-i386")
        self.machine.apt_install("qemu-user")
        result = self.run_script()
        self.assertEqual(result.returncode, 0, self.output)
        self.assertEqual(self.installs()[-1], ("bookworm-backports", ["qemu-user"]), self.output)

    def test_a_failing_apt_stops_the_script_with_a_message(self):
        (self.machine.world / "apt-fails").touch()
        result = self.run_script()
        self.assertNotEqual(result.returncode, 0, self.output)
        self.assertRegex(result.stderr, r"install-deps: error: apt-get could not install: cmake ", self.output)
        self.assertNotIn("all packages present", result.stdout)
        self.assertEqual(len(self.installs()), 1, self.output)  # nothing more is tried after it

    def test_what_is_still_missing_after_the_run_is_named(self):
        # Installed by the package list's account, yet gone from the machine: apt is not asked again,
        # and the check after the run names each thing.
        cases = [(["makensis"], [], "makensis"),
                 ([], ["usr/lib/wine/wine"], "/usr/lib/wine/wine"),
                 ([], ["usr/lib/llvm-14/lib/clang/14.0.6/lib/linux/libclang_rt.asan-x86_64.a"], "clang's asan runtime"),
                 ([], ["usr/include/gtest/gtest.h"], "/usr/include/gtest/gtest.h"),
                 ([], [], "the binfmt_misc handler qemu-i386")]
        for commands, files, named in cases:
            with self.subTest(named=named):
                self.setUp()
                self.machine.install_everything(self.packages, self.packages_i386)
                for command in commands:
                    (self.machine.world / "bin" / command).unlink()
                for file in files:
                    (self.machine.root / file).unlink()
                if "binfmt" in named:  # registered, then switched off (echo 0 > .../qemu-i386)
                    (self.machine.root / "proc/sys/fs/binfmt_misc/qemu-i386").write_text("disabled\n")
                result = self.run_script()
                self.assertNotEqual(result.returncode, 0, self.output)
                self.assertIn(named, result.stderr, self.output)
                self.assertNotIn("all packages present", result.stdout)

    def test_an_old_qemu_left_by_hand_is_named(self):
        self.machine.install_everything(self.packages, self.packages_i386)
        (self.machine.world / "bin" / "qemu-i386").write_text("#!/bin/sh\necho 'qemu-i386 version 7.2.0'\n")
        result = self.run_script()
        self.assertNotEqual(result.returncode, 0, self.output)
        self.assertIn("qemu-i386 10.0 or later (this one: 7.2.0)", result.stderr, self.output)


if __name__ == "__main__":
    if "--script" in sys.argv:
        at = sys.argv.index("--script")
        InstallDepsTest.script = Path(sys.argv[at + 1]).resolve()
        del sys.argv[at:at + 2]
    unittest.main(verbosity=2)

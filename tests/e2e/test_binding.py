"""The distribution bound to its archive: the installer that scripts/make-dist.sh assembles carries
the SHA-256 of the quillfen.zip it assembled beside it. It installs that archive; another valid
archive, the same archive with one byte changed inside an entry (its CRC-32 fixed in both headers,
so that the archive itself is sound), or with one entry added, is refused with a message before
anything is replaced: the earlier installation and its record stay as they were."""

import io
import shutil
import struct
import subprocess
import zipfile
import zlib

import game
import harness
import settings
from game import INSTALL_BUTTON, GameTestCase, Layout, reg_values, tree_differences, unzip_to
from harness import GAME_KEY
from test_failures import file_contents

NOT_THE_DISTRIBUTIONS = "El archivo quillfen.zip no es el de esta distribución. Descargue de nuevo el juego completo."


def with_one_byte_changed(data):
    """The archive with one byte of a stored entry's data changed and that entry's CRC-32 put right
    in its local header and in the central directory: an archive every reader takes as sound."""
    with zipfile.ZipFile(io.BytesIO(data)) as z:
        entry = next(i for i in z.infolist() if i.compress_type == zipfile.ZIP_STORED and i.file_size > 0)
        central = z.start_dir
    out = bytearray(data)
    name_length, extra_length = struct.unpack_from("<HH", out, entry.header_offset + 26)
    start = entry.header_offset + 30 + name_length + extra_length
    out[start + entry.file_size // 2] ^= 0x01
    crc = zlib.crc32(out[start:start + entry.file_size])
    struct.pack_into("<I", out, entry.header_offset + 14, crc)
    name = entry.filename.encode()
    while True:  # the entry's central header
        n, m, k = struct.unpack_from("<HHH", out, central + 28)
        if out[central + 46:central + 46 + n] == name:
            break
        central += 46 + n + m + k
    struct.pack_into("<I", out, central + 16, crc)
    return bytes(out)


class BoundDistributionTest(GameTestCase):
    def bound_dist(self, name, archive_bytes=None):
        """A copy of the real distribution folder, its archive replaced when archive_bytes is given."""
        dist = self.scratch / name
        dist.mkdir()
        shutil.copy2(harness.DIST / "quillfen-setup.exe", dist / "quillfen-setup.exe")
        if archive_bytes is None:
            shutil.copy2(harness.DIST / "quillfen.zip", dist / "quillfen.zip")
        else:
            (dist / "quillfen.zip").write_bytes(archive_bytes)
        return dist

    def test_installs_its_own_archive_and_refuses_any_other(self):
        own = (harness.DIST / "quillfen.zip").read_bytes()
        prefix = self.fresh_prefix()
        installer = self.start_from(prefix, self.bound_dist("own"))
        self.install(installer)
        self.assert_no_message_box(installer, "after the install")
        self.exit_installer(installer)
        layout = Layout(prefix)
        installed = layout.unix(layout.install)
        reference = unzip_to(harness.DIST / "quillfen.zip", self.scratch / "own-unzipped")
        self.assertEqual(tree_differences(reference, installed), ["extra file " + game.SETUP_COPY_NAME],
                         "installed tree against unzip's")
        self.assertTrue(any("es el archivo de esta distribución" in line for line in settings.log_lines(prefix)),
                        "the log says the archive was checked")

        # The player's saved game, and a record that offers Install again (a run cut off).
        (installed / "datos" / "partidas" / "partida1.sav").write_bytes(b"saved game")
        prefix.reg_add(GAME_KEY, "Installed", "REG_DWORD", "0")
        before, record_before = file_contents(installed), reg_values(prefix, GAME_KEY)

        other, _ = self.game_archive()
        added_src = game.write_tree(self.scratch / "added-src", {"version.dll": b"MZ planted"})
        added = self.scratch / "added.zip"
        added.write_bytes(own)
        subprocess.run(["zip", "-q", "-X", str(added), "version.dll"], cwd=str(added_src), check=True, timeout=60)
        changed = with_one_byte_changed(own)
        with zipfile.ZipFile(io.BytesIO(changed)) as z:
            self.assertIsNone(z.testzip(), "the changed archive is sound: its CRC-32 was fixed")
        cases = {
            "another valid archive": other.read_bytes(),
            "one byte changed inside an entry, its CRC-32 fixed": changed,
            "one entry added (version.dll)": added.read_bytes(),
        }
        for name, archive in cases.items():
            with self.subTest(archive=name):
                self.assertNotEqual(archive, own)
                installer = self.start_from(prefix, self.bound_dist(name.split()[0] + str(len(archive)), archive))
                installer.click(*INSTALL_BUTTON)
                self.assertEqual(self.answer_messages(installer, 1), [NOT_THE_DISTRIBUTIONS])
                self.assert_shows(installer, "not-installed", "Install offered again, its buttons live")
                self.assert_no_message_box(installer, "after the message")
                self.exit_installer(installer)
                prefix.stop()
                self.assertEqual(file_contents(installed), before, "the earlier installation was changed")
                self.assertEqual(reg_values(prefix, GAME_KEY), record_before, "the record was changed")
                self.assertTrue(any("no es el archivo de esta distribución" in line
                                    for line in settings.log_lines(prefix)), "the log says why")

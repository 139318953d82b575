"""The game folder a maker hands to scripts/make-dist.sh, walked and checked before anything is packed.

walk(root) lists what the archive will hold, folders before what they hold, in one fixed order, and
the faults found on the way: every name the installer cannot write where it puts the game on
Windows is told with its path and the reason, so that no player meets it after the download.
"""
import os
import stat
from dataclasses import dataclass, field

# Where the installer unpacks the game before it swaps it in: the staging folder beside the
# installation folder, whose name ("~Quillfen-new-" and eight hexadecimal digits) is longer than
# the game folder's own. The i686 installer puts 32-bit games there on 64-bit Windows.
UNPACKED_AT = "C:\\Program Files (x86)\\Tarnwick\\~Quillfen-new-XXXXXXXX\\"
# Without the \\?\ prefix, Windows takes paths of fewer than MAX_PATH (260) characters, the ending
# NUL included; a folder must leave room for a 8.3 file name in it (CreateDirectory: 248).
MAX_FILE_PATH = 259
MAX_FOLDER_PATH = 247

PROGRAM = "quillfen.exe"        # the game's program, which the shortcuts start
INSTALLER_COPY = "quillfen-setup.exe"  # the installer copies itself into the game's folder by this name

FORBIDDEN = set('<>:"/\\|?*')
DEVICES = {"CON", "PRN", "AUX", "NUL", "CONIN$", "CONOUT$"} | {
    prefix + digit for prefix in ("COM", "LPT") for digit in "123456789\u00b9\u00b2\u00b3"}


@dataclass
class Item:
    name: str           # relative, "/" between folders, a folder without a trailing "/"
    path: str           # where it lies on this machine
    folder: bool
    size: int = 0
    mtime: int = 0      # seconds since 1970, UTC


@dataclass
class Walk:
    items: list = field(default_factory=list)
    faults: list = field(default_factory=list)  # (relative name, reason)
    files: int = 0
    bytes: int = 0


def windows_key(name: str) -> str:
    """The name as Windows compares names: each character to upper case where it has one simple
    upper case (NTFS's case table maps one character to one), nothing normalised."""
    return "".join(c if len(c.upper()) != 1 else c.upper() for c in name)


def name_faults(component: str) -> list:
    """Why Windows cannot hold this one name (no separators in it), or nothing."""
    faults = []
    controls = sorted({c for c in component if ord(c) < 0x20 or ord(c) == 0x7F})
    if controls:
        faults.append("holds a control character (%s), which Windows does not allow in a name" %
                      ", ".join("U+%04X" % ord(c) for c in controls))
    forbidden = sorted(set(component) & FORBIDDEN)
    if forbidden:
        faults.append("holds %s, which Windows does not allow in a name" %
                      " ".join("'%s'" % c for c in forbidden))
    if component.endswith((".", " ")):
        faults.append("ends in a %s, which Windows drops from a name" % ("dot" if component[-1] == "." else "space"))
    stem = component.split(".", 1)[0].rstrip(" ")
    if windows_key(stem) in DEVICES:
        faults.append("is %s to Windows, a device's name in every folder (with any extension)" % stem.upper())
    return faults


def unpacked_length(relative: str) -> int:
    """Characters (UTF-16 units, as Windows counts them) of the path once unpacked."""
    return len((UNPACKED_AT + relative.replace("/", "\\")).encode("utf-16-le", "surrogatepass")) // 2


def program_fault(path: str):
    """Why the game's program is not a 32-bit Windows program (PE32, i386), as the game is, or None."""
    try:
        with open(path, "rb") as f:
            head = f.read(4096)
    except OSError as error:
        return "cannot be read: %s" % error.strerror
    at = int.from_bytes(head[60:64], "little") if len(head) >= 64 else 0
    if head[:2] != b"MZ" or head[at:at + 4] != b"PE\0\0" or len(head) < at + 26:
        return "is not a Windows program (no PE header): the shortcuts would start something that does not run"
    machine = int.from_bytes(head[at + 4:at + 6], "little")
    magic = int.from_bytes(head[at + 24:at + 26], "little")
    if machine != 0x14C or magic != 0x10B:
        return ("is a Windows program for another processor (machine 0x%04X, %s), not a 32-bit one (PE32, i386) "
                "as the game is" % (machine, "PE32+" if magic == 0x20B else "optional header 0x%04X" % magic))
    return None


def walk(root: str, pe32_program: bool = True) -> Walk:
    """pe32_program: the game's program must be a 32-bit Windows program (the demo's stand-in is
    the build's own, of either processor)."""
    result = Walk()
    seen = {}  # Windows' key of each path -> the first path with it

    def fault(relative, reason):
        result.faults.append((relative, reason))

    def visit(folder_path, prefix):
        try:
            entries = sorted(os.scandir(folder_path), key=lambda e: os.fsencode(e.name))
        except OSError as error:
            fault(prefix.rstrip("/") or ".", "cannot be listed: %s" % error.strerror)
            return
        for entry in entries:
            raw = os.fsencode(entry.name)
            try:
                name = raw.decode("utf-8")
            except UnicodeDecodeError:
                fault(prefix + raw.decode("utf-8", "backslashreplace"),
                      "its name is not UTF-8 text, so no name can be written for it in the archive")
                continue
            relative = prefix + name
            if entry.is_symlink():
                fault(relative, "is a link (to %s): links are not packed; put the file or folder itself here"
                      % os.readlink(entry.path))
                continue
            try:
                info = entry.stat(follow_symlinks=False)
            except OSError as error:
                fault(relative, "cannot be read: %s" % error.strerror)
                continue
            is_folder = stat.S_ISDIR(info.st_mode)
            if not is_folder and not stat.S_ISREG(info.st_mode):
                fault(relative, "is not a plain file or folder (a device, pipe or socket)")
                continue
            for reason in name_faults(name):
                fault(relative, reason)
            key = "/".join(windows_key(part) for part in relative.split("/"))
            if key in seen:
                fault(relative, "is the same name as %s to Windows, which does not tell upper from lower case"
                      % seen[key])
            else:
                seen[key] = relative
            length = unpacked_length(relative)
            limit = MAX_FOLDER_PATH if is_folder else MAX_FILE_PATH
            if length > limit:
                fault(relative, "is %d characters long once unpacked as %s%s; Windows allows %d for a %s"
                      % (length, UNPACKED_AT, relative.replace("/", "\\"), limit, "folder" if is_folder else "file"))
            if not prefix and windows_key(name) == windows_key(INSTALLER_COPY):
                fault(relative, "is the name of the installer's own copy in the game's folder, which would "
                      "overwrite it; give it another name")
            if is_folder:
                result.items.append(Item(relative, entry.path, True, 0, int(info.st_mtime)))
                visit(entry.path, relative + "/")
            else:
                if not os.access(entry.path, os.R_OK):
                    fault(relative, "cannot be read (no permission)")
                    continue
                result.items.append(Item(relative, entry.path, False, info.st_size, int(info.st_mtime)))
                result.files += 1
                result.bytes += info.st_size

    if not os.path.isdir(root):
        fault(root, "is not a folder" if os.path.lexists(root) else "does not exist")
        return result
    visit(root, "")
    programs = [i for i in result.items
                if "/" not in i.name and not i.folder and windows_key(i.name) == windows_key(PROGRAM)]
    if not programs:
        fault(PROGRAM, "is missing: the game's program, which the shortcuts start, must be at the top of "
              "the folder")
    elif pe32_program and program_fault(programs[0].path):
        fault(programs[0].name, program_fault(programs[0].path))
    return result

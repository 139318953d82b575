#pragma once
// The file system, as the folder helpers and the archive extraction need it.
// Paths are Windows paths in UTF-8 with "\" separators; the POSIX adapter maps them.
// No call throws: each reports failure through its result.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>

namespace qf {

inline constexpr std::uint32_t kAttrReadOnly = 0x01;
inline constexpr std::uint32_t kAttrHidden = 0x02;
inline constexpr std::uint32_t kAttrSystem = 0x04;
inline constexpr std::uint32_t kAttrVolumeLabel = 0x08;
inline constexpr std::uint32_t kAttrDirectory = 0x10;
inline constexpr std::uint32_t kAttrArchive = 0x20;
inline constexpr std::uint32_t kAttrReparsePoint = 0x400;  // a junction or link: not to be descended
inline constexpr std::uint32_t kInvalidAttributes = 0xFFFFFFFFu;

// Why a folder or file could not be made or written: whether only that name is concerned, or every
// later write to the same place would meet the same wall.
enum class WriteFailure : std::uint8_t {
  kNone,
  kThisFile,   // this name only: read-only, in use, a folder or file in the way, a refused name
  kDiskFull,   // no space left on the drive (or the user's quota is spent)
  kNoWriting,  // nothing can be written there any more: the drive is gone or read-only, the folder refuses
};

struct FolderEntry {
  std::string name;  // bare long name, no path
  std::uint32_t attributes = 0;
  std::uint64_t size = 0;  // a file's size in bytes; 0 for a folder
};

// An open folder listing; closed when destroyed.
class FolderListing {
 public:
  virtual ~FolderListing() = default;
  // The next entry ("." and ".." included, as the system gives them); false at the end.
  [[nodiscard]] virtual bool Next(FolderEntry& entry) = 0;
};

// A file open for reading at any offset.
class InputFile {
 public:
  virtual ~InputFile() = default;
  virtual std::uint64_t Size() const = 0;
  // Reads exactly `count` bytes at `offset`; false when fewer are there or the read fails.
  [[nodiscard]] virtual bool ReadAt(std::uint64_t offset, void* buffer, std::size_t count) = 0;
};

// Which file an open handle is, whatever names lead to it: the volume and the file's number on it.
struct FileId {
  std::uint64_t volume = 0;
  std::uint64_t index = 0;
  bool operator==(const FileId&) const = default;
};

// A file being written. Destroying it without Close() closes the handle too. Each open file is
// used by one thread at a time; different files may be written by different threads.
class OutputFile {
 public:
  virtual ~OutputFile() = default;
  [[nodiscard]] virtual bool Write(const void* data, std::size_t count) = 0;
  virtual bool Close() = 0;
  // Why the last Write or Close that failed did so; an adapter that cannot tell says kThisFile.
  [[nodiscard]] virtual WriteFailure Failure() const { return WriteFailure::kThisFile; }
  // Which file this is; nothing when the adapter cannot tell (the file is then never trusted as
  // the one written, see HoldPlainFile).
  [[nodiscard]] virtual std::optional<FileId> Id() const { return std::nullopt; }
};

// A plain file held open for reading: while it is held no other program can write, delete or
// rename it. It reads through the open file an adapter hands it, and knows which file that is.
class HeldFile : public InputFile {
 public:
  HeldFile(std::unique_ptr<InputFile> input, FileId id) : input_(std::move(input)), id_(id) {}
  std::uint64_t Size() const override { return input_->Size(); }
  bool ReadAt(std::uint64_t offset, void* buffer, std::size_t count) override {
    return input_->ReadAt(offset, buffer, count);
  }
  [[nodiscard]] FileId Id() const { return id_; }

 private:
  std::unique_ptr<InputFile> input_;
  FileId id_;
};

// Who may change a new folder: as its parent says, or administrators and the system alone
// (everyone else may read and run what it holds).
enum class NewFolderAccess : std::uint8_t { kInherited, kAdministratorsOnly };

// A folder opened and checked by its handle, for the work the installer does in folders that any
// program of the user may change (the temporary folder, the Start menu, the desktop). When it is
// held it is a plain folder (no link, no junction) at the path it was asked for, every level of the
// path included: the system's own name for the open folder (its final path) is that path. While it
// is held no other program can rename or delete it, nor any folder above it (Windows keeps a
// folder's names while a handle inside it is open). Everything below it is reached one name at a
// time (a name has no separator) and checked the same way before it is written, held or deleted:
// the entry must be at the held folder's path + "" + name, and a link never leads elsewhere.
//
// Under Wine the folder is held by name, not by handle: a folder renamed from the Unix side keeps
// no hold, and what is opened below it then goes by name into whatever took its place. Each call
// checks the final path of what it opened, so the swap is seen before anything is written or
// deleted there; the short span between that check and the call that follows it stays open there.
class HeldFolder {
 public:
  virtual ~HeldFolder() = default;
  // The folder's full path, as it was checked when it was held (long names, no trailing "").
  [[nodiscard]] virtual const std::string& Path() const = 0;
  // True while the open folder is still at Path() (always on Windows, where it cannot move).
  [[nodiscard]] virtual bool StillInPlace() = 0;
  // The plain folder `name` in this one, held in turn; null for a link, a junction, a file, a
  // missing name.
  [[nodiscard]] virtual std::unique_ptr<HeldFolder> OpenFolder(const std::string& name) = 0;
  // A folder made under a name nothing had (a link there included), with that access, and held.
  [[nodiscard]] virtual std::unique_ptr<HeldFolder> MakeFolder(const std::string& name,
                                                               NewFolderAccess access,
                                                               WriteFailure& failure) = 0;
  // A file made under a name nothing had; a link's target is never created or opened.
  [[nodiscard]] virtual std::unique_ptr<OutputFile> CreateNewFile(const std::string& name,
                                                                  WriteFailure& failure) = 0;
  // The plain file `name` (one name only), held: no one can write, delete or rename it meanwhile.
  [[nodiscard]] virtual std::unique_ptr<HeldFile> HoldFile(const std::string& name) = 0;
  // Deletes the file `name`, a plain one or a link as a link, never what a link leads to. False
  // when it is missing, read-only, open, a folder, or not at this folder's path + "" + name.
  virtual bool RemoveFile(const std::string& name) = 0;
  // Deletes the empty plain folder `name` (or a folder link as a link, where the system can).
  virtual bool RemoveFolder(const std::string& name) = 0;
};

// True for the attributes of something that exists and is a folder.
inline bool IsFolderAttributes(std::uint32_t attributes) {
  return attributes != kInvalidAttributes && (attributes & kAttrDirectory) != 0;
}

// Every call may come from any thread (the extraction writes from several); the adapters keep no
// state between calls, apart from the process's current folder.
class FileSystem {
 public:
  virtual ~FileSystem() = default;
  // Results marked [[nodiscard]] carry what the caller acts on; the others (removing, making,
  // changing folder) may be ignored where the caller has nothing to do about a failure.

  // Lists the entries matching `pattern` (a folder + "\*.*"), every attribute included.
  // Null when nothing matches, for instance when the folder does not exist.
  [[nodiscard]] virtual std::unique_ptr<FolderListing> ListFolder(const std::string& pattern) = 0;
  virtual bool RemoveFile(const std::string& path) = 0;    // DeleteFile
  virtual bool RemoveFolder(const std::string& path) = 0;  // RemoveDirectory: only an empty one
  // CreateDirectory: the parent must exist. On failure `failure` says why (never kNone).
  virtual bool MakeFolder(const std::string& path, WriteFailure& failure) = 0;
  bool MakeFolder(const std::string& path) {
    WriteFailure ignored;
    return MakeFolder(path, ignored);
  }
  [[nodiscard]] virtual std::uint32_t Attributes(
      const std::string& path) = 0;  // kInvalidAttributes when missing

  [[nodiscard]] virtual std::unique_ptr<InputFile> OpenForRead(
      const std::string& path) = 0;  // null on failure
  // Creates the file, or truncates an existing one; null on failure, with `failure` saying why. A link
  // (reparse point) at the path is refused, never written through.
  [[nodiscard]] virtual std::unique_ptr<OutputFile> CreateForWrite(const std::string& path,
                                                                   WriteFailure& failure) = 0;
  [[nodiscard]] std::unique_ptr<OutputFile> CreateForWrite(const std::string& path) {
    WriteFailure ignored;
    return CreateForWrite(path, ignored);
  }

  [[nodiscard]] virtual std::string CurrentFolder() = 0;
  virtual bool SetCurrentFolder(const std::string& path) = 0;

  // The full form of a path, as GetFullPathNameW makes it: "/" read as "\", repeated separators
  // merged, "." and ".." taken out (never above the drive or share root), trailing dots and spaces
  // of the last name dropped, and a relative or drive-rooted path completed from the current folder.
  // A trailing separator is kept. Only text is worked on: the path need not exist. Empty on failure.
  [[nodiscard]] virtual std::string FullPath(const std::string& path) = 0;
  // The user's temporary folder, as GetTempPathW gives it: with its trailing "\". It may not exist.
  [[nodiscard]] virtual std::string TempFolder() = 0;
  // Bytes free for this user on the drive that holds `path` (GetDiskFreeSpaceEx); the path need
  // not exist yet, the nearest folder above it that does is asked. Nothing when it cannot be told,
  // which is all a file system without drives (an archive test's memory drive) can say.
  virtual std::optional<std::uint64_t> FreeSpace(const std::string& /*path*/) { return std::nullopt; }

  // Gives a file or folder another name in the same folder or another one on the same drive
  // (MoveFileEx without replacing or copying, written through: the new name is on the disk when the
  // call returns). Fails when `to` exists, when `from` is missing, and
  // where the system refuses: on Windows a folder in which a file is open or a program runs. A file
  // system that cannot rename (an archive test's memory drive) always says false.
  [[nodiscard]] virtual bool Rename(const std::string& /*from*/, const std::string& /*to*/) { return false; }
  // True when another program holds the file so that it cannot be deleted or replaced now: open
  // without sharing deletion or writing, or running. False for a file that is free, a missing one,
  // and one refused for another reason (read-only, no access), which a deletion reports itself.
  [[nodiscard]] virtual bool InUse(const std::string& /*path*/) { return false; }
  // Flushes what the system holds in memory for the volume that holds `path` to the disk, all
  // files' data and the folders' entries alike (FlushFileBuffers of the volume): what was written
  // before the call survives a power cut after it. False when it cannot be done (no such volume,
  // no right to it); a file system with no disk of its own says false.
  virtual bool FlushVolume(const std::string& /*path*/) { return false; }
  // Has the system remove the file, or the folder once it is empty, at the next restart
  // (MoveFileEx with MOVEFILE_DELAY_UNTIL_REBOOT): for a program's own running file, which cannot go
  // while it runs. The removals run in the order asked. False when the system will not.
  virtual bool RemoveAtRestart(const std::string& /*path*/) { return false; }

  // --- Folders that every program of the user may write: the temporary folder, the Start menu,
  // the desktop. The installer runs elevated, and another program of the same user may have
  // prepared a name there before it comes (a link to a file of its own choosing, a folder or a
  // program of its own). So whatever the installer makes in such a folder goes through the calls
  // below, and they keep one rule:
  // - a folder or file is made new, under a name nothing had: a folder, a file, a link or a
  //   junction at the name makes the call fail, and the caller takes another name;
  // - nothing is reached through a link or a junction: a name is never followed;
  // - a name is replaced only by a file the installer has itself just written, renamed over it,
  //   so that a link at that name is replaced and never written through;
  // - what the installer will run is held open, unchangeable, from the check until it has run;
  // - the rule holds at every level of the path, not for the last name alone: the elevated run
  //   reaches nothing through a folder another program of the user can change. What it does in
  //   such a folder it does below a folder it has held and checked (HoldFolder), one name at a time,
  //   never by a path looked up again later, and what it deletes there is only what it made; what
  //   it keeps for itself (a copy it will run, anything removed at the next restart) lives where
  //   only administrators can write, or is checked by the final path of its open handle before it
  //   is written or started. Nothing the user sets (HKCU, the user's environment) chooses where it
  //   writes or deletes outside the user's own folders.
  //
  // What the elevated run takes from the user's side, and how each is checked (keep it true):
  // - the user's Programs and Desktop folders (Shell Folders of the user's registry, expanded with
  //   the user's environment), and the menu folder below Programs, as the install makes it and as
  //   the record names it for the uninstall: a shortcut is made, replaced or deleted there only
  //   where the user could do the same with the user's own rights (UserMayChange; where that cannot
  //   be told, the folder lies below the user's profile folder as the machine records it and below
  //   neither the Windows folder nor a program-files folder: UserSideFolder.h). Otherwise nothing is
  //   made or deleted there and the log names the value and why; the install tells the shortcut's
  //   own message, the uninstall "Imposible desinstalar el juego." for the menu (the desktop's
  //   shortcut is only logged);
  // - the user's temporary folder (TMP, TEMP of the user's environment): the same check; otherwise
  //   the run keeps no log, and the hand-over is refused as when no folder can be had;
  // - ProgramFilesPath's references (the user's environment may shadow any name): expanded with the
  //   machine's values alone (Win32SystemEnvironment.h); a value that is then no full path (a drive
  //   and its root, or "\\server\share") is set aside for the system's own program-files folder of
  //   the build's view, and the log says so (SystemFolders.h);
  // - the record's game folder (HKLM, yet outside input): deleted only when, made full, it ends in
  //   the game's names and lies below the machine's own program-files folder, either view (or the
  //   machine's ProgramFilesPath), compared as Windows compares names (GameFolderGuard.h);
  // - files in folders the user may write: the archive beside the program is held with writers
  //   denied from the click to the end and, in a bound build, installed only when its SHA-256 is the
  //   pin; entries that Windows takes for one name refuse the archive before anything is replaced;
  //   a DLL loaded by name is searched in the system folder only, never the program's own folder
  //   (DllSearch.h);
  // - its own file: held from the start with writers and renames shut out (OwnProgram.h), and
  //   taken for this program only when it is byte for byte the image the loader made, as copied
  //   before any of the program's code ran (ProgramImage.h): every header (ImageBase may hold the
  //   load address), every section, writable ones too, with the relocations applied from the
  //   file's own table and only the import slots, the TLS index and the security cookie taken
  //   from the image; after the sections only the linker's table of long section names, zeros to
  //   eight bytes and the certificate table where the security directory puts it, ending the
  //   file. Anything else: no copy, no Settings › Apps entry, and the log says where it differs;
  // - COM registrations under the user's Software\Classes: not read for the objects this program
  //   makes. The shell link, the Internet shortcut and the taskbar list come from the DLL that the
  //   machine's HKLM registration names, loaded from the system folder (MachineComClass.h); what
  //   those objects create in turn goes through COM, where Windows itself ignores per-user
  //   configuration for an elevated process.
  // MakeFolder too fails on any existing name, and is what the extraction's folder is made with.
  // The defaults refuse: an adapter that cannot keep the rule makes nothing.

  using NewFolderAccess = qf::NewFolderAccess;
  // Makes a folder under a name nothing had (CreateDirectory's rule), with that access; never in
  // a folder that is a link. (CreateNewFile neither.)
  virtual bool MakeNewFolder(const std::string& /*path*/, NewFolderAccess /*access*/, WriteFailure& failure) {
    failure = WriteFailure::kThisFile;
    return false;
  }
  // Creates a file under a name nothing had; null when anything has it, a link above all, whose
  // target is never created or opened.
  [[nodiscard]] virtual std::unique_ptr<OutputFile> CreateNewFile(const std::string& /*path*/,
                                                                  WriteFailure& failure) {
    failure = WriteFailure::kThisFile;
    return nullptr;
  }
  // Opens an existing plain file (not a link, one name only) for reading and holds it: no other
  // program can write, delete or rename it until the held file goes. Null for anything else.
  [[nodiscard]] virtual std::unique_ptr<HeldFile> HoldPlainFile(const std::string& /*path*/) {
    return nullptr;
  }
  // True when the path is a plain file (not a link, one name only) or a folder that is no link or
  // junction. False when missing.
  [[nodiscard]] virtual bool IsPlain(const std::string& /*path*/) { return false; }
  // Renames the plain file `from` (one the installer has just written) to `to`, in the same
  // folder, replacing the file or link at `to` as a name: a link there is never followed. False
  // when `to` is a folder or `from` is not plain.
  virtual bool ReplaceByRename(const std::string& /*from*/, const std::string& /*to*/) { return false; }
  // --- Every level of a path: the folder at the absolute `path`, held (HeldFolder). Null when the
  // path or any folder above it is a link, a junction or no folder, or the system names the open
  // folder otherwise. The default refuses.
  [[nodiscard]] virtual std::unique_ptr<HeldFolder> HoldFolder(const std::string& /*path*/) {
    return nullptr;
  }
  // True when a program of a user who is no administrator may put files into the folder or change
  // what it holds (its access list says so); nothing when it cannot be told. The folder the game is
  // staged in and swapped into must be shut to them. The default cannot tell.
  [[nodiscard]] virtual std::optional<bool> UsersCanChange(const std::string& /*path*/) {
    return std::nullopt;
  }
  // True when the user this program runs for may, with the user's own rights (the user's token
  // without the administrators'), make files and folders in the folder and delete what it holds:
  // what the elevated run does in a folder the user's side names (UserSideFolder.h) it does only
  // there. Nothing when it cannot be told (Wine); the default cannot tell.
  [[nodiscard]] virtual std::optional<bool> UserMayChange(const std::string& /*path*/) {
    return std::nullopt;
  }
};

}  // namespace qf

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
  // - what the installer will run is held open, unchangeable, from the check until it has run.
  // MakeFolder too fails on any existing name, and is what the extraction's folder is made with.
  // The defaults refuse: an adapter that cannot keep the rule makes nothing.

  // Who may change a new folder: as its parent says, or administrators and the system alone
  // (everyone else may read and run what it holds).
  enum class NewFolderAccess : std::uint8_t { kInherited, kAdministratorsOnly };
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
};

}  // namespace qf

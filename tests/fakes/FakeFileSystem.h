#pragma once
// An in-memory Windows file system for tests: drives ("C:"), folders and files with attributes and
// content. Names match whatever their case and keep the case they were made with; "\" separates
// (a "/" counts as one too); a path may be absolute ("C:\x"), rooted on the current drive ("\x")
// or relative to the current folder ("x").
//
// It fails where Win32 fails, so that the logic's error paths show:
// - RemoveFile: a missing path, a folder, a read-only file, a file that is open.
// - RemoveFolder: a missing path, a file, a folder that is not empty, read-only, a drive root or the
//   current folder. A folder marked as a reparse point (a junction) goes whatever it holds, as the
//   system removes the link and not its target.
// - MakeFolder: an existing name, a missing parent, a name with a character Windows refuses.
// - OpenForRead: a folder, a file open for writing. CreateForWrite: a folder, a read-only file, a
//   link (reparse point), a file open for reading or writing, a missing parent. It truncates at once.
// - ListFolder: a missing folder, a pattern that matches nothing. The entries come sorted by name,
//   "." and ".." first (none at a drive root), taken when the listing opens.
// - FullPath: follows GetFullPathNameW's rules (WindowsFullPath.h) against the current folder.
// - TempFolder: "C:\users\ana\AppData\Local\Temp\" unless set; the folder is not made for you.
// Besides, any call on a given path can be refused on demand, and writes to a file can fail. A
// refused MakeFolder or CreateForWrite says kThisFile unless the refusal names another kind.
// Safe to call from several threads at once (one lock around everything), as the extraction does.
//
// Every port call is logged in order with the path as it was passed. Listing steps, reads and writes
// are not logged; an explicit Close of a written file is.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <random>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "platform/FileSystem.h"

namespace qf {

class FakeFileSystem : public FileSystem {
 public:
  enum class Op {
    kListFolder,
    kRemoveFile,
    kRemoveFolder,
    kMakeFolder,
    kAttributes,
    kOpenForRead,
    kCreateForWrite,
    kCloseFile,
    kCurrentFolder,
    kSetCurrentFolder,
    kFullPath,
    kTempFolder,
    kRename,
    kInUse,
    kMakeNewFolder,
    kCreateNewFile,
    kHoldPlainFile,
    kIsPlain,
    kReplaceByRename,
    kFlushVolume,
    kRemoveAtRestart,
    kHoldFolder,
  };
  static const char* OpName(Op op);

  struct Call {
    Op op;
    std::string path;  // as passed; empty for CurrentFolder
    bool ok;
    // "MakeFolder C:\x", with " -> failed" appended when the call failed.
    std::string Text() const;
    bool operator==(const Call&) const = default;
  };

  // Drive C: alone, current folder "C:\".
  FakeFileSystem();
  ~FakeFileSystem() override;

  // --- The port.
  std::unique_ptr<FolderListing> ListFolder(const std::string& pattern) override;
  bool RemoveFile(const std::string& path) override;
  bool RemoveFolder(const std::string& path) override;
  using FileSystem::CreateForWrite;
  using FileSystem::MakeFolder;
  bool MakeFolder(const std::string& path, WriteFailure& failure) override;
  std::uint32_t Attributes(const std::string& path) override;
  std::unique_ptr<InputFile> OpenForRead(const std::string& path) override;
  std::unique_ptr<OutputFile> CreateForWrite(const std::string& path, WriteFailure& failure) override;
  std::string CurrentFolder() override;
  bool SetCurrentFolder(const std::string& path) override;
  std::string FullPath(const std::string& path) override;
  std::string TempFolder() override;
  // What SetFreeSpace gave the path's drive, kPlentyOfSpace otherwise; nothing for an unknown drive.
  // Not logged. The figure stays as set whatever is written (a write that must fail: FailWrites).
  std::optional<std::uint64_t> FreeSpace(const std::string& path) override;
  // Logged with `from` as its path. Refused as Windows refuses: an existing `to`, a missing `from`
  // or parent of `to`, another drive, a held file in `from`'s tree, or the current folder in it.
  bool Rename(const std::string& from, const std::string& to) override;
  bool InUse(const std::string& path) override;  // a file that Hold marked
  // Logged; true for a path on a drive of the fake (nothing is held in memory here to flush).
  bool FlushVolume(const std::string& path) override;
  // Logged; true for a path that is there. Nothing is removed (PathsOf(kRemoveAtRestart) tells what
  // would go, in order).
  bool RemoveAtRestart(const std::string& path) override;
  // The calls for folders other programs may write: a name that is there in
  // any form is refused, and so is a path through a folder marked as a reparse point; a file
  // marked so is a link, and a file with more than one name (AddHardLink) is not plain either. A
  // held file cannot be removed or written, as a file open for reading.
  bool MakeNewFolder(const std::string& path, NewFolderAccess access, WriteFailure& failure) override;
  std::unique_ptr<OutputFile> CreateNewFile(const std::string& path, WriteFailure& failure) override;
  std::unique_ptr<HeldFile> HoldPlainFile(const std::string& path) override;
  bool IsPlain(const std::string& path) override;
  bool ReplaceByRename(const std::string& from, const std::string& to) override;
  // Every level from the drive down must be a folder that is no link; while it
  // is held the folder and every folder above it keep their names (Rename and RemoveFolder refuse),
  // as on Windows. Its calls go through the port's own (MakeNewFolder, CreateNewFile, HoldPlainFile,
  // RemoveFile, RemoveFolder), logged with the full path; a link at the name is refused by each,
  // except a file or folder link that RemoveFile or RemoveFolder removes as a link.
  std::unique_ptr<HeldFolder> HoldFolder(const std::string& path) override;
  // Folders held now.
  int HeldFolders() const { return *heldFolders_; }
  // What SetUsersCanChange gave the folder, nothing otherwise. Not logged.
  std::optional<bool> UsersCanChange(const std::string& path) override;
  void SetUsersCanChange(const std::string& path, std::optional<bool> canChange);
  // The user's own rights (UserMayChange), as a Windows machine sets them: the user (ana) may
  // change her profile folder (kUserProfile) and the folders made outside the system's own, but not
  // a drive's root, the Windows folder, the program-files folders, ProgramData, nor the users' folder
  // and the other users' folders in it. A folder given to SetUserMayChange, and all below it,
  // answers as given instead; nothing stands for a system that cannot tell (Wine). Not logged.
  std::optional<bool> UserMayChange(const std::string& path) override;
  void SetUserMayChange(const std::string& path, std::optional<bool> mayChange);
  static constexpr const char* kUserProfile = "C:\\users\\ana";

  // --- Building and inspecting the tree: not logged, never refused.
  void AddDrive(const std::string& drive);  // "D:"
  // Make the folder and every missing folder above it (the drive too).
  void AddFolder(const std::string& path, std::uint32_t attributes = kAttrDirectory);
  // Make or replace the file, with every missing folder above it.
  void AddFile(const std::string& path, const std::string& content = "",
               std::uint32_t attributes = kAttrArchive);
  // False when nothing is there. The directory bit of a folder is kept whatever is given.
  bool SetAttributes(const std::string& path, std::uint32_t attributes);
  void SetTempFolder(const std::string& folder) { tempFolder_ = folder; }
  // A second name for the file at `existing` (both then count two names); false when it is no file.
  bool AddHardLink(const std::string& existing, const std::string& path);
  // The access MakeNewFolder gave the folder; nothing for a folder it did not make.
  std::optional<NewFolderAccess> AccessOf(const std::string& path) const;
  // Which file is at the path (what HoldPlainFile and a written file's Id() tell); nothing when none.
  std::optional<FileId> IdOf(const std::string& path) const;
  bool Exists(const std::string& path) const;
  bool IsFolder(const std::string& path) const;
  bool IsFile(const std::string& path) const;
  std::optional<std::string> Content(const std::string& path) const;
  // Every drive, folder and file, depth first in name order; folders end in "\", names keep their case.
  std::vector<std::string> Paths() const;
  // Paths() with the attributes and the sizes, one line each; for failure messages.
  std::string Dump() const;

  // --- Failures on demand. The path is resolved now, so later calls match it whatever its spelling.
  void Refuse(Op op, const std::string& path, WriteFailure failure = WriteFailure::kThisFile);
  void Allow(Op op, const std::string& path);
  // Another program holds the file open without sharing: it cannot be removed or written, a folder
  // above it cannot be renamed, and InUse says so. Release lets it go.
  void Hold(const std::string& path);
  void Release(const std::string& path);
  // Called first thing in Rename and RemoveFile, with the call's kind and path; it may throw, to
  // stand for the process dying right there.
  std::function<void(Op op, const std::string& path)> beforeChange;
  // Called on every read of an open file, with where it starts, its length and the file's size (so a
  // test can tell which reads were of the archive's directory, at the end of the file).
  std::function<void(std::uint64_t offset, std::size_t count, std::uint64_t size)> onRead;
  // Writes to that file fail from the next one on (kThisFile).
  void FailWrites(const std::string& path);
  // The free space FreeSpace tells for the drive ("D:"); nothing: the size cannot be told.
  void SetFreeSpace(const std::string& drive, std::optional<std::uint64_t> bytes);
  static constexpr std::uint64_t kPlentyOfSpace = std::uint64_t{1} << 40;
  // The drive is full once `bytes` more have been written to any file: the write that goes past
  // keeps what fits and fails with kDiskFull, as do all later writes.
  void FillDiskAfter(std::uint64_t bytes);
  // Bytes written to files since the fake was made.
  std::uint64_t BytesWritten() const;

  // --- Power cuts. Once tracked, the fake keeps what a power cut may
  // leave, as NTFS would: a file's data written since the last FlushVolume of its drive may be lost
  // whole or cut short (what was there before the file was written again, or a part of the new
  // bytes from the start); the folders' entries (made, deleted, renamed) go into a journal in the
  // order they were changed, and a cut undoes the journal's newest entries back to a point drawn
  // at random, never further than the last flush or the last Rename (written through: it and
  // everything journaled before it are on the disk when it returns). Registry values, file
  // attributes and what the setup methods above make (AddFile, the shell links' files) count as
  // written through.
  void TrackDurability();
  // Everything is on the disk from now on, as after FlushVolume.
  void MakeDurable();
  // Cuts the power: the tree becomes one that the disk may hold after it, drawn with `random`.
  // Says what was lost, one line a change. Open handles are left to their owners.
  std::string CutPower(std::mt19937_64& random);

  // --- The log and the handles.
  const std::vector<Call>& Calls() const { return calls_; }
  std::vector<std::string> CallTexts() const;
  // The paths passed to one kind of call, in order.
  std::vector<std::string> PathsOf(Op op) const;
  void ClearCalls() { calls_.clear(); }
  int OpenListings() const { return *openListings_; }
  int OpenFiles() const { return *openFiles_; }

  struct FileData;  // shared with open handles
  struct Node;

 private:
  friend class FakeOutputFile;
  friend class FakeInputFile;
  friend class FakeHeldFile;
  friend class FakeHeldFolder;
  void LogClose(const std::string& path, bool ok);
  // How many of `count` bytes the drive takes now (all of them unless it is filling up).
  std::size_t TakeSpace(std::size_t count);
  std::string CurrentFolderText() const;  // as the system spells it, not logged

  struct Resolved {
    std::string drive;               // "C:" as first made
    std::vector<std::string> parts;  // names below the drive, as passed
  };
  std::optional<Resolved> Resolve(const std::string& path) const;
  // A folder marked as a reparse point lies on the way to the path (the path itself not counted).
  bool ThroughLink(const Resolved& resolved) const;
  std::string Key(const Resolved& resolved) const;
  Node* Find(const Resolved& resolved) const;
  Node* Find(const std::string& path) const;
  Node* FindParent(const Resolved& resolved) const;           // null for a drive root
  Node* Ensure(const Resolved& resolved, std::size_t count);  // AddFolder's climb
  bool Refused(Op op, const std::optional<Resolved>& resolved) const;
  static bool HoldsAny(const Node& node);
  bool Log(Op op, const std::string& path, bool ok);
  void Collect(const Node& node, const std::string& prefix, std::vector<const Node*>* nodes,
               std::vector<std::string>* paths) const;

  std::map<std::string, std::unique_ptr<Node>> drives_;  // by lower-case "c:"
  Resolved current_;
  mutable std::recursive_mutex mutex_;
  std::map<std::pair<Op, std::string>, WriteFailure> refusals_;
  std::optional<std::uint64_t> spaceLeft_;
  std::uint64_t bytesWritten_ = 0;
  std::string tempFolder_ = "C:\\users\\ana\\AppData\\Local\\Temp\\";
  std::set<std::string> failingWrites_;
  std::map<std::string, std::optional<std::uint64_t>> freeSpace_;  // by lower-case "c:"
  std::map<std::string, NewFolderAccess> access_;                  // by Key()
  std::map<std::string, std::optional<bool>> usersCanChange_;      // by Key()
  std::map<std::string, std::optional<bool>> userMayChange_;       // by Key()
  std::uint64_t nextFileId_ = 1;
  std::vector<Call> calls_;
  std::shared_ptr<int> openListings_ = std::make_shared<int>(0);
  std::shared_ptr<int> openFiles_ = std::make_shared<int>(0);
  std::shared_ptr<int> heldFolders_ = std::make_shared<int>(0);
  // The journal of the folders' entries since the last flush or Rename: the tree after each change,
  // the first being the one on the disk (empty while durability is not tracked).
  void Journal(Op op, bool ok);
  std::vector<std::map<std::string, std::unique_ptr<Node>>> journal_;
};

}  // namespace qf

#pragma once
// The file-system port on the wide Win32 calls: paths come in as UTF-8 and go to the W functions,
// a long one in its extended form (SystemPath.h).
// Nothing is forced: a read-only file stays undeletable and unwritable.

#include "platform/FileSystem.h"

namespace qf {

// The user's temporary folder as GetTempPathW gives it, however long: a full path with its
// trailing "\"; empty when the system gives none. The one place it is asked for: the file
// system's TempFolder, the log's folder and the hand-over's copy all come from here.
std::string UserTempFolder();

class Win32FileSystem : public FileSystem {
 public:
  std::unique_ptr<FolderListing> ListFolder(const std::string& pattern) override;
  bool RemoveFile(const std::string& path) override;
  // A folder link is removed as a link, never through it; where the system cannot open the link
  // itself (Wine and its Unix symbolic links), it stays, and false is given.
  bool RemoveFolder(const std::string& path) override;
  using FileSystem::CreateForWrite;
  using FileSystem::MakeFolder;
  bool MakeFolder(const std::string& path, WriteFailure& failure) override;
  std::uint32_t Attributes(const std::string& path) override;
  std::unique_ptr<InputFile> OpenForRead(const std::string& path) override;
  // Written data is gathered in a WriteBuffer; larger writes go straight through. A read-only file
  // or a link in the file's place is refused.
  std::unique_ptr<OutputFile> CreateForWrite(const std::string& path, WriteFailure& failure) override;
  std::string CurrentFolder() override;
  bool SetCurrentFolder(const std::string& path) override;
  std::string FullPath(const std::string& path) override;
  std::string TempFolder() override;  // UserTempFolder()
  std::optional<std::uint64_t> FreeSpace(const std::string& path) override;
  bool Rename(const std::string& from, const std::string& to) override;
  bool InUse(const std::string& path) override;
  // FlushFileBuffers on the volume's device; it needs administrators' rights, which the installer
  // has. (Wine answers ERROR_INVALID_FUNCTION and flushes nothing.)
  bool FlushVolume(const std::string& path) override;
  bool RemoveAtRestart(const std::string& path) override;

  // The calls for folders other programs of the user may write (Win32UserFolders.cpp). An
  // administrators-only folder gets a protected access list: full control for Administrators and
  // SYSTEM, reading and running for Users, nothing inherited from the parent. Under Wine a Unix
  // symbolic link opens as its target, so a link is told by its name's attributes as well as by
  // the handle.
  bool MakeNewFolder(const std::string& path, NewFolderAccess access, WriteFailure& failure) override;
  // That access list, as a security descriptor string.
  static const wchar_t* const kAdministratorsOnlyAccess;
  std::unique_ptr<OutputFile> CreateNewFile(const std::string& path, WriteFailure& failure) override;
  std::unique_ptr<HeldFile> HoldPlainFile(const std::string& path) override;
  bool IsPlain(const std::string& path) override;
  bool ReplaceByRename(const std::string& from, const std::string& to) override;
  // Win32HeldFolder.cpp: every level checked by the final path of the open folder.
  std::unique_ptr<HeldFolder> HoldFolder(const std::string& path) override;
  // FolderAccess.cpp: an access check of the folder's security descriptor for this user with the
  // administrators' rights taken away. Nothing under Wine (see there).
  std::optional<bool> UsersCanChange(const std::string& path) override;
  std::optional<bool> UserMayChange(const std::string& path) override;
  // The rights that check grants (MAXIMUM_ALLOWED), also under Wine, for its tests to show.
  static std::optional<unsigned long> RightsWithoutAdministrators(const std::string& path);

  // What a last-error code of a failed create or write means for the writes that follow.
  // `creatingNew`: the name was not there, so a refusal is the folder's.
  static WriteFailure Classify(unsigned long error, bool creatingNew);
};

}  // namespace qf

#pragma once
// The program's ports as one run sees them: each call that changes something or can fail goes
// through the run's CallPoints first, and when it is struck it fails as the adapter fails it (false,
// null, kInvalidAttributes, a registry error, a failed HRESULT, a write that finds the disk full)
// without reaching the fake. Calls that only work on text (FullPath, CurrentFolder, TempFolder) and
// the queries of the drive's room and access pass straight through.

#include <memory>
#include <string>

#include "fakes/FakeFileSystem.h"
#include "platform/RegistryApi.h"
#include "platform/ShellLinks.h"
#include "unit/explorer/CallPoints.h"

namespace qf::explorer {

class ExploredFileSystem : public FileSystem {
 public:
  ExploredFileSystem(FakeFileSystem& files, CallPoints& points) : files_(files), points_(points) {}

  std::unique_ptr<FolderListing> ListFolder(const std::string& pattern) override;
  bool RemoveFile(const std::string& path) override;
  bool RemoveFolder(const std::string& path) override;
  using FileSystem::CreateForWrite;
  using FileSystem::MakeFolder;
  bool MakeFolder(const std::string& path, WriteFailure& failure) override;
  std::uint32_t Attributes(const std::string& path) override;
  std::unique_ptr<InputFile> OpenForRead(const std::string& path) override;
  std::unique_ptr<OutputFile> CreateForWrite(const std::string& path, WriteFailure& failure) override;
  std::string CurrentFolder() override { return files_.CurrentFolder(); }
  bool SetCurrentFolder(const std::string& path) override;
  std::string FullPath(const std::string& path) override { return files_.FullPath(path); }
  std::string TempFolder() override { return files_.TempFolder(); }
  std::optional<std::uint64_t> FreeSpace(const std::string& path) override { return files_.FreeSpace(path); }
  bool Rename(const std::string& from, const std::string& to) override;
  bool InUse(const std::string& path) override;
  bool FlushVolume(const std::string& path) override;
  bool RemoveAtRestart(const std::string& path) override;
  bool MakeNewFolder(const std::string& path, NewFolderAccess access, WriteFailure& failure) override;
  std::unique_ptr<OutputFile> CreateNewFile(const std::string& path, WriteFailure& failure) override;
  std::unique_ptr<HeldFile> HoldPlainFile(const std::string& path) override;
  bool IsPlain(const std::string& path) override;
  bool ReplaceByRename(const std::string& from, const std::string& to) override;
  std::unique_ptr<HeldFolder> HoldFolder(const std::string& path) override;
  std::optional<bool> UsersCanChange(const std::string& path) override { return files_.UsersCanChange(path); }
  std::optional<bool> UserMayChange(const std::string& path) override { return files_.UserMayChange(path); }

 private:
  bool Pass(const std::string& call);
  FakeFileSystem& files_;
  CallPoints& points_;
};

class ExploredRegistry : public RegistryApi {
 public:
  ExploredRegistry(RegistryApi& registry, CallPoints& points) : registry_(registry), points_(points) {}
  long OpenKey(RegKey parent, const std::string& path, RegKey& opened) override;
  long CreateKey(RegKey parent, const std::string& path, RegKey& opened) override;
  void CloseKey(RegKey key) override { registry_.CloseKey(key); }
  long QueryValue(RegKey key, const std::string& name, std::uint32_t& type,
                  std::vector<std::uint8_t>& data) override;
  long SetValue(RegKey key, const std::string& name, std::uint32_t type,
                const std::vector<std::uint8_t>& data) override;
  long DeleteValue(RegKey key, const std::string& name) override;
  long DeleteKey(RegKey parent, const std::string& path) override;
  long CountSubkeys(RegKey key, std::uint32_t& count) override;
  long EnumKey(RegKey key, std::uint32_t index, std::string& name) override;

 private:
  bool Pass(const std::string& call);
  RegistryApi& registry_;
  CallPoints& points_;
};

class ExploredLinks : public ShellLinks {
 public:
  ExploredLinks(ShellLinks& links, CallPoints& points) : links_(links), points_(points) {}
  long CreateShellLink(std::unique_ptr<ShellLinkObject>& object) override;
  long CreateInternetShortcut(std::unique_ptr<InternetShortcutObject>& object) override;

  bool Pass(const std::string& call);

 private:
  ShellLinks& links_;
  CallPoints& points_;
};

}  // namespace qf::explorer

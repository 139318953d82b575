#include "unit/explorer/ExploredPorts.h"

#include <cstdint>

namespace qf::explorer {

namespace {

constexpr long kFailedHresult = static_cast<std::int32_t>(0x80004005u);  // E_FAIL

class ExploredInput : public InputFile {
 public:
  explicit ExploredInput(std::unique_ptr<InputFile> input) : input_(std::move(input)) {}
  std::uint64_t Size() const override { return input_->Size(); }
  bool ReadAt(std::uint64_t offset, void* buffer, std::size_t count) override {
    return input_->ReadAt(offset, buffer, count);
  }

 private:
  std::unique_ptr<InputFile> input_;
};

// Each write counts: a struck one finds the disk full and writes nothing.
class ExploredOutput : public OutputFile {
 public:
  ExploredOutput(std::unique_ptr<OutputFile> output, std::string path, CallPoints& points)
      : output_(std::move(output)), path_(std::move(path)), points_(points) {}
  bool Write(const void* data, std::size_t count) override {
    if (!points_.Pass("Write " + path_)) {
      failure_ = WriteFailure::kDiskFull;
      return false;
    }
    failure_ = WriteFailure::kThisFile;
    const bool ok = output_->Write(data, count);
    if (!ok) failure_ = output_->Failure();
    return ok;
  }
  bool Close() override {
    if (!points_.Pass("CloseFile " + path_)) {
      output_->Close();  // the handle goes all the same; the fake keeps nothing more for it
      return false;
    }
    return output_->Close();
  }
  WriteFailure Failure() const override { return failure_; }
  std::optional<FileId> Id() const override { return output_->Id(); }

 private:
  std::unique_ptr<OutputFile> output_;
  std::string path_;
  CallPoints& points_;
  WriteFailure failure_ = WriteFailure::kThisFile;
};

std::unique_ptr<OutputFile> Wrap(std::unique_ptr<OutputFile> output, const std::string& path,
                                 CallPoints& points) {
  if (!output) return nullptr;
  return std::make_unique<ExploredOutput>(std::move(output), path, points);
}

class ExploredHeldFolder : public HeldFolder {
 public:
  ExploredHeldFolder(std::unique_ptr<HeldFolder> folder, CallPoints& points)
      : folder_(std::move(folder)), points_(points) {}
  const std::string& Path() const override { return folder_->Path(); }
  bool StillInPlace() override { return Pass("StillInPlace", "") && folder_->StillInPlace(); }
  std::unique_ptr<HeldFolder> OpenFolder(const std::string& name) override {
    if (!Pass("OpenFolder", name)) return nullptr;
    return Wrap(folder_->OpenFolder(name));
  }
  std::unique_ptr<HeldFolder> MakeFolder(const std::string& name, NewFolderAccess access,
                                         WriteFailure& failure) override {
    if (!Pass("MakeFolder", name)) {
      failure = WriteFailure::kThisFile;
      return nullptr;
    }
    return Wrap(folder_->MakeFolder(name, access, failure));
  }
  std::unique_ptr<OutputFile> CreateNewFile(const std::string& name, WriteFailure& failure) override {
    if (!Pass("CreateNewFile", name)) {
      failure = WriteFailure::kThisFile;
      return nullptr;
    }
    return explorer::Wrap(folder_->CreateNewFile(name, failure), Below(name), points_);
  }
  std::unique_ptr<HeldFile> HoldFile(const std::string& name) override {
    if (!Pass("HoldFile", name)) return nullptr;
    return folder_->HoldFile(name);
  }
  bool RemoveFile(const std::string& name) override {
    return Pass("RemoveFile", name) && folder_->RemoveFile(name);
  }
  bool RemoveFolder(const std::string& name) override {
    return Pass("RemoveFolder", name) && folder_->RemoveFolder(name);
  }

 private:
  std::string Below(const std::string& name) const { return folder_->Path() + "\\" + name; }
  bool Pass(const char* call, const std::string& name) {
    return points_.Pass(std::string("held ") + call + " " + (name.empty() ? folder_->Path() : Below(name)));
  }
  std::unique_ptr<HeldFolder> Wrap(std::unique_ptr<HeldFolder> folder) {
    if (!folder) return nullptr;
    return std::make_unique<ExploredHeldFolder>(std::move(folder), points_);
  }
  std::unique_ptr<HeldFolder> folder_;
  CallPoints& points_;
};

template <typename Base>
class ExploredLink : public Base {
 public:
  ExploredLink(std::unique_ptr<Base> link, CallPoints& points) : link_(std::move(link)), points_(points) {}
  long QueryPersistFile() override { return link_->QueryPersistFile(); }
  long Save(const std::string& linkFile) override {
    if (!points_.Pass("Save " + linkFile)) return kFailedHresult;
    return link_->Save(linkFile);
  }

 protected:
  std::unique_ptr<Base> link_;
  CallPoints& points_;
};

class ExploredShellLink : public ExploredLink<ShellLinkObject> {
 public:
  using ExploredLink::ExploredLink;
  long SetPath(const std::string& target) override { return link_->SetPath(target); }
  long SetWorkingDirectory(const std::string& folder) override { return link_->SetWorkingDirectory(folder); }
  long SetDescription(const std::string& text) override { return link_->SetDescription(text); }
};

class ExploredInternetShortcut : public ExploredLink<InternetShortcutObject> {
 public:
  using ExploredLink::ExploredLink;
  long SetUrl(const std::string& url) override { return link_->SetUrl(url); }
};

}  // namespace

bool ExploredFileSystem::Pass(const std::string& call) { return points_.Pass(call); }

std::unique_ptr<FolderListing> ExploredFileSystem::ListFolder(const std::string& pattern) {
  if (!Pass("ListFolder " + pattern)) return nullptr;
  return files_.ListFolder(pattern);
}

bool ExploredFileSystem::RemoveFile(const std::string& path) {
  return Pass("RemoveFile " + path) && files_.RemoveFile(path);
}

bool ExploredFileSystem::RemoveFolder(const std::string& path) {
  return Pass("RemoveFolder " + path) && files_.RemoveFolder(path);
}

bool ExploredFileSystem::MakeFolder(const std::string& path, WriteFailure& failure) {
  if (!Pass("MakeFolder " + path)) {
    failure = WriteFailure::kThisFile;
    return false;
  }
  return files_.MakeFolder(path, failure);
}

std::uint32_t ExploredFileSystem::Attributes(const std::string& path) {
  if (!Pass("Attributes " + path)) return kInvalidAttributes;
  return files_.Attributes(path);
}

std::unique_ptr<InputFile> ExploredFileSystem::OpenForRead(const std::string& path) {
  if (!Pass("OpenForRead " + path)) return nullptr;
  auto input = files_.OpenForRead(path);
  if (!input) return nullptr;
  return std::make_unique<ExploredInput>(std::move(input));
}

std::unique_ptr<OutputFile> ExploredFileSystem::CreateForWrite(const std::string& path,
                                                               WriteFailure& failure) {
  if (!Pass("CreateForWrite " + path)) {
    failure = WriteFailure::kThisFile;
    return nullptr;
  }
  return Wrap(files_.CreateForWrite(path, failure), path, points_);
}

bool ExploredFileSystem::SetCurrentFolder(const std::string& path) {
  return Pass("SetCurrentFolder " + path) && files_.SetCurrentFolder(path);
}

bool ExploredFileSystem::Rename(const std::string& from, const std::string& to) {
  return Pass("Rename " + from + " -> " + to) && files_.Rename(from, to);
}

// A struck InUse cannot tell that the file is free: it reads as held.
bool ExploredFileSystem::InUse(const std::string& path) {
  return !Pass("InUse " + path) || files_.InUse(path);
}

bool ExploredFileSystem::FlushVolume(const std::string& path) {
  return Pass("FlushVolume " + path) && files_.FlushVolume(path);
}

bool ExploredFileSystem::RemoveAtRestart(const std::string& path) {
  return Pass("RemoveAtRestart " + path) && files_.RemoveAtRestart(path);
}

bool ExploredFileSystem::MakeNewFolder(const std::string& path, NewFolderAccess access,
                                       WriteFailure& failure) {
  if (!Pass("MakeNewFolder " + path)) {
    failure = WriteFailure::kThisFile;
    return false;
  }
  return files_.MakeNewFolder(path, access, failure);
}

std::unique_ptr<OutputFile> ExploredFileSystem::CreateNewFile(const std::string& path,
                                                              WriteFailure& failure) {
  if (!Pass("CreateNewFile " + path)) {
    failure = WriteFailure::kThisFile;
    return nullptr;
  }
  return Wrap(files_.CreateNewFile(path, failure), path, points_);
}

std::unique_ptr<HeldFile> ExploredFileSystem::HoldPlainFile(const std::string& path) {
  if (!Pass("HoldPlainFile " + path)) return nullptr;
  return files_.HoldPlainFile(path);
}

bool ExploredFileSystem::IsPlain(const std::string& path) {
  return Pass("IsPlain " + path) && files_.IsPlain(path);
}

bool ExploredFileSystem::ReplaceByRename(const std::string& from, const std::string& to) {
  return Pass("ReplaceByRename " + from + " -> " + to) && files_.ReplaceByRename(from, to);
}

std::unique_ptr<HeldFolder> ExploredFileSystem::HoldFolder(const std::string& path) {
  if (!Pass("HoldFolder " + path)) return nullptr;
  auto folder = files_.HoldFolder(path);
  if (!folder) return nullptr;
  return std::make_unique<ExploredHeldFolder>(std::move(folder), points_);
}

// --- The registry: a struck call is refused as access denied.

bool ExploredRegistry::Pass(const std::string& call) { return points_.Pass("registry " + call); }

long ExploredRegistry::OpenKey(RegKey parent, const std::string& path, RegKey& opened) {
  return Pass("open " + path) ? registry_.OpenKey(parent, path, opened) : kErrorAccessDenied;
}
long ExploredRegistry::CreateKey(RegKey parent, const std::string& path, RegKey& opened) {
  return Pass("create " + path) ? registry_.CreateKey(parent, path, opened) : kErrorAccessDenied;
}
long ExploredRegistry::QueryValue(RegKey key, const std::string& name, std::uint32_t& type,
                                  std::vector<std::uint8_t>& data) {
  return Pass("query " + name) ? registry_.QueryValue(key, name, type, data) : kErrorAccessDenied;
}
long ExploredRegistry::SetValue(RegKey key, const std::string& name, std::uint32_t type,
                                const std::vector<std::uint8_t>& data) {
  return Pass("set " + name) ? registry_.SetValue(key, name, type, data) : kErrorAccessDenied;
}
long ExploredRegistry::DeleteValue(RegKey key, const std::string& name) {
  return Pass("delete value " + name) ? registry_.DeleteValue(key, name) : kErrorAccessDenied;
}
long ExploredRegistry::DeleteKey(RegKey parent, const std::string& path) {
  return Pass("delete " + path) ? registry_.DeleteKey(parent, path) : kErrorAccessDenied;
}
long ExploredRegistry::CountSubkeys(RegKey key, std::uint32_t& count) {
  return Pass("subkeys") ? registry_.CountSubkeys(key, count) : kErrorAccessDenied;
}
long ExploredRegistry::EnumKey(RegKey key, std::uint32_t index, std::string& name) {
  return Pass("enum #" + std::to_string(index)) ? registry_.EnumKey(key, index, name) : kErrorAccessDenied;
}

// --- The shell's links: a struck call fails with E_FAIL.

bool ExploredLinks::Pass(const std::string& call) { return points_.Pass(call); }

long ExploredLinks::CreateShellLink(std::unique_ptr<ShellLinkObject>& object) {
  if (!Pass("CreateShellLink")) return kFailedHresult;
  std::unique_ptr<ShellLinkObject> made;
  const long result = links_.CreateShellLink(made);
  if (made) object = std::make_unique<ExploredShellLink>(std::move(made), points_);
  return result;
}

long ExploredLinks::CreateInternetShortcut(std::unique_ptr<InternetShortcutObject>& object) {
  if (!Pass("CreateInternetShortcut")) return kFailedHresult;
  std::unique_ptr<InternetShortcutObject> made;
  const long result = links_.CreateInternetShortcut(made);
  if (made) object = std::make_unique<ExploredInternetShortcut>(std::move(made), points_);
  return result;
}

}  // namespace qf::explorer

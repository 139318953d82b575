#pragma once
// The file-system port on the wide Win32 calls: paths come in as UTF-8 and go to the W functions.
// Nothing is forced: a read-only file stays undeletable and unwritable.

#include "platform/FileSystem.h"

namespace qf {

class Win32FileSystem : public FileSystem {
 public:
  std::unique_ptr<FolderListing> ListFolder(const std::string& pattern) override;
  bool RemoveFile(const std::string& path) override;
  bool RemoveFolder(const std::string& path) override;
  bool MakeFolder(const std::string& path) override;
  std::uint32_t Attributes(const std::string& path) override;
  std::unique_ptr<InputFile> OpenForRead(const std::string& path) override;
  // Written data is gathered in a WriteBuffer; larger writes go straight through.
  std::unique_ptr<OutputFile> CreateForWrite(const std::string& path) override;
  std::string CurrentFolder() override;
  bool SetCurrentFolder(const std::string& path) override;
};

}  // namespace qf

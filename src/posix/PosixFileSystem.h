#pragma once
// The file-system port on POSIX, for the native benchmark and tests: a Windows path maps to a POSIX
// one by turning every "\" into "/" (no drive letters expected), and back for CurrentFolder.
// A symbolic link shows as a reparse point, as Windows shows one.

#include <string>

#include "platform/FileSystem.h"

namespace qf {

class PosixFileSystem : public FileSystem {
 public:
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
  // The path made absolute from the current folder, "." and ".." taken out by the text alone (links
  // are not followed), in the "\" form CurrentFolder gives.
  std::string FullPath(const std::string& path) override;
  // $TMPDIR, else /tmp, with a trailing "\".
  std::string TempFolder() override;

  static std::string ToPosixPath(const std::string& path);
  // What an errno of a failed create or write means for the writes that follow.
  static WriteFailure Classify(int error, bool creatingNew);
};

}  // namespace qf

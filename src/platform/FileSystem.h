#pragma once
// The file system, as the folder helpers and the archive extraction need it.
// Paths are Windows paths in UTF-8 with "\" separators; the POSIX adapter maps them.
// No call throws: each reports failure through its result.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace qf {

inline constexpr std::uint32_t kAttrReadOnly = 0x01;
inline constexpr std::uint32_t kAttrHidden = 0x02;
inline constexpr std::uint32_t kAttrSystem = 0x04;
inline constexpr std::uint32_t kAttrVolumeLabel = 0x08;
inline constexpr std::uint32_t kAttrDirectory = 0x10;
inline constexpr std::uint32_t kAttrArchive = 0x20;
inline constexpr std::uint32_t kAttrReparsePoint = 0x400;  // a junction or link: not to be descended
inline constexpr std::uint32_t kInvalidAttributes = 0xFFFFFFFFu;

struct FolderEntry {
  std::string name;  // bare long name, no path
  std::uint32_t attributes = 0;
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

// A file being written. Destroying it without Close() closes the handle too.
class OutputFile {
 public:
  virtual ~OutputFile() = default;
  [[nodiscard]] virtual bool Write(const void* data, std::size_t count) = 0;
  virtual bool Close() = 0;
};

// True for the attributes of something that exists and is a folder.
inline bool IsFolderAttributes(std::uint32_t attributes) {
  return attributes != kInvalidAttributes && (attributes & kAttrDirectory) != 0;
}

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
  virtual bool MakeFolder(const std::string& path) = 0;    // CreateDirectory: the parent must exist
  [[nodiscard]] virtual std::uint32_t Attributes(
      const std::string& path) = 0;  // kInvalidAttributes when missing

  [[nodiscard]] virtual std::unique_ptr<InputFile> OpenForRead(
      const std::string& path) = 0;  // null on failure
  // Creates the file, or truncates an existing one; null on failure.
  [[nodiscard]] virtual std::unique_ptr<OutputFile> CreateForWrite(const std::string& path) = 0;

  [[nodiscard]] virtual std::string CurrentFolder() = 0;
  virtual bool SetCurrentFolder(const std::string& path) = 0;
};

}  // namespace qf

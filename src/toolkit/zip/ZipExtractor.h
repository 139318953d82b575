#pragma once
// Writes the entries of a ZIP archive to files, streaming: memory stays the same whatever the sizes.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <unordered_set>

#include "platform/FileSystem.h"
#include "toolkit/zip/ZipDirectory.h"

namespace qf {

// Why one entry was not extracted. The values are the codes the component reports (above 0).
enum class EntryError : std::int32_t {
  kNone = 0,
  kUnsafeName = 1,
  kEncrypted = 2,
  kUnsupportedMethod = 3,
  kBadLocalHeader = 4,
  kTruncated = 5,
  kDataError = 6,
  kCrcMismatch = 7,
  kSizeMismatch = 8,
  kReadFailed = 9,
  kCannotMakeFolder = 10,
  kCannotCreateFile = 11,
  kCannotWriteFile = 12,
};

class ZipExtractor {
 public:
  // Output granularity: bytes written between two progress reports, at most.
  static constexpr std::size_t kChunk = 256 * 1024;

  // `baseFolder` is where entries land; empty means the current folder.
  ZipExtractor(FileSystem& files, InputFile& archiveFile, const ZipArchive& archive, std::string baseFolder);
  ~ZipExtractor();
  ZipExtractor(const ZipExtractor&) = delete;
  ZipExtractor& operator=(const ZipExtractor&) = delete;

  // Extracts one entry: a folder entry makes its folders, a file entry makes its missing parent
  // folders and (over)writes the file, checking size and CRC-32 against the directory. On an error
  // nothing of that entry's file is left behind. `written` is called with every piece of output as
  // it reaches the file.
  EntryError Extract(const ZipEntry& entry, const std::function<void(std::uint64_t bytes)>& written);

 private:
  bool MakeFolders(const std::string& relative, bool includeLast);
  std::string FullPath(const std::string& relative) const;
  EntryError Copy(OutputFile& out, const ZipEntry& entry, std::uint64_t dataOffset,
                  const std::function<void(std::uint64_t)>& written);
  EntryError Inflate(OutputFile& out, const ZipEntry& entry, std::uint64_t dataOffset,
                     const std::function<void(std::uint64_t)>& written);
  EntryError ReadError(std::uint64_t offset, std::size_t count) const;

  FileSystem& files_;
  InputFile& archiveFile_;
  const ZipArchive& archive_;
  std::string base_;
  std::unique_ptr<unsigned char[]> in_;
  std::unique_ptr<unsigned char[]> out_;
  struct Inflater;
  std::unique_ptr<Inflater> inflater_;
  std::unordered_set<std::string> madeFolders_;  // relative paths known to be folders
};

}  // namespace qf

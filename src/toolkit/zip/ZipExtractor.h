#pragma once
// Writes the entries of a ZIP archive to files, streaming: memory stays the same whatever the sizes.
// An extraction is planned entry by entry in archive order (ExtractionPlanner: the checks whose
// outcome depends on the entries before), then each planned entry is written by a ZipExtractor, one
// per worker thread; the workers share one FolderMaker.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_set>

#include "platform/FileSystem.h"
#include "platform/SlimSync.h"
#include "toolkit/zip/EntryName.h"
#include "toolkit/zip/ZipDirectory.h"

namespace qf {

// Why one entry was not extracted. The values above 0 are the codes the component reports.
enum class EntryError : std::int32_t {
  kAbandoned = -1,  // given up because the extraction stopped; never reported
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
  kReservedName = 13,     // a device name (CON, NUL, COM1...), with or without an extension
  kThroughLink = 14,      // a folder on the way is a link or junction
  kOverlapping = 15,      // its data lies over another entry's: a crafted archive (a "zip bomb")
  kDiskFull = 16,         // no space left on the drive
  kCannotWriteHere = 17,  // the drive or the base folder takes no more writes
};

// The errors after which no later entry is extracted: every later one would meet them too, or the
// archive is crafted.
bool StopsExtraction(EntryError error);

// What the planner decided for one entry, before any of its output is written.
struct PlannedEntry {
  EntryError refusal = EntryError::kNone;  // refused as it stands: nothing to write
  EntryPath path;
  std::uint64_t dataOffset = 0;
};

// The checks made in archive order: the entry's name, flags, method and sizes, where its data lies,
// and whether that data overlaps the data of an earlier entry (the first claim wins, as unzip
// keeps the first of overlapped components). Not thread-safe: one caller at a time.
class ExtractionPlanner {
 public:
  ExtractionPlanner(InputFile& archiveFile, const ZipArchive& archive);
  PlannedEntry Plan(const ZipEntry& entry);

 private:
  bool Claim(std::uint64_t begin, std::uint64_t end);

  InputFile& archiveFile_;
  const ZipArchive& archive_;
  std::map<std::uint64_t, std::uint64_t> claimed_;  // begin -> end of each entry's header and data
};

// Makes the folders entries need below the base folder, for every worker at once: each folder is
// looked at and made once, under a lock. A link or junction on the way is never entered.
class FolderMaker {
 public:
  FolderMaker(FileSystem& files, std::string base);  // `base` is empty or ends in "\"
  // The folders of `relative` (its last name too when `includeLast`): kNone, kThroughLink,
  // kCannotMakeFolder, kDiskFull or kCannotWriteHere.
  EntryError Make(const std::string& relative, bool includeLast);

 private:
  FileSystem& files_;
  const std::string base_;
  SlimMutex mutex_;
  std::unordered_set<std::string> made_;  // relative paths known to be plain folders
};

class ZipExtractor {
 public:
  // Output granularity: bytes written between two progress reports, at most.
  static constexpr std::size_t kChunk = 256 * 1024;

  // `baseFolder` is where entries land; empty means the current folder.
  ZipExtractor(FileSystem& files, InputFile& archiveFile, FolderMaker& folders, std::string baseFolder);
  ~ZipExtractor();
  ZipExtractor(const ZipExtractor&) = delete;
  ZipExtractor& operator=(const ZipExtractor&) = delete;

  // Writes one planned entry: a folder entry makes its folders, a file entry makes its missing parent
  // folders and (over)writes the file, checking size and CRC-32 against the directory. On an error
  // nothing of that entry's file is left behind. `written` is called with every piece of output as
  // it reaches the file; when it answers false the entry is given up (kAbandoned).
  EntryError Extract(const ZipEntry& entry, const PlannedEntry& plan,
                     const std::function<bool(std::uint64_t bytes)>& written);

 private:
  using Written = std::function<bool(std::uint64_t)>;
  EntryError Copy(OutputFile& out, const ZipEntry& entry, std::uint64_t dataOffset, const Written& written);
  EntryError Inflate(OutputFile& out, const ZipEntry& entry, std::uint64_t dataOffset,
                     const Written& written);
  EntryError ReadError(std::uint64_t offset, std::size_t count) const;
  EntryError Failed(EntryError error, WriteFailure failure);
  EntryError BaseCheck(EntryError error);

  FileSystem& files_;
  InputFile& archiveFile_;
  FolderMaker& folders_;
  std::string base_;
  std::unique_ptr<unsigned char[]> in_;
  std::unique_ptr<unsigned char[]> out_;
  struct Inflater;
  std::unique_ptr<Inflater> inflater_;
};

}  // namespace qf

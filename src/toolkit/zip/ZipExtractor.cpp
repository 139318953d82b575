#include "toolkit/zip/ZipExtractor.h"

#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <iterator>

namespace qf {

bool StopsExtraction(EntryError error) {
  return error == EntryError::kOverlapping || error == EntryError::kDiskFull ||
         error == EntryError::kCannotWriteHere;
}

// --- Planning, in archive order.

ExtractionPlanner::ExtractionPlanner(InputFile& archiveFile, const ZipArchive& archive)
    : archiveFile_(archiveFile), archive_(archive) {}

bool ExtractionPlanner::Claim(std::uint64_t begin, std::uint64_t end) {
  auto next = claimed_.upper_bound(begin);
  if (next != claimed_.end() && next->first < end) return false;
  if (next != claimed_.begin() && std::prev(next)->second > begin) return false;
  claimed_.emplace(begin, end);
  return true;
}

PlannedEntry ExtractionPlanner::Plan(const ZipEntry& entry) {
  PlannedEntry plan;
  switch (CheckEntryName(entry.name, plan.path)) {
    case NameCheck::kOk:
      break;
    case NameCheck::kOutside:
      plan.refusal = EntryError::kUnsafeName;
      return plan;
    case NameCheck::kReserved:
      plan.refusal = EntryError::kReservedName;
      return plan;
  }
  // The folder mark of the systems that have one makes a folder of a name with no separator at its
  // end, as Windows itself would.
  if (entry.folderAttribute) plan.path.folder = true;
  if (plan.path.folder) return plan;
  if (entry.Encrypted()) {
    plan.refusal = EntryError::kEncrypted;
  } else if (entry.method != kMethodStored && entry.method != kMethodDeflated) {
    plan.refusal = EntryError::kUnsupportedMethod;
  } else if (entry.method == kMethodStored && entry.compressedSize != entry.uncompressedSize) {
    plan.refusal = EntryError::kSizeMismatch;
  }
  if (plan.refusal != EntryError::kNone) return plan;

  bool nameDiffers = false;
  switch (LocateEntryData(archiveFile_, archive_, entry, plan.dataOffset)) {
    case LocalHeaderStatus::kOk:
      break;
    case LocalHeaderStatus::kNameDiffers:
      nameDiffers = true;
      break;
    case LocalHeaderStatus::kDamaged:
      plan.refusal = EntryError::kBadLocalHeader;
      return plan;
    case LocalHeaderStatus::kTruncated:
      plan.refusal = EntryError::kTruncated;
      return plan;
    case LocalHeaderStatus::kReadFailed:
      plan.refusal = EntryError::kReadFailed;
      return plan;
  }
  // The data lies below the central directory (LocateEntryData saw to that), so claims need only
  // keep the entries apart.
  // An entry over another's data stops everything even when its header names another file (the
  // headers of a "zip bomb" do): one stop, not a message for each of its entries.
  if (!Claim(entry.localHeaderOffset, plan.dataOffset + entry.compressedSize))
    plan.refusal = EntryError::kOverlapping;
  else if (nameDiffers)
    plan.refusal = EntryError::kBadLocalHeader;
  return plan;
}

// --- Folders, shared by the workers.

FolderMaker::FolderMaker(FileSystem& files, std::string base) : files_(files), base_(std::move(base)) {}

EntryError FolderMaker::Make(const std::string& relative, bool includeLast) {
  const std::lock_guard<SlimMutex> lock(mutex_);
  std::size_t at = 0;
  while (true) {
    const std::size_t stop = relative.find('\\', at);
    if (stop == std::string::npos && !includeLast) return EntryError::kNone;
    const std::string folder = relative.substr(0, stop);
    if (!made_.count(folder)) {
      const std::string path = base_ + folder;
      std::uint32_t attributes = files_.Attributes(path);
      if (attributes == kInvalidAttributes) {
        WriteFailure failure = WriteFailure::kNone;
        attributes = files_.MakeFolder(path, failure) ? kAttrDirectory : files_.Attributes(path);
        if (attributes == kInvalidAttributes && failure == WriteFailure::kDiskFull)
          return EntryError::kDiskFull;
        if (attributes == kInvalidAttributes && failure == WriteFailure::kNoWriting)
          return EntryError::kCannotWriteHere;
      }
      if (attributes != kInvalidAttributes && (attributes & kAttrReparsePoint) != 0)
        return EntryError::kThroughLink;
      if (attributes == kInvalidAttributes || (attributes & kAttrDirectory) == 0)
        return EntryError::kCannotMakeFolder;
      made_.insert(folder);
    }
    if (stop == std::string::npos) return EntryError::kNone;
    at = stop + 1;
  }
}

// --- Writing one entry, on a worker.

// One raw-deflate stream, reset between entries rather than set up anew for each.
struct ZipExtractor::Inflater {
  z_stream stream{};
  bool ready = false;
  Inflater() { ready = inflateInit2(&stream, -MAX_WBITS) == Z_OK; }
  ~Inflater() {
    if (ready) inflateEnd(&stream);
  }
};

ZipExtractor::ZipExtractor(FileSystem& files, InputFile& archiveFile, FolderMaker& folders,
                           std::string baseFolder)
    : files_(files),
      archiveFile_(archiveFile),
      folders_(folders),
      base_(std::move(baseFolder)),
      in_(new unsigned char[kChunk]),
      out_(new unsigned char[kChunk]),
      inflater_(std::make_unique<Inflater>()) {}

ZipExtractor::~ZipExtractor() = default;

// A failure that looks like this entry's own, while the base folder itself is gone (a drive pulled
// out, the folder removed meanwhile), is met by every later entry too.
EntryError ZipExtractor::BaseCheck(EntryError error) {
  if (error != EntryError::kCannotMakeFolder && error != EntryError::kCannotCreateFile) return error;
  if (base_.size() < 2) return error;
  const std::uint32_t attributes = files_.Attributes(base_.substr(0, base_.size() - 1));
  return attributes == kInvalidAttributes || (attributes & kAttrDirectory) == 0 ? EntryError::kCannotWriteHere
                                                                                : error;
}

EntryError ZipExtractor::Failed(EntryError error, WriteFailure failure) {
  switch (failure) {
    case WriteFailure::kDiskFull:
      return EntryError::kDiskFull;
    case WriteFailure::kNoWriting:
      return EntryError::kCannotWriteHere;
    case WriteFailure::kNone:
    case WriteFailure::kThisFile:
      break;
  }
  return BaseCheck(error);
}

EntryError ZipExtractor::Extract(const ZipEntry& entry, const PlannedEntry& plan, const Written& written) {
  if (plan.refusal != EntryError::kNone) return plan.refusal;
  if (plan.path.folder) {
    if (plan.path.relative.empty()) return EntryError::kNone;  // the base folder itself ("./")
    return BaseCheck(folders_.Make(plan.path.relative, true));
  }
  if (const EntryError error = folders_.Make(plan.path.relative, false); error != EntryError::kNone)
    return BaseCheck(error);

  const std::string target = base_ + plan.path.relative;
  WriteFailure failure = WriteFailure::kNone;
  std::unique_ptr<OutputFile> out = files_.CreateForWrite(target, failure);
  if (!out) return Failed(EntryError::kCannotCreateFile, failure);
  EntryError error = EntryError::kNone;
  try {
    error = entry.method == kMethodStored ? Copy(*out, entry, plan.dataOffset, written)
                                          : Inflate(*out, entry, plan.dataOffset, written);
    if (error == EntryError::kNone && !out->Close())
      error = Failed(EntryError::kCannotWriteFile, out->Failure());
  } catch (...) {
    out.reset();
    files_.RemoveFile(target);  // what was thrown goes on up; the half-written file does not stay
    throw;
  }
  if (error != EntryError::kNone) {
    out.reset();
    files_.RemoveFile(target);
  }
  return error;
}

EntryError ZipExtractor::ReadError(std::uint64_t offset, std::size_t count) const {
  const std::uint64_t size = archiveFile_.Size();
  return offset > size || size - offset < count ? EntryError::kTruncated : EntryError::kReadFailed;
}

EntryError ZipExtractor::Copy(OutputFile& out, const ZipEntry& entry, std::uint64_t dataOffset,
                              const Written& written) {
  std::uint64_t left = entry.compressedSize;
  std::uint64_t offset = dataOffset;
  uLong crc = crc32(0, nullptr, 0);
  while (left > 0) {
    const auto n = static_cast<std::size_t>(std::min<std::uint64_t>(left, kChunk));
    if (!archiveFile_.ReadAt(offset, in_.get(), n)) return ReadError(offset, n);
    crc = crc32(crc, in_.get(), static_cast<uInt>(n));
    if (!out.Write(in_.get(), n)) return Failed(EntryError::kCannotWriteFile, out.Failure());
    offset += n;
    left -= n;
    if (written && !written(n)) return EntryError::kAbandoned;
  }
  return crc == entry.crc32 ? EntryError::kNone : EntryError::kCrcMismatch;
}

EntryError ZipExtractor::Inflate(OutputFile& out, const ZipEntry& entry, std::uint64_t dataOffset,
                                 const Written& written) {
  if (!inflater_->ready) return EntryError::kDataError;
  z_stream& z = inflater_->stream;
  if (inflateReset(&z) != Z_OK) return EntryError::kDataError;
  z.next_in = in_.get();
  z.avail_in = 0;
  std::uint64_t left = entry.compressedSize;
  std::uint64_t offset = dataOffset;
  std::uint64_t produced = 0;
  uLong crc = crc32(0, nullptr, 0);
  for (;;) {
    if (z.avail_in == 0 && left > 0) {
      const auto n = static_cast<std::size_t>(std::min<std::uint64_t>(left, kChunk));
      if (!archiveFile_.ReadAt(offset, in_.get(), n)) return ReadError(offset, n);
      offset += n;
      left -= n;
      z.next_in = in_.get();
      z.avail_in = static_cast<uInt>(n);
    }
    z.next_out = out_.get();
    z.avail_out = static_cast<uInt>(kChunk);
    const int result = inflate(&z, Z_NO_FLUSH);
    const std::size_t n = kChunk - z.avail_out;
    if (result != Z_OK && result != Z_STREAM_END && result != Z_BUF_ERROR) return EntryError::kDataError;
    // A stream that wants more than the entry holds is cut short or damaged.
    if (result == Z_BUF_ERROR && z.avail_in == 0 && left == 0 && n == 0) return EntryError::kDataError;
    if (n > 0) {
      // Never write past the size the directory promises: a lying entry stops here, not at the disk's end.
      if (n > entry.uncompressedSize - produced) return EntryError::kSizeMismatch;
      produced += n;
      crc = crc32(crc, out_.get(), static_cast<uInt>(n));
      if (!out.Write(out_.get(), n)) return Failed(EntryError::kCannotWriteFile, out.Failure());
      if (written && !written(n)) return EntryError::kAbandoned;
    }
    if (result == Z_STREAM_END) break;
  }
  if (produced != entry.uncompressedSize) return EntryError::kSizeMismatch;
  return crc == entry.crc32 ? EntryError::kNone : EntryError::kCrcMismatch;
}

}  // namespace qf

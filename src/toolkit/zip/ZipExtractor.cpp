#include "toolkit/zip/ZipExtractor.h"

#include <zlib.h>

#include <algorithm>
#include <cstring>

#include "toolkit/zip/EntryName.h"

namespace qf {

// One raw-deflate stream, reset between entries rather than set up anew for each.
struct ZipExtractor::Inflater {
  z_stream stream{};
  bool ready = false;
  Inflater() { ready = inflateInit2(&stream, -MAX_WBITS) == Z_OK; }
  ~Inflater() {
    if (ready) inflateEnd(&stream);
  }
};

ZipExtractor::ZipExtractor(FileSystem& files, InputFile& archiveFile, const ZipArchive& archive,
                           std::string baseFolder)
    : files_(files),
      archiveFile_(archiveFile),
      archive_(archive),
      base_(std::move(baseFolder)),
      in_(new unsigned char[kChunk]),
      out_(new unsigned char[kChunk]),
      inflater_(std::make_unique<Inflater>()) {
  if (!base_.empty() && base_.back() != '\\' && base_.back() != '/') base_.push_back('\\');
}

ZipExtractor::~ZipExtractor() = default;

std::string ZipExtractor::FullPath(const std::string& relative) const { return base_ + relative; }

bool ZipExtractor::MakeFolders(const std::string& relative, bool includeLast) {
  std::size_t at = 0;
  while (true) {
    const std::size_t stop = relative.find('\\', at);
    if (stop == std::string::npos && !includeLast) return true;
    const std::string folder = relative.substr(0, stop);
    if (!madeFolders_.count(folder)) {
      const std::string path = FullPath(folder);
      std::uint32_t attributes = files_.Attributes(path);
      if (attributes == kInvalidAttributes) {
        attributes = files_.MakeFolder(path) ? kAttrDirectory : files_.Attributes(path);
      }
      if (!IsFolderAttributes(attributes)) return false;
      madeFolders_.insert(folder);
    }
    if (stop == std::string::npos) return true;
    at = stop + 1;
  }
}

EntryError ZipExtractor::Extract(const ZipEntry& entry, const std::function<void(std::uint64_t)>& written) {
  EntryPath path;
  if (!MapEntryName(entry.name, path)) return EntryError::kUnsafeName;
  if (path.folder) {
    if (path.relative.empty()) return EntryError::kNone;  // the base folder itself ("./")
    return MakeFolders(path.relative, true) ? EntryError::kNone : EntryError::kCannotMakeFolder;
  }
  if (entry.Encrypted()) return EntryError::kEncrypted;
  if (entry.method != kMethodStored && entry.method != kMethodDeflated) return EntryError::kUnsupportedMethod;
  if (entry.method == kMethodStored && entry.compressedSize != entry.uncompressedSize)
    return EntryError::kSizeMismatch;

  std::uint64_t dataOffset = 0;
  switch (LocateEntryData(archiveFile_, archive_, entry, dataOffset)) {
    case LocalHeaderStatus::kOk:
      break;
    case LocalHeaderStatus::kDamaged:
      return EntryError::kBadLocalHeader;
    case LocalHeaderStatus::kTruncated:
      return EntryError::kTruncated;
    case LocalHeaderStatus::kReadFailed:
      return EntryError::kReadFailed;
  }

  if (!MakeFolders(path.relative, false)) return EntryError::kCannotMakeFolder;
  const std::string target = FullPath(path.relative);
  std::unique_ptr<OutputFile> out = files_.CreateForWrite(target);
  if (!out) return EntryError::kCannotCreateFile;
  EntryError error = entry.method == kMethodStored ? Copy(*out, entry, dataOffset, written)
                                                   : Inflate(*out, entry, dataOffset, written);
  if (error == EntryError::kNone && !out->Close()) error = EntryError::kCannotWriteFile;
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
                              const std::function<void(std::uint64_t)>& written) {
  std::uint64_t left = entry.compressedSize;
  std::uint64_t offset = dataOffset;
  uLong crc = crc32(0, nullptr, 0);
  while (left > 0) {
    const auto n = static_cast<std::size_t>(std::min<std::uint64_t>(left, kChunk));
    if (!archiveFile_.ReadAt(offset, in_.get(), n)) return ReadError(offset, n);
    crc = crc32(crc, in_.get(), static_cast<uInt>(n));
    if (!out.Write(in_.get(), n)) return EntryError::kCannotWriteFile;
    offset += n;
    left -= n;
    if (written) written(n);
  }
  return crc == entry.crc32 ? EntryError::kNone : EntryError::kCrcMismatch;
}

EntryError ZipExtractor::Inflate(OutputFile& out, const ZipEntry& entry, std::uint64_t dataOffset,
                                 const std::function<void(std::uint64_t)>& written) {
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
      if (!out.Write(out_.get(), n)) return EntryError::kCannotWriteFile;
      if (written) written(n);
    }
    if (result == Z_STREAM_END) break;
  }
  if (produced != entry.uncompressedSize) return EntryError::kSizeMismatch;
  return crc == entry.crc32 ? EntryError::kNone : EntryError::kCrcMismatch;
}

}  // namespace qf

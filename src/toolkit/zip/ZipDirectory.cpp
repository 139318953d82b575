#include "toolkit/zip/ZipDirectory.h"

#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <limits>
#include <memory>

#include "platform/LittleEndian.h"

namespace qf {
namespace {

constexpr std::uint32_t kSigLocal = 0x04034b50;
constexpr std::uint32_t kSigCentral = 0x02014b50;
constexpr std::uint32_t kSigEnd = 0x06054b50;
constexpr std::uint32_t kSigZip64End = 0x06064b50;
constexpr std::uint32_t kSigZip64Locator = 0x07064b50;

constexpr std::size_t kEndSize = 22;
constexpr std::size_t kZip64LocatorSize = 20;
constexpr std::size_t kZip64EndSize = 56;
constexpr std::size_t kCentralSize = 46;
constexpr std::size_t kLocalSize = 30;
constexpr std::size_t kMaxComment = 0xFFFF;

constexpr std::uint16_t kExtraZip64 = 0x0001;
constexpr std::uint16_t kExtraUnicodePath = 0x7075;

// "Version made by" hosts (APPNOTE 4.4.2.2).
constexpr std::uint8_t kHostMsDos = 0;
constexpr std::uint8_t kHostUnix = 3;
constexpr std::uint8_t kHostOs2Hpfs = 6;
constexpr std::uint8_t kHostNtfs = 10;
constexpr std::uint8_t kHostVfat = 14;
constexpr std::uint8_t kHostMacOsX = 19;

// On these hosts the low byte of the external attributes is the MS-DOS attribute byte (4.4.15).
constexpr std::uint32_t kDosAttrDirectory = 0x10;
bool HostUsesDosAttributes(std::uint8_t host) {
  return host == kHostMsDos || host == kHostOs2Hpfs || host == kHostNtfs || host == kHostVfat;
}

std::uint16_t Get16(const unsigned char* p) { return ReadLe16(p); }
std::uint32_t Get32(const unsigned char* p) { return ReadLe32(p); }
std::uint64_t Get64(const unsigned char* p) { return ReadLe64(p); }

// Sequential reads through a fixed window, so a large directory never sits in memory twice.
class DirectoryReader {
 public:
  DirectoryReader(InputFile& file, std::uint64_t begin, std::uint64_t end)
      : file_(file), pos_(begin), end_(end), buffer_(new unsigned char[kWindow]) {}

  bool failed() const { return failed_; }
  std::uint64_t position() const { return pos_ - (fill_ - next_); }

  bool Read(void* dst, std::size_t count) {
    auto* out = static_cast<unsigned char*>(dst);
    while (count > 0) {
      if (next_ == fill_ && !Refill()) return false;
      const std::size_t n = std::min(count, fill_ - next_);
      std::memcpy(out, buffer_.get() + next_, n);
      next_ += n;
      out += n;
      count -= n;
    }
    return true;
  }

 private:
  static constexpr std::size_t kWindow = 64 * 1024;

  bool Refill() {
    if (pos_ >= end_) return false;
    const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(kWindow, end_ - pos_));
    if (!file_.ReadAt(pos_, buffer_.get(), n)) {
      failed_ = true;
      return false;
    }
    pos_ += n;
    next_ = 0;
    fill_ = n;
    return true;
  }

  InputFile& file_;
  std::uint64_t pos_;
  std::uint64_t end_;
  std::unique_ptr<unsigned char[]> buffer_;
  std::size_t next_ = 0;
  std::size_t fill_ = 0;
  bool failed_ = false;
};

struct EndRecord {
  std::uint64_t position = 0;  // of the record that bounds the directory
  std::uint64_t entries = 0;
  std::uint64_t directorySize = 0;
  std::uint64_t directoryOffset = 0;
};

// An end-record signature near the end of the file.
struct EndCandidate {
  std::uint64_t position = 0;
  std::uint16_t commentLength = 0;
  unsigned char record[kEndSize] = {};
};

// Every candidate in the last 64 KiB, the last first: a comment may itself hold "PK\5\6". A record
// whose comment would run past the end of the file is a candidate too: unzip, libarchive and Python's
// zipfile take the last record whatever its comment length says, and an earlier record (with a
// directory of its own) must not show other entries than they show.
DirectoryStatus FindEndCandidates(InputFile& file, std::vector<EndCandidate>& candidates) {
  const std::uint64_t size = file.Size();
  if (size < kEndSize) return DirectoryStatus::kNoEndRecord;
  const std::size_t tailSize =
      static_cast<std::size_t>(std::min<std::uint64_t>(size, kEndSize + kMaxComment));
  const std::uint64_t tailStart = size - tailSize;
  std::unique_ptr<unsigned char[]> tail(new unsigned char[tailSize]);
  if (!file.ReadAt(tailStart, tail.get(), tailSize)) return DirectoryStatus::kReadFailed;
  std::size_t at = tailSize - kEndSize + 1;
  while (at-- > 0) {
    const unsigned char* p = tail.get() + at;
    if (Get32(p) == kSigEnd) {
      EndCandidate candidate;
      candidate.position = tailStart + at;
      candidate.commentLength = Get16(p + 20);
      std::memcpy(candidate.record, p, kEndSize);
      candidates.push_back(candidate);
    }
  }
  return candidates.empty() ? DirectoryStatus::kNoEndRecord : DirectoryStatus::kOk;
}

// The end record at `candidate`, with its ZIP64 record when there is one. The ZIP64 record is looked
// for where the locator says, then right before the locator (data in front of an archive whose
// offsets were not adjusted moves it there). Where neither holds one, the locator's signature is
// only bytes of the last entry's comment, and the plain record stands.
DirectoryStatus ReadEnd(InputFile& file, const EndCandidate& candidate, EndRecord& end) {
  const unsigned char* record = candidate.record;
  end.position = candidate.position;

  const std::uint16_t disk = Get16(record + 4);
  const std::uint16_t directoryDisk = Get16(record + 6);
  const std::uint16_t entriesHere = Get16(record + 8);
  end.entries = Get16(record + 10);
  end.directorySize = Get32(record + 12);
  end.directoryOffset = Get32(record + 16);

  bool zip64 = false;
  if (end.position >= kZip64LocatorSize) {
    unsigned char locator[kZip64LocatorSize];
    const std::uint64_t locatorAt = end.position - kZip64LocatorSize;
    if (!file.ReadAt(locatorAt, locator, sizeof locator)) return DirectoryStatus::kReadFailed;
    std::uint64_t recordOffset = Get64(locator + 8);
    unsigned char rec[kZip64EndSize];
    bool readFailed = false;
    const auto readRecord = [&](std::uint64_t at) {
      if (at > locatorAt || locatorAt - at < kZip64EndSize) return false;
      if (!file.ReadAt(at, rec, sizeof rec)) {
        readFailed = true;
        return false;
      }
      return Get32(rec) == kSigZip64End;
    };
    if (Get32(locator) == kSigZip64Locator) {
      if (readRecord(recordOffset)) {
        zip64 = true;
      } else if (locatorAt >= kZip64EndSize && readRecord(locatorAt - kZip64EndSize)) {
        zip64 = true;
        recordOffset = locatorAt - kZip64EndSize;
      }
      if (readFailed) return DirectoryStatus::kReadFailed;
    }
    if (zip64) {
      if (Get32(locator + 4) != 0 || Get32(locator + 16) > 1) return DirectoryStatus::kDamaged;  // spanned
      if (Get32(rec + 16) != 0 || Get32(rec + 20) != 0 || Get64(rec + 24) != Get64(rec + 32))
        return DirectoryStatus::kDamaged;
      end.position = recordOffset;
      end.entries = Get64(rec + 32);
      end.directorySize = Get64(rec + 40);
      end.directoryOffset = Get64(rec + 48);
    }
  }
  if (!zip64 && (disk != 0 || directoryDisk != 0 || entriesHere != end.entries))
    return DirectoryStatus::kDamaged;
  if (end.directoryOffset > end.position || end.position - end.directoryOffset < end.directorySize)
    return DirectoryStatus::kDamaged;
  // Every header takes at least its fixed part: a count beyond that is a lie, not a reason to allocate.
  if (end.entries > end.directorySize / kCentralSize) return DirectoryStatus::kDamaged;
  return DirectoryStatus::kOk;
}

std::uint32_t Crc(std::string_view bytes) {
  return static_cast<std::uint32_t>(
      crc32(0, reinterpret_cast<const Bytef*>(bytes.data()), static_cast<uInt>(bytes.size())));
}

// The name of an Info-ZIP Unicode Path field (APPNOTE 4.6.9), when its check says it was made from
// `rawName`: a field left over from before a rename names something else and is passed over.
std::string UnicodePath(const unsigned char* field, std::uint16_t length, const std::string& rawName) {
  if (length < 5 || field[0] != 1 || Get32(field + 1) != Crc(rawName)) return {};
  std::string name(reinterpret_cast<const char*>(field + 5), length - 5);
  return IsValidUtf8(name) ? name : std::string();
}

// The Unicode Path field of a local header's extra block, or empty text.
std::string LocalUnicodePath(const std::string& extra, const std::string& rawName) {
  const auto* p = reinterpret_cast<const unsigned char*>(extra.data());
  for (std::size_t at = 0; at + 4 <= extra.size();) {
    const std::uint16_t id = Get16(p + at);
    const std::uint16_t length = Get16(p + at + 2);
    at += 4;
    if (at + length > extra.size()) break;
    if (id == kExtraUnicodePath) return UnicodePath(p + at, length, rawName);
    at += length;
  }
  return {};
}

std::string DecodeName(const std::string& raw, std::uint16_t flags, std::uint8_t host,
                       const std::string& unicodePath) {
  if (!unicodePath.empty()) return unicodePath;
  if ((flags & kFlagUtf8Name) != 0 && IsValidUtf8(raw)) return raw;
  if (std::all_of(raw.begin(), raw.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; }))
    return raw;
  if ((host == kHostUnix || host == kHostMacOsX) && IsValidUtf8(raw)) return raw;
  return Cp437ToUtf8(raw);
}

// Parses the extra fields of one central header; false when a field runs past the block or a
// ZIP64 value the header defers to is missing.
bool ParseExtra(const std::string& extra, const std::string& rawName, ZipEntry& entry, bool needUncompressed,
                bool needCompressed, bool needOffset, std::string& unicodePath) {
  const auto* p = reinterpret_cast<const unsigned char*>(extra.data());
  std::size_t at = 0;
  bool sawZip64 = false;
  while (at + 4 <= extra.size()) {
    const std::uint16_t id = Get16(p + at);
    const std::uint16_t length = Get16(p + at + 2);
    at += 4;
    if (at + length > extra.size()) return false;
    const unsigned char* field = p + at;
    if (id == kExtraZip64 && !sawZip64) {
      sawZip64 = true;
      std::size_t used = 0;
      auto take = [&](std::uint64_t& value) {
        if (used + 8 > length) return false;
        value = Get64(field + used);
        used += 8;
        return true;
      };
      if (needUncompressed && !take(entry.uncompressedSize)) return false;
      if (needCompressed && !take(entry.compressedSize)) return false;
      if (needOffset && !take(entry.localHeaderOffset)) return false;
      needUncompressed = needCompressed = needOffset = false;
    } else if (id == kExtraUnicodePath) {
      if (std::string name = UnicodePath(field, length, rawName); !name.empty())
        unicodePath = std::move(name);
    }
    at += length;
  }
  return !(needUncompressed || needCompressed || needOffset);
}

}  // namespace

std::int64_t ZipArchive::TotalBytes() const {
  constexpr auto kMax = static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max());
  std::uint64_t total = 0;
  for (const ZipEntry& e : entries)
    total = e.uncompressedSize > kMax - total ? kMax : total + e.uncompressedSize;
  return static_cast<std::int64_t>(total);
}

namespace {

// The central directory that `end` describes, every offset moved by `shift`: the bytes found in
// front of an archive whose offsets count from its own start (a self-extractor stub, say).
DirectoryStatus ReadEntries(InputFile& file, const EndRecord& end, std::uint64_t shift, ZipArchive& archive) {
  ZipArchive result;
  result.centralDirectoryOffset = end.directoryOffset + shift;
  result.entries.reserve(static_cast<std::size_t>(end.entries));
  DirectoryReader reader(file, result.centralDirectoryOffset,
                         result.centralDirectoryOffset + end.directorySize);
  unsigned char h[kCentralSize];
  std::string rawName, extra, comment, unicodePath;
  for (std::uint64_t i = 0; i < end.entries; ++i) {
    if (!reader.Read(h, sizeof h) || Get32(h) != kSigCentral) {
      return reader.failed() ? DirectoryStatus::kReadFailed : DirectoryStatus::kDamaged;
    }
    ZipEntry entry;
    const std::uint8_t host = h[5];
    entry.host = host;
    entry.flags = Get16(h + 8);
    entry.method = Get16(h + 10);
    entry.crc32 = Get32(h + 16);
    entry.compressedSize = Get32(h + 20);
    entry.uncompressedSize = Get32(h + 24);
    rawName.resize(Get16(h + 28));
    extra.resize(Get16(h + 30));
    comment.resize(Get16(h + 32));
    const std::uint16_t startDisk = Get16(h + 34);
    entry.folderAttribute = HostUsesDosAttributes(host) && (Get32(h + 38) & kDosAttrDirectory) != 0;
    entry.localHeaderOffset = Get32(h + 42);
    if (!reader.Read(rawName.data(), rawName.size()) || !reader.Read(extra.data(), extra.size()) ||
        !reader.Read(comment.data(), comment.size())) {
      return reader.failed() ? DirectoryStatus::kReadFailed : DirectoryStatus::kDamaged;
    }
    unicodePath.clear();
    if (!ParseExtra(extra, rawName, entry, entry.uncompressedSize == 0xFFFFFFFFu,
                    entry.compressedSize == 0xFFFFFFFFu, entry.localHeaderOffset == 0xFFFFFFFFu,
                    unicodePath)) {
      return DirectoryStatus::kDamaged;
    }
    if (startDisk != 0 && startDisk != 0xFFFF) return DirectoryStatus::kDamaged;
    if (entry.localHeaderOffset > end.directoryOffset ||
        end.directoryOffset - entry.localHeaderOffset < kLocalSize)
      return DirectoryStatus::kDamaged;
    entry.localHeaderOffset += shift;
    entry.name = DecodeName(rawName, entry.flags, host, unicodePath);
    entry.storedName = rawName;
    result.entries.push_back(std::move(entry));
  }
  if (reader.position() > result.centralDirectoryOffset + end.directorySize) return DirectoryStatus::kDamaged;
  archive = std::move(result);
  return DirectoryStatus::kOk;
}

// The archive the end record at `candidate` describes. As unzip does, the directory is looked for
// first where the record's own position puts it (bytes in front moved it), then where its offset says.
DirectoryStatus ReadArchive(InputFile& file, const EndCandidate& candidate, ZipArchive& archive) {
  EndRecord end;
  if (DirectoryStatus status = ReadEnd(file, candidate, end); status != DirectoryStatus::kOk) return status;
  const std::uint64_t shift = end.position - end.directoryOffset - end.directorySize;
  if (shift > 0 && ReadEntries(file, end, shift, archive) == DirectoryStatus::kOk)
    return DirectoryStatus::kOk;
  return ReadEntries(file, end, 0, archive);
}

// Candidates tried at most: each costs a few reads, and a comment may be full of signatures.
constexpr std::size_t kMaxEndTries = 16;

}  // namespace

DirectoryStatus ReadZipDirectory(InputFile& file, ZipArchive& archive) {
  archive = ZipArchive{};
  std::vector<EndCandidate> candidates;
  if (DirectoryStatus status = FindEndCandidates(file, candidates); status != DirectoryStatus::kOk)
    return status;
  if (candidates.size() > kMaxEndTries) candidates.resize(kMaxEndTries);

  // The last record that leads to a directory that holds together; a record that does not (a fake
  // one in the comment, say) sends the search to an earlier one. A record that holds together wins
  // even when it lies inside an earlier record's comment: that is the one unzip, libarchive and
  // Python's zipfile read, and an archive must not show us other entries than it shows them.
  DirectoryStatus first = DirectoryStatus::kNoEndRecord;
  ZipArchive result;
  for (std::size_t i = 0; i < candidates.size(); ++i) {
    const DirectoryStatus status = ReadArchive(file, candidates[i], result);
    if (i == 0) first = status;
    if (status == DirectoryStatus::kOk) {
      archive = std::move(result);
      return DirectoryStatus::kOk;
    }
  }
  return first;
}

LocalHeaderStatus LocateEntryData(InputFile& file, const ZipArchive& archive, const ZipEntry& entry,
                                  std::uint64_t& dataOffset) {
  // The header and the name together: the directory's own header of this entry lies beyond
  // them, so the read stays inside the file.
  std::string header(kLocalSize + entry.storedName.size(), '\0');
  auto* h = reinterpret_cast<unsigned char*>(header.data());
  if (!file.ReadAt(entry.localHeaderOffset, h, header.size())) return LocalHeaderStatus::kReadFailed;
  if (Get32(h) != kSigLocal) return LocalHeaderStatus::kDamaged;
  // The method is repeated here; a header that disagrees belongs to some other data.
  if (Get16(h + 8) != entry.method) return LocalHeaderStatus::kDamaged;
  const std::uint16_t nameLength = Get16(h + 26);
  const std::uint16_t extraLength = Get16(h + 28);
  dataOffset = entry.localHeaderOffset + kLocalSize + nameLength + extraLength;
  const std::uint64_t limit = archive.centralDirectoryOffset;
  if (dataOffset > limit || limit - dataOffset < entry.compressedSize) return LocalHeaderStatus::kTruncated;
  if (nameLength == entry.storedName.size() &&
      std::memcmp(h + kLocalSize, entry.storedName.data(), entry.storedName.size()) == 0)
    return LocalHeaderStatus::kOk;
  // Other bytes may still be the same name: a packer that writes names in the local code page may
  // write them differently in the two headers, each with the UTF-8 name in its Unicode Path field.
  // The name as this header reads decides, as each header is read; it lies before the data, and so
  // inside the file.
  std::string localName(nameLength, '\0'), extra(extraLength, '\0');
  if (!file.ReadAt(entry.localHeaderOffset + kLocalSize, localName.data(), nameLength) ||
      !file.ReadAt(entry.localHeaderOffset + kLocalSize + nameLength, extra.data(), extraLength))
    return LocalHeaderStatus::kReadFailed;
  // A Unicode Path field made from this header's own bytes says what they mean.
  const std::string field = LocalUnicodePath(extra, localName);
  if (!field.empty()) return field == entry.name ? LocalHeaderStatus::kOk : LocalHeaderStatus::kNameDiffers;
  // Without one, the bytes as the header's flag and system say, or as UTF-8, or as code page 437:
  // a packer may write UTF-8 without the flag, or leave a field whose check was made from other
  // bytes (the directory's); a reader of any of those readings finds the directory's name there.
  const std::string decoded = DecodeName(localName, Get16(h + 6), entry.host, std::string());
  if (decoded == entry.name || localName == entry.name || Cp437ToUtf8(localName) == entry.name)
    return LocalHeaderStatus::kOk;
  return LocalHeaderStatus::kNameDiffers;
}

bool IsValidUtf8(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size()) {
    const auto c = static_cast<unsigned char>(text[i]);
    std::size_t length;
    std::uint32_t cp;
    if (c < 0x80) {
      ++i;
      continue;
    } else if ((c & 0xE0) == 0xC0) {
      length = 2;
      cp = c & 0x1F;
    } else if ((c & 0xF0) == 0xE0) {
      length = 3;
      cp = c & 0x0F;
    } else if ((c & 0xF8) == 0xF0) {
      length = 4;
      cp = c & 0x07;
    } else {
      return false;
    }
    if (i + length > text.size()) return false;
    for (std::size_t k = 1; k < length; ++k) {
      const auto d = static_cast<unsigned char>(text[i + k]);
      if ((d & 0xC0) != 0x80) return false;
      cp = (cp << 6) | (d & 0x3F);
    }
    static constexpr std::uint32_t kMinimum[] = {0, 0, 0x80, 0x800, 0x10000};
    if (cp < kMinimum[length] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
    i += length;
  }
  return true;
}

std::string Cp437ToUtf8(std::string_view text) {
  static constexpr char16_t kHigh[128] = {
      0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7, 0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE,
      0x00EC, 0x00C4, 0x00C5, 0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9, 0x00FF, 0x00D6,
      0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192, 0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA,
      0x00BA, 0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB, 0x2591, 0x2592, 0x2593, 0x2502,
      0x2524, 0x2561, 0x2562, 0x2556, 0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510, 0x2514,
      0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F, 0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550,
      0x256C, 0x2567, 0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B, 0x256A, 0x2518, 0x250C,
      0x2588, 0x2584, 0x258C, 0x2590, 0x2580, 0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4,
      0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6, 0x03B5, 0x2229, 0x2261, 0x00B1, 0x2265, 0x2264, 0x2320,
      0x2321, 0x00F7, 0x2248, 0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0};
  std::string out;
  out.reserve(text.size() * 2);
  for (char ch : text) {
    const auto c = static_cast<unsigned char>(ch);
    if (c < 0x80) {
      out.push_back(ch);
      continue;
    }
    const char16_t u = kHigh[c - 0x80];
    if (u < 0x800) {
      out.push_back(static_cast<char>(0xC0 | (u >> 6)));
      out.push_back(static_cast<char>(0x80 | (u & 0x3F)));
    } else {
      out.push_back(static_cast<char>(0xE0 | (u >> 12)));
      out.push_back(static_cast<char>(0x80 | ((u >> 6) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (u & 0x3F)));
    }
  }
  return out;
}

}  // namespace qf

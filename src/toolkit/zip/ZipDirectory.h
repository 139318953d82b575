#pragma once
// The central directory of a ZIP archive, ZIP64 included, read without loading the archive.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/FileSystem.h"

namespace qf {

inline constexpr std::uint16_t kMethodStored = 0;
inline constexpr std::uint16_t kMethodDeflated = 8;

inline constexpr std::uint16_t kFlagEncrypted = 0x0001;
inline constexpr std::uint16_t kFlagDataDescriptor = 0x0008;
inline constexpr std::uint16_t kFlagUtf8Name = 0x0800;

struct ZipEntry {
  std::string name;        // UTF-8, as stored: "/" or "\" between folders, a folder ends in one
  std::string storedName;  // the name's bytes as the central directory holds them, undecoded
  // Made on a system whose attributes mark folders (MS-DOS, OS/2, NTFS, VFAT), with that mark set:
  // a folder whatever its name ends in.
  bool folderAttribute = false;
  std::uint8_t host = 0;  // the system it was made on ("version made by"), which its name's decoding follows
  std::uint16_t flags = 0;
  std::uint16_t method = 0;
  std::uint32_t crc32 = 0;
  std::uint64_t compressedSize = 0;
  std::uint64_t uncompressedSize = 0;
  std::uint64_t localHeaderOffset = 0;

  bool Encrypted() const { return (flags & kFlagEncrypted) != 0; }
};

class ZipArchive {
 public:
  std::vector<ZipEntry> entries;  // in directory order
  // Where the central directory begins: no entry's data may reach past it.
  std::uint64_t centralDirectoryOffset = 0;

  // Sum of the entries' sizes, held at the largest signed 64-bit value.
  std::int64_t TotalBytes() const;
};

enum class DirectoryStatus {
  kOk,
  kNoEndRecord,  // not a ZIP archive at all (or one cut short)
  kDamaged,      // the end record is there but the directory does not hold together
  kReadFailed,
};

// Reads the whole central directory of `file` into `archive`. On any status but kOk the archive is
// left empty. Memory is bounded by the directory itself, never by the entries' data.
// The end record taken is the one nearest the end of the file whose directory holds together, as
// unzip and libarchive take it, so that every reader sees the same entries, even when its comment
// length runs past the end of the file; a ZIP64 locator that
// leads to no ZIP64 end record is taken for bytes of a comment, and the plain end record is read.
DirectoryStatus ReadZipDirectory(InputFile& file, ZipArchive& archive);

enum class LocalHeaderStatus { kOk, kDamaged, kNameDiffers, kTruncated, kReadFailed };

// Checks the local header of `entry` and finds where its data begins. kDamaged when the header is
// missing or disagrees with the directory on the method; kNameDiffers (with `dataOffset` found) when
// it names another file than the directory does, which the readers that trust the local name
// (libarchive does) would write; kTruncated when the data would run past the end of the entries'
// area. The names are compared as each header reads: the same bytes, or the same name once decoded
// (each header's own Unicode Path field applied where its check matches that header's name).
LocalHeaderStatus LocateEntryData(InputFile& file, const ZipArchive& archive, const ZipEntry& entry,
                                  std::uint64_t& dataOffset);

// Name decoding. Names are CP437 unless flagged UTF-8; Info-ZIP's Unicode path field wins when its
// check matches. Unix and macOS writers (Info-ZIP zip among them) store UTF-8 without the flag, so a
// name from those hosts that is valid UTF-8 is taken as such.
bool IsValidUtf8(std::string_view text);
std::string Cp437ToUtf8(std::string_view text);

}  // namespace qf

/*
 * Tests the reading of a zip central directory and the extraction of one ZIP64 entry larger than 4
 * GiB, with every archive built byte by byte in memory. The little-endian writers build the
 * records. DirectoryOnly makes a directory-only archive that MemoryInput hands to
 * ReadZipDirectory. BigZeroArchive builds the 4.5 GiB archive, and CountingFileSystem serves it to
 * TZipMaster while keeping only the size and CRC of each written file.
 */
#include "toolkit/zip/ZipDirectory.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "fakes/FakeUi.h"
#include "toolkit/TZipMaster.h"

namespace qf {
namespace {

// Writes the low byte first, so 0x0800 becomes the bytes 0x00, 0x08; Put32 and Put64 build on it
// the same way, low half first.
void Put16(std::string& s, std::uint16_t v) {
  s += static_cast<char>(v & 0xFF);
  s += static_cast<char>(v >> 8);
}
void Put32(std::string& s, std::uint32_t v) {
  Put16(s, static_cast<std::uint16_t>(v));
  Put16(s, static_cast<std::uint16_t>(v >> 16));
}
void Put64(std::string& s, std::uint64_t v) {
  Put32(s, static_cast<std::uint32_t>(v));
  Put32(s, static_cast<std::uint32_t>(v >> 32));
}

// Serves reads from a string held by reference, so that string must outlive the reader.
class MemoryInput : public InputFile {
 public:
  explicit MemoryInput(const std::string& bytes) : bytes_(bytes) {}
  std::uint64_t Size() const override { return bytes_.size(); }
  bool ReadAt(std::uint64_t offset, void* buffer, std::size_t count) override {
    // Checks the remaining length instead of offset + count, which could overflow; with size 100,
    // offset 90 and count 20, the remaining 10 is less than 20 and the read fails without copying
    // anything.
    if (offset > bytes_.size() || bytes_.size() - offset < count) return false;
    std::memcpy(buffer, bytes_.data() + offset, count);
    return true;
  }

 private:
  const std::string& bytes_;
};

// One entry as a writer would put it in the central directory (no local headers needed to read it).
struct RawEntry {
  std::string name;
  std::uint16_t flags = 0;
  std::uint8_t host = 0;  // 0 MS-DOS, 3 Unix, 11 NTFS
  std::string extra;
};

// Writes one 30-byte local header per entry, holding only the signature. The central headers then
// point at offsets 0, 30, 60 and so on, followed by an end record with no comment.
std::string DirectoryOnly(const std::vector<RawEntry>& entries) {
  std::string zip;
  // The loop variable is unused; only the count of entries matters here.
  for (const RawEntry& e : entries) {  // a local header for each, so offsets are plausible
    Put32(zip, 0x04034b50);
    zip.append(26, '\0');
  }
  const auto centralOffset = static_cast<std::uint32_t>(zip.size());
  std::uint32_t local = 0;
  for (const RawEntry& e : entries) {
    Put32(zip, 0x02014b50);
    // The version-made-by field puts the host in the high byte and 20 in the low byte, so host 3
    // gives 0x0314.
    Put16(zip, static_cast<std::uint16_t>(e.host << 8 | 20));
    Put16(zip, 20);
    Put16(zip, e.flags);
    zip.append(2 + 4 + 12, '\0');  // method, time, date, crc, sizes
    Put16(zip, static_cast<std::uint16_t>(e.name.size()));
    Put16(zip, static_cast<std::uint16_t>(e.extra.size()));
    // Comment length, disk number, internal attributes and external attributes, all zero.
    zip.append(2 + 2 + 2 + 4, '\0');
    Put32(zip, local);
    local += 30;
    zip += e.name;
    zip += e.extra;
  }
  const auto centralSize = static_cast<std::uint32_t>(zip.size() - centralOffset);
  Put32(zip, 0x06054b50);
  Put32(zip, 0);
  Put16(zip, static_cast<std::uint16_t>(entries.size()));
  Put16(zip, static_cast<std::uint16_t>(entries.size()));
  Put32(zip, centralSize);
  Put32(zip, centralOffset);
  // The comment length is the last two bytes of the archive, which the comment test overwrites.
  Put16(zip, 0);
  return zip;
}

// Builds extra field 0x7075. Its data length is 5 plus the UTF-8 length: one version byte and a
// CRC-32 of the raw stored name. The cases below expect the UTF-8 name only when that CRC matches
// the entry's raw name.
std::string UnicodePathField(const std::string& rawName, const std::string& utf8) {
  std::string field;
  Put16(field, 0x7075);
  Put16(field, static_cast<std::uint16_t>(5 + utf8.size()));
  field += '\x01';
  Put32(field, static_cast<std::uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(rawName.data()),
                                                static_cast<uInt>(rawName.size()))));
  return field + utf8;
}

TEST(ReadZipDirectory, DecodesNamesByFlagHostAndUnicodePathField) {
  struct Case {
    const char* name;
    RawEntry entry;
    std::string decoded;
  };
  // Flag 0x0800 is the zip language-encoding bit, which marks the name as UTF-8.
  const Case cases[] = {
      {"CP437 from MS-DOS", {"a\xA4o\\\x82t\x82.txt", 0, 0, ""}, "año\\été.txt"},
      {"CP437 from NTFS", {"\x80\x9A\xE1\xFF", 0, 11, ""}, "ÇÜß\xC2\xA0"},
      {"flagged UTF-8", {"año/ñandú.txt", 0x0800, 0, ""}, "año/ñandú.txt"},
      {"unflagged UTF-8 from Unix, as Info-ZIP zip writes it", {"año.txt", 0, 3, ""}, "año.txt"},
      {"unflagged non-UTF-8 from Unix is CP437", {"a\xA4o.txt", 0, 3, ""}, "año.txt"},
      {"flagged but not UTF-8 falls back to CP437", {"a\xA4o.txt", 0x0800, 0, ""}, "año.txt"},
      {"Unicode path field wins",
       {"a\xA4o.txt", 0, 0, UnicodePathField("a\xA4o.txt", "año-u.txt")},
       "año-u.txt"},
      {"Unicode path field for another name is ignored",
       {"a\xA4o.txt", 0, 0, UnicodePathField("other", "año-u.txt")},
       "año.txt"},
      {"ASCII stays", {"dir/file.txt", 0, 0, ""}, "dir/file.txt"},
  };
  for (const Case& c : cases) {
    // Each case becomes an archive of exactly one entry, so entries[0] is the one under test.
    const std::string zip = DirectoryOnly({c.entry});
    MemoryInput file(zip);
    ZipArchive archive;
    ASSERT_EQ(ReadZipDirectory(file, archive), DirectoryStatus::kOk) << c.name;
    ASSERT_EQ(archive.entries.size(), 1u) << c.name;
    EXPECT_EQ(archive.entries[0].name, c.decoded) << c.name;
  }
}

// A backward scan for the end-record signature meets the copy inside the comment first. The test
// passes only if the reader goes on to the real record, which sits 22 bytes before the comment.
TEST(ReadZipDirectory, FindsTheEndRecordBehindACommentThatHoldsItsSignature) {
  std::string zip = DirectoryOnly({{"a.txt", 0, 0, ""}});
  const std::string comment = std::string("PK\x05\x06", 4) + std::string(30, 'c');
  // The comment is 34 bytes, which fits the low byte; the high byte stays zero.
  zip[zip.size() - 2] = static_cast<char>(comment.size());
  zip += comment;
  MemoryInput file(zip);
  ZipArchive archive;
  ASSERT_EQ(ReadZipDirectory(file, archive), DirectoryStatus::kOk);
  EXPECT_EQ(archive.entries.size(), 1u);
}

// A file system that holds one archive in memory and only counts what is written, so that an
// entry of several GiB can be extracted without the disk.
class CountingFileSystem : public FileSystem {
 public:
  explicit CountingFileSystem(const std::string& archive) : archive_(archive) {}
  // Running size and CRC of one written file. crc32(0, nullptr, 0) is zlib's initial CRC value.
  struct Written {
    std::uint64_t size = 0;
    uLong crc = crc32(0, nullptr, 0);
  };
  std::map<std::string, Written> files;

  std::unique_ptr<FolderListing> ListFolder(const std::string&) override { return nullptr; }
  bool RemoveFile(const std::string& path) override { return files.erase(path) > 0; }
  bool RemoveFolder(const std::string&) override { return false; }
  // Folder creation always fails, so only entries that sit directly in the base folder can be
  // written.
  bool MakeFolder(const std::string&, WriteFailure& failure) override {
    failure = WriteFailure::kThisFile;
    return false;
  }
  // Only C:\base is reported as a folder; every other path reads as absent.
  std::uint32_t Attributes(const std::string& path) override {
    return path == "C:\\base" ? kAttrDirectory : kInvalidAttributes;
  }
  std::unique_ptr<InputFile> OpenForRead(const std::string& path) override {
    return path == "C:\\big.zip" ? std::make_unique<MemoryInput>(archive_) : nullptr;
  }
  std::unique_ptr<OutputFile> CreateForWrite(const std::string& path, WriteFailure&) override {
    struct Out : OutputFile {
      Written& w;
      explicit Out(Written& written) : w(written) {}
      bool Write(const void* data, std::size_t count) override {
        w.crc = crc32(w.crc, static_cast<const Bytef*>(data), static_cast<uInt>(count));
        w.size += count;
        return true;
      }
      bool Close() override { return true; }
    };
    // Resets any earlier record for the path. Out keeps a reference to the map element, which
    // later map insertions do not invalidate.
    files[path] = Written{};
    return std::make_unique<Out>(files[path]);
  }
  std::string CurrentFolder() override { return current_; }
  bool SetCurrentFolder(const std::string& path) override {
    current_ = path;
    return true;
  }
  std::string FullPath(const std::string& path) override { return path; }  // extraction never asks
  std::string TempFolder() override { return "C:\\temp\\"; }

 private:
  const std::string& archive_;
  std::string current_ = "C:\\";
};

// 4.5 GiB of zeros as one deflated entry with ZIP64 sizes. The deflate stream is one flushed block
// of 1 MiB of zeros repeated, which inflates to the same bytes each time.
std::string BigZeroArchive(std::uint64_t& size, std::uint32_t& crc) {
  // 1 MiB times 4608 is 4,831,838,208 bytes, above 2^32 = 4,294,967,296.
  constexpr std::size_t kBlock = 1 << 20;
  constexpr std::uint64_t kBlocks = 4608;
  const std::vector<unsigned char> zeros(kBlock, 0);
  z_stream z{};
  // Level 1 with negative window bits gives raw deflate without a zlib header, as zip entries
  // store it.
  deflateInit2(&z, 1, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY);
  // deflateBound plus 64 spare bytes lets a single deflate call hold the whole flushed block.
  std::string block(deflateBound(&z, kBlock) + 64, '\0'), tail(64, '\0');
  z.next_in = const_cast<Bytef*>(zeros.data());
  z.avail_in = kBlock;
  z.next_out = reinterpret_cast<Bytef*>(block.data());
  z.avail_out = static_cast<uInt>(block.size());
  // A full flush ends on a byte boundary and resets the history, so the same bytes can be repeated
  // 4608 times and still decode.
  deflate(&z, Z_FULL_FLUSH);
  block.resize(block.size() - z.avail_out);
  z.next_out = reinterpret_cast<Bytef*>(tail.data());
  z.avail_out = static_cast<uInt>(tail.size());
  // With no input left, Z_FINISH only emits the final block into tail.
  deflate(&z, Z_FINISH);
  tail.resize(tail.size() - z.avail_out);
  deflateEnd(&z);

  size = kBlock * kBlocks;
  uLong blockCrc = crc32(0, zeros.data(), kBlock), c = blockCrc;
  // crc32_combine joins the 4608 equal block CRCs without hashing 4.5 GiB.
  for (std::uint64_t i = 1; i < kBlocks; ++i) c = crc32_combine(c, blockCrc, kBlock);
  crc = static_cast<std::uint32_t>(c);

  const std::string name = "grande.bin";
  std::string zip;
  // Local header: version 45 is needed for ZIP64, and method 8 is deflate. The 0xFFFFFFFF sizes
  // send the reader to the extra field, whose 20 bytes are a 4-byte header plus two 8-byte sizes.
  Put32(zip, 0x04034b50);
  Put16(zip, 45);
  Put16(zip, 0);
  Put16(zip, 8);
  Put32(zip, 0);
  Put32(zip, crc);
  Put32(zip, 0xFFFFFFFF);
  Put32(zip, 0xFFFFFFFF);
  Put16(zip, static_cast<std::uint16_t>(name.size()));
  Put16(zip, 20);
  zip += name;
  const std::uint64_t compressed = block.size() * kBlocks + tail.size();
  Put16(zip, 1);
  Put16(zip, 16);
  Put64(zip, size);
  Put64(zip, compressed);
  for (std::uint64_t i = 0; i < kBlocks; ++i) zip += block;
  zip += tail;

  // The local header offset is 0 and fits in 32 bits, so the ZIP64 extra field here carries only
  // the two sizes.
  const std::uint64_t centralOffset = zip.size();
  Put32(zip, 0x02014b50);
  Put16(zip, 45);
  Put16(zip, 45);
  Put16(zip, 0);
  Put16(zip, 8);
  Put32(zip, 0);
  Put32(zip, crc);
  Put32(zip, 0xFFFFFFFF);
  Put32(zip, 0xFFFFFFFF);
  Put16(zip, static_cast<std::uint16_t>(name.size()));
  Put16(zip, 20);
  Put16(zip, 0);
  Put16(zip, 0);
  Put16(zip, 0);
  Put32(zip, 0);
  Put32(zip, 0);
  zip += name;
  Put16(zip, 1);
  Put16(zip, 16);
  Put64(zip, size);
  Put64(zip, compressed);
  const std::uint64_t centralSize = zip.size() - centralOffset;

  const std::uint64_t zip64End = zip.size();
  // The record length of 44 counts what follows the signature and the length field itself. After
  // it come the versions, two disk numbers, the entry counts, the central size and the central
  // offset.
  Put32(zip, 0x06064b50);
  Put64(zip, 44);
  Put16(zip, 45);
  Put16(zip, 45);
  Put32(zip, 0);
  Put32(zip, 0);
  Put64(zip, 1);
  Put64(zip, 1);
  Put64(zip, centralSize);
  Put64(zip, centralOffset);
  // The locator gives the disk and offset of the ZIP64 end record, followed by a total of one
  // disk.
  Put32(zip, 0x07064b50);
  Put32(zip, 0);
  Put64(zip, zip64End);
  Put32(zip, 1);
  Put32(zip, 0x06054b50);
  Put32(zip, 0);
  Put16(zip, 1);
  Put16(zip, 1);
  Put32(zip, static_cast<std::uint32_t>(centralSize));
  Put32(zip, static_cast<std::uint32_t>(centralOffset));
  Put16(zip, 0);
  return zip;
}

TEST(TZipMasterLarge, ExtractsAnEntryOver4GiBAndReportsTheTotalWhole) {
  std::uint64_t size = 0;
  std::uint32_t crc = 0;
  const std::string zip = BigZeroArchive(size, crc);
  CountingFileSystem files(zip);
  FakeUi ui;
  TZipMaster master(files, ui);
  // total starts at -1 so that a missing total report fails the first check.
  std::int64_t total = -1, done = 0, largest = 0, reports = 0;
  master.OnProgress = [&](TZipMaster&, ProgressType type, const std::string&, std::int64_t bytes) {
    if (type == ProgressType::ProgrTotalBytes) total = bytes;
    if (type == ProgressType::ProgrBytesDone) {
      done += bytes;
      largest = std::max(largest, bytes);
      ++reports;
    }
  };
  std::vector<std::string> messages;
  master.OnMessage = [&](TZipMaster&, std::int32_t, const std::string& text) { messages.push_back(text); };
  master.SetZipFilename("C:\\big.zip");
  master.ExtrBaseDir = "C:\\base";
  ASSERT_TRUE(master.RunExtraction()) << (messages.empty() ? "" : messages[0]);
  EXPECT_EQ(total, static_cast<std::int64_t>(size));
  EXPECT_EQ(done, total);
  // Each progress report covers at most 256 KiB, so a 4.5 GiB entry must give at least 18,432
  // reports.
  EXPECT_LE(largest, 256 * 1024);
  EXPECT_GE(reports, static_cast<std::int64_t>(size / (256 * 1024)));
  ASSERT_EQ(files.files.count("C:\\base\\grande.bin"), 1u);
  EXPECT_EQ(files.files["C:\\base\\grande.bin"].size, size);
  EXPECT_EQ(files.files["C:\\base\\grande.bin"].crc, crc);
}

}  // namespace
}  // namespace qf

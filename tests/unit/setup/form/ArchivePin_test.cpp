// The binding of the installer to its archive: the whole archive is hashed, in order, and compared
// with the record; no record reads nothing; a hash that cannot be taken is never a match.

#include "setup/form/ArchivePin.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cstring>
#include <random>

#include "fakes/FakeHashApi.h"

namespace qf {
namespace {

// An archive in memory whose reads can fail from an offset on.
class MemoryFile : public InputFile {
 public:
  explicit MemoryFile(std::string bytes) : bytes_(std::move(bytes)) {}
  std::uint64_t Size() const override { return bytes_.size(); }
  // Every call counts, failed or not; a read fails when its range ends past the archive or past
  // failFrom.
  bool ReadAt(std::uint64_t offset, void* buffer, std::size_t count) override {
    ++reads;
    if (offset + count > bytes_.size() || offset + count > failFrom) return false;
    std::memcpy(buffer, bytes_.data() + offset, count);
    return true;
  }
  // All ones, so no read ends past it until a case lowers it.
  std::uint64_t failFrom = ~std::uint64_t{0};
  int reads = 0;

 private:
  std::string bytes_;
};

// The same size and seed always give the same bytes; each mt19937 output keeps only its low byte.
std::string Bytes(std::size_t size, unsigned seed) {
  std::mt19937 random(seed);
  std::string s(size, '\0');
  for (char& c : s) c = static_cast<char>(random());
  return s;
}

std::string Upper(std::string text) {
  // Cast to unsigned char because std::toupper on a negative char value is undefined.
  for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return text;
}

TEST(ArchivePin, TellsMatchMismatchAndNoRecord) {
  // Larger than one piece read, so that the order of the pieces counts.
  const std::string archive = Bytes((3 << 20) + 5, 1);
  const std::string record = HexDigest(FakeHashApi::Digest(archive));
  std::string oneByteOff = archive;
  // Flips the lowest bit of the byte at offset 2 MiB, leaving the length unchanged.
  oneByteOff[2 << 20] ^= 0x01;
  // Moves the first 1 MiB to the end: same length, same bytes, another order.
  std::string swapped = archive.substr(1 << 20) + archive.substr(0, 1 << 20);

  struct Case {
    const char* name;
    std::string bytes;
    std::string record;
    PinCheck expected;
  };
  // A 63-character record is one hex digit short of a SHA-256 digest's 64, so no archive can match
  // it.
  const Case cases[] = {
      {"the recorded archive", archive, record, PinCheck::kMatches},
      {"the record in capitals", archive, Upper(record), PinCheck::kMatches},
      {"one byte changed", oneByteOff, record, PinCheck::kDiffers},
      {"the same bytes in another order", swapped, record, PinCheck::kDiffers},
      {"one byte more", archive + "x", record, PinCheck::kDiffers},
      {"cut short", archive.substr(0, archive.size() - 1), record, PinCheck::kDiffers},
      {"an empty archive against the empty digest", "", HexDigest(FakeHashApi::Digest("")),
       PinCheck::kMatches},
      {"a record that is no digest", archive, record.substr(0, 63), PinCheck::kDiffers},
      {"no record", archive, "", PinCheck::kNoPin},
  };
  for (const Case& c : cases) {
    MemoryFile file(c.bytes);
    FakeHashApi hashes;
    int turns = 0;
    // The callback counts the turns the window would get.
    EXPECT_EQ(CheckArchivePin(hashes, file, c.record, [&] { ++turns; }), c.expected) << c.name;
    if (c.expected == PinCheck::kNoPin) {
      EXPECT_EQ(file.reads, 0) << c.name << ": nothing is read without a record";
      EXPECT_EQ(hashes.hashesMade, 0) << c.name;
    } else {
      EXPECT_TRUE(hashes.fed == c.bytes) << c.name << ": the whole archive is hashed, in order";
      EXPECT_EQ(turns, file.reads) << c.name << ": the window gets a turn after each piece";
    }
  }
}

TEST(ArchivePin, AHashThatCannotBeTakenIsNeverAMatch) {
  const std::string archive = Bytes((2 << 20) + 100, 2);
  const std::string record = HexDigest(FakeHashApi::Digest(archive));
  struct Case {
    const char* name;
    void (*arrange)(FakeHashApi&, MemoryFile&);
  };
  const Case cases[] = {
      {"no SHA-256 in the system", [](FakeHashApi& h, MemoryFile&) { h.unavailable = true; }},
      {"a read fails in the second piece", [](FakeHashApi&, MemoryFile& f) { f.failFrom = (1 << 20) + 10; }},
      {"the last read fails", [](FakeHashApi&, MemoryFile& f) { f.failFrom = (2 << 20) + 99; }},
      {"the system fails to take a piece", [](FakeHashApi& h, MemoryFile&) { h.failUpdateAt = 1; }},
      {"the system fails to finish", [](FakeHashApi& h, MemoryFile&) { h.failFinish = true; }},
  };
  for (const Case& c : cases) {
    MemoryFile file(archive);
    FakeHashApi hashes;
    c.arrange(hashes, file);
    // No turn callback is passed here.
    EXPECT_EQ(CheckArchivePin(hashes, file, record), PinCheck::kUnchecked) << c.name;
  }
}

TEST(ArchivePin, WritesTheDigestAsSha256sumDoes) {
  Sha256Digest digest{};
  // Bytes 7, 15, 23 and on to 255 give 07 0f 17 ... ff: two lower-case hex digits per byte, in
  // byte order.
  for (std::size_t i = 0; i < digest.size(); ++i) digest[i] = static_cast<std::uint8_t>(i * 8 + 7);
  EXPECT_EQ(HexDigest(digest), "070f171f272f373f474f575f676f777f878f979fa7afb7bfc7cfd7dfe7eff7ff");
}

}  // namespace
}  // namespace qf

// The archive's check on a thread of its own: the same verdicts as the check itself, the window's
// turns while the verdict is waited for, and a check no longer needed stopped at its next piece.

#include "setup/form/ArchiveCheckBeside.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <memory>
#include <random>
#include <thread>

#include "fakes/FakeHashApi.h"
#include "fakes/FakeUi.h"

namespace qf {
namespace {

constexpr std::size_t kPiece = 1 << 20;  // what the check reads at a time

// An archive in memory, read from the check's thread. `open` gates the reads after the first one:
// until it is set, they wait.
class MemoryFile : public InputFile {
 public:
  explicit MemoryFile(std::string bytes) : bytes_(std::move(bytes)) {}
  std::uint64_t Size() const override { return bytes_.size(); }
  bool ReadAt(std::uint64_t offset, void* buffer, std::size_t count) override {
    if (reads++ > 0) {
      while (!open) std::this_thread::yield();
    }
    if (offset + count > bytes_.size()) return false;
    std::memcpy(buffer, bytes_.data() + offset, count);
    return true;
  }
  std::atomic<bool> open{true};
  std::atomic<int> reads{0};

 private:
  std::string bytes_;
};

// The check shares the file it reads; here the test keeps it.
std::shared_ptr<InputFile> Shared(MemoryFile& file) {
  return std::shared_ptr<InputFile>(&file, [](InputFile*) {});
}

std::string Bytes(std::size_t size, unsigned seed) {
  std::mt19937 random(seed);
  std::string s(size, '\0');
  for (char& c : s) c = static_cast<char>(random());
  return s;
}

TEST(ArchiveCheckBeside, GivesTheVerdictOfTheCheck) {
  const std::string archive = Bytes(3 * kPiece + 7, 1);
  const std::string record = HexDigest(FakeHashApi::Digest(archive));
  std::string changed = archive;
  changed[2 * kPiece] ^= 0x01;
  struct Case {
    const char* name;
    std::string bytes;
    bool noHash;
    PinCheck expected;
  };
  const Case cases[] = {
      {"the recorded archive", archive, false, PinCheck::kMatches},
      {"one byte changed", changed, false, PinCheck::kDiffers},
      {"no SHA-256 in the system", archive, true, PinCheck::kUnchecked},
  };
  for (const Case& c : cases) {
    MemoryFile file(c.bytes);
    FakeHashApi hashes;
    hashes.unavailable = c.noHash;
    FakeUi ui;
    {
      ArchiveCheckBeside check(hashes, Shared(file), record);
      EXPECT_EQ(check.Verdict(ui), c.expected) << c.name;
      EXPECT_EQ(check.Verdict(ui), c.expected) << c.name << ": asked again";
    }
    if (!c.noHash) EXPECT_TRUE(hashes.fed == c.bytes) << c.name << ": the whole archive is hashed, in order";
  }
}

TEST(ArchiveCheckBeside, TheWindowHasItsTurnsWhileTheVerdictIsWaitedFor) {
  const std::string archive = Bytes(4 * kPiece, 2);
  MemoryFile file(archive);
  file.open = false;  // the check waits after its first piece until the window has had a turn
  FakeHashApi hashes;
  FakeUi ui;
  ui.onProcessMessages = [&] { file.open = true; };
  ArchiveCheckBeside check(hashes, Shared(file), HexDigest(FakeHashApi::Digest(archive)));
  EXPECT_EQ(check.Verdict(ui), PinCheck::kMatches);
  EXPECT_GE(ui.processMessagesCalls, 1);
}

TEST(ArchiveCheckBeside, ACheckNoLongerNeededStopsAtItsNextPiece) {
  const std::string archive = Bytes(64 * kPiece, 3);
  MemoryFile file(archive);
  file.open = false;
  FakeHashApi hashes;
  std::thread opener;
  {
    ArchiveCheckBeside check(hashes, Shared(file), HexDigest(FakeHashApi::Digest(archive)));
    while (file.reads == 0) std::this_thread::yield();
    // Gone before the verdict: the check is told to stop while it waits for its second piece,
    // which comes a moment later.
    opener = std::thread([&] {
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
      file.open = true;
    });
  }
  opener.join();
  EXPECT_LT(file.reads, 64) << "the check read on after it was no longer needed";
}

}  // namespace
}  // namespace qf

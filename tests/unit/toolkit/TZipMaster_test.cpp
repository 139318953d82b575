#include "toolkit/TZipMaster.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "fakes/FakeFileSystem.h"
#include "fakes/FakeUi.h"
#include "fakes/ZipBuilder.h"
#include "setup/texts/Texts.h"
#include "toolkit/ZipTexts.h"
#include "toolkit/zip/ZipExtractor.h"

namespace qf {
namespace {

constexpr const char* kArchive = "C:\\dist\\quillfen.zip";
constexpr const char* kBase = "C:\\Juegos\\Quillfen";

std::uint32_t Get32(const std::string& s, std::size_t at) {
  return static_cast<std::uint32_t>(static_cast<unsigned char>(s[at])) |
         static_cast<std::uint32_t>(static_cast<unsigned char>(s[at + 1])) << 8 |
         static_cast<std::uint32_t>(static_cast<unsigned char>(s[at + 2])) << 16 |
         static_cast<std::uint32_t>(static_cast<unsigned char>(s[at + 3])) << 24;
}
std::uint16_t Get16(const std::string& s, std::size_t at) {
  return static_cast<std::uint16_t>(static_cast<unsigned char>(s[at]) | static_cast<unsigned char>(s[at + 1])
                                                                            << 8);
}
void Put16(std::string& s, std::size_t at, std::uint16_t v) {
  s[at] = static_cast<char>(v & 0xFF);
  s[at + 1] = static_cast<char>(v >> 8);
}
void Put32(std::string& s, std::size_t at, std::uint32_t v) {
  Put16(s, at, static_cast<std::uint16_t>(v & 0xFFFF));
  Put16(s, at + 2, static_cast<std::uint16_t>(v >> 16));
}

// Edits an archive's headers in place, to make the faults the builder never makes.
struct Patch {
  std::string& zip;
  std::size_t Central(int index) const {
    std::size_t at = Get32(zip, zip.size() - 22 + 16);
    for (int i = 0; i < index; ++i)
      at += 46 + Get16(zip, at + 28) + Get16(zip, at + 30) + Get16(zip, at + 32);
    return at;
  }
  std::size_t Local(int index) const { return Get32(zip, Central(index) + 42); }
  std::size_t Data(int index) const {
    const std::size_t local = Local(index);
    return local + 30 + Get16(zip, local + 26) + Get16(zip, local + 28);
  }
  void Flags(int index, std::uint16_t flags) {
    Put16(zip, Local(index) + 6, flags);
    Put16(zip, Central(index) + 8, flags);
  }
  void Method(int index, std::uint16_t method) {
    Put16(zip, Local(index) + 8, method);
    Put16(zip, Central(index) + 10, method);
  }
  void CentralSizes(int index, std::uint32_t compressed, std::uint32_t uncompressed) {
    Put32(zip, Central(index) + 20, compressed);
    Put32(zip, Central(index) + 24, uncompressed);
  }
  void FlipData(int index, std::size_t at) { zip[Data(index) + at] ^= 0x20; }
};

std::string Noise(std::size_t size, unsigned seed) {
  std::mt19937 random(seed);
  std::string s(size, '\0');
  for (char& c : s) c = static_cast<char>(random());
  return s;
}

// Text with repeats, so that it deflates and takes several input chunks to inflate.
std::string Prose(std::size_t size, unsigned seed) {
  static const char* const kWords[] = {"quill ", "fen ", "tarnwick ", "juego ", "archivo ", "carpeta\n"};
  std::mt19937 random(seed);
  std::string s;
  while (s.size() < size) s += kWords[random() % 6];
  s.resize(size);
  return s;
}

// The component over a fake drive, with every event written down as one line.
struct Harness {
  FakeFileSystem fs;
  FakeUi ui;
  TZipMaster zip{fs, ui};
  std::vector<std::string> events;      // with consecutive "done" reports added up
  std::vector<std::int64_t> doneSizes;  // each report as it came

  Harness() {
    fs.AddFolder(kBase);
    fs.AddFolder("C:\\dist");
    zip.OnProgress = [this](TZipMaster&, ProgressType type, const std::string& name, std::int64_t size) {
      switch (type) {
        case ProgressType::ProgrTotalBytes:
          events.push_back("total " + std::to_string(size));
          break;
        case ProgressType::ProgrFileStart:
          events.push_back("start " + name + " " + std::to_string(size));
          break;
        case ProgressType::ProgrBytesDone:
          doneSizes.push_back(size);
          if (!events.empty() && events.back().rfind("done ", 0) == 0) {
            events.back() = "done " + std::to_string(std::stoll(events.back().substr(5)) + size);
          } else {
            events.push_back("done " + std::to_string(size));
          }
          break;
        case ProgressType::ProgrBatchEnd:
          events.push_back("end");
          break;
        case ProgressType::ProgrCount:
          events.push_back("count");
          break;
      }
    };
    zip.OnMessage = [this](TZipMaster&, std::int32_t code, const std::string& text) {
      events.push_back("message " + std::to_string(code) + " " + text);
    };
  }

  bool Extract(const std::string& bytes) {
    fs.AddFile(kArchive, bytes);
    zip.SetZipFilename(kArchive);
    zip.ExtrBaseDir = kBase;
    return zip.RunExtraction();
  }
};

TEST(TZipMaster, ReportsTotalThenEachEntryThenTheEndAndWritesTheTree) {
  const std::string big = Prose(700 * 1024, 1);
  const std::string noise = Noise(300 * 1024, 2);
  const std::string zip = ZipBuilder()
                              .Add("readme.txt", "hola")
                              .Add("data/", "")
                              .Add("data/empty/", "")
                              .Add("data/big.txt", big, true)
                              .Add("data/noise.bin", noise)
                              .Add("vacío.txt", "", true)
                              .Bytes();
  Harness h;
  h.fs.AddFile(std::string(kBase) + "\\readme.txt", "an older file, longer than the new one");
  ASSERT_TRUE(h.Extract(zip));

  const auto total = std::to_string(4 + big.size() + noise.size());
  const std::vector<std::string> expected = {
      "total " + total,
      "start readme.txt 4",
      "done 4",
      "start data\\ 0",
      "start data\\empty\\ 0",
      "start data\\big.txt " + std::to_string(big.size()),
      "done " + std::to_string(big.size()),
      "start data\\noise.bin " + std::to_string(noise.size()),
      "done " + std::to_string(noise.size()),
      "start vacío.txt 0",
      "end",
  };
  EXPECT_EQ(h.events, expected);
  for (std::int64_t size : h.doneSizes) EXPECT_LE(size, 256 * 1024) << "a report covers too much output";
  EXPECT_GE(h.doneSizes.size(), 1u + 3u + 2u) << "big entries must report while they are written";

  const std::string base = kBase;
  EXPECT_EQ(h.fs.Content(base + "\\readme.txt"), "hola");
  EXPECT_EQ(h.fs.Content(base + "\\data\\big.txt"), big);
  EXPECT_EQ(h.fs.Content(base + "\\data\\noise.bin"), noise);
  EXPECT_EQ(h.fs.Content(base + "\\vacío.txt"), "");
  EXPECT_TRUE(h.fs.IsFolder(base + "\\data\\empty"));
  EXPECT_EQ(h.fs.CurrentFolder(), base) << "the base folder stays the current folder";
  EXPECT_TRUE(h.ui.messages.empty());
  EXPECT_EQ(h.fs.OpenFiles(), 0);
}

// Begun ahead (on the workers, with no handler called), the extraction that RunExtraction then
// runs reports and writes exactly what one run alone does; begun for another folder, or with the
// archive let go meanwhile, the run starts afresh and reports as one alone.
TEST(TZipMaster, AnExtractionBegunAheadReportsAndWritesAsOneRunAlone) {
  const std::string big = Prose(600 * 1024, 3);
  const std::string zip =
      ZipBuilder().Add("readme.txt", "hola").Add("data/", "").Add("data/big.txt", big, true).Bytes();
  Harness alone;
  ASSERT_TRUE(alone.Extract(zip));
  const std::string base = kBase;
  const std::string other = "C:\\otra";
  struct Case {
    const char* name;
    std::function<void(Harness&)> between;  // after BeginExtraction, before RunExtraction
    std::string writtenUnder;
  };
  const Case cases[] = {
      {"begun, then run", [](Harness&) {}, base},
      {"the base folder changed between",
       [other](Harness& h) {
         h.fs.AddFolder(other);
         h.zip.ExtrBaseDir = other;
       },
       other},
      {"the archive let go and held again between",
       [](Harness& h) {
         h.zip.ReleaseArchive();
         h.zip.SetZipFilename(kArchive);
       },
       base},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Harness h;
    h.fs.AddFile(kArchive, zip);
    h.zip.SetZipFilename(kArchive);
    h.zip.ExtrBaseDir = kBase;
    ASSERT_TRUE(h.zip.CheckArchive());
    h.zip.BeginExtraction();
    EXPECT_TRUE(h.events.empty()) << "a handler ran before RunExtraction";
    EXPECT_EQ(h.ui.processMessagesCalls, 0);
    c.between(h);
    ASSERT_TRUE(h.zip.RunExtraction());
    EXPECT_EQ(h.events, alone.events);
    EXPECT_EQ(h.fs.Content(c.writtenUnder + "\\data\\big.txt"), big);
    EXPECT_EQ(h.fs.Content(c.writtenUnder + "\\readme.txt"), "hola");
    EXPECT_TRUE(h.ui.messages.empty());
    EXPECT_EQ(h.fs.OpenFiles(), 0);
  }
}

TEST(TZipMaster, LetsWindowMessagesRunAfterEveryReport) {
  Harness h;
  int reports = 0;
  h.zip.OnProgress = [&](TZipMaster&, ProgressType, const std::string&, std::int64_t) {
    ++reports;
    EXPECT_EQ(h.ui.processMessagesCalls, reports - 1) << "report " << reports;
  };
  ASSERT_TRUE(h.Extract(ZipBuilder().Add("a.txt", "x").Add("b.txt", Prose(600 * 1024, 3), true).Bytes()));
  EXPECT_EQ(h.ui.processMessagesCalls, reports);
}

// What another process sends while the reports flow is answered before the next report, so
// never more than one chunk of output goes by unanswered, whatever the entries' sizes.
TEST(TZipMaster, AnswersWhatWasSentBeforeTheNextReport) {
  Harness h;
  int sent = 0, answered = 0;
  std::int64_t bytesSinceAnswer = 0, mostUnanswered = 0;
  h.zip.OnProgress = [&](TZipMaster&, ProgressType type, const std::string&, std::int64_t size) {
    EXPECT_EQ(answered, sent) << "report " << sent;
    if (type == ProgressType::ProgrBytesDone) bytesSinceAnswer += size;
    mostUnanswered = std::max(mostUnanswered, bytesSinceAnswer);
    ++sent;
    h.ui.Send([&] {
      ++answered;
      bytesSinceAnswer = 0;
    });
  };
  ASSERT_TRUE(h.Extract(ZipBuilder()
                            .Add("a.txt", "x")
                            .Add("big.bin", Noise(5 * ZipExtractor::kChunk + 7, 4))
                            .Add("c.txt", Prose(3 * ZipExtractor::kChunk, 5), true)
                            .Bytes()));
  EXPECT_EQ(answered, sent);
  EXPECT_LE(mostUnanswered, static_cast<std::int64_t>(ZipExtractor::kChunk));
}

// A drive on which creating one file holds its worker until the test lets it go.
class GatedFileSystem : public FakeFileSystem {
 public:
  explicit GatedFileSystem(std::string gated) : gated_(std::move(gated)) {}
  std::unique_ptr<OutputFile> CreateForWrite(const std::string& path, WriteFailure& failure) override {
    if (path.size() >= gated_.size() &&
        path.compare(path.size() - gated_.size(), gated_.size(), gated_) == 0) {
      std::unique_lock<std::mutex> lock(mutex_);
      held_ = true;
      changed_.notify_all();
      changed_.wait(lock, [this] { return open_; });
    }
    return FakeFileSystem::CreateForWrite(path, failure);
  }
  bool WaitHeld() {
    std::unique_lock<std::mutex> lock(mutex_);
    return changed_.wait_for(lock, std::chrono::seconds(20), [this] { return held_; });
  }
  void Open() {
    const std::lock_guard<std::mutex> lock(mutex_);
    open_ = true;
    changed_.notify_all();
  }

 private:
  const std::string gated_;
  std::mutex mutex_;
  std::condition_variable changed_;
  bool held_ = false;
  bool open_ = false;
};

// While the window's thread waits for a slow worker, what another process sends it is answered,
// again and again, and input that comes meanwhile runs only at the next event's turn.
TEST(TZipMaster, AnswersSentMessagesWhileItWaitsAndRunsInputOnlyAtTheEvents) {
  GatedFileSystem fs("slow.bin");
  fs.AddFolder(kBase);
  FakeUi ui;
  TZipMaster zip(fs, ui);
  zip.Workers = 1;
  std::vector<std::string> timeline;  // the window thread's own
  zip.OnProgress = [&](TZipMaster&, ProgressType type, const std::string& name, std::int64_t) {
    timeline.push_back(type == ProgressType::ProgrFileStart ? "start " + name : "event");
  };
  std::atomic<bool> answered{false}, inputRan{false}, inputBeforeOpen{false}, heldSeen{false};
  std::atomic<int> answersWhileHeld{0};

  std::thread reader([&] {
    heldSeen = fs.WaitHeld();
    // Two answers since the worker was held: the window's thread is past the slow entry's start,
    // waiting for its bytes, and no event comes until the worker goes on.
    const int first = ui.answerCalls;
    for (int i = 0; i < 2000 && ui.answerCalls < first + 2; ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    ui.Post([&] {
      timeline.push_back("input");
      inputRan = true;
    });
    ui.Send([&] {
      timeline.push_back("answered");
      answered = true;
    });
    for (int i = 0; i < 2000 && !answered; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    const int atAnswer = ui.answerCalls;
    for (int i = 0; i < 2000 && ui.answerCalls < atAnswer + 3; ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    answersWhileHeld = ui.answerCalls - first;
    inputBeforeOpen = inputRan.load();
    fs.Open();
  });
  fs.AddFile(kArchive, ZipBuilder()
                           .Add("a.txt", "first")
                           .Add("slow.bin", Noise(3 * ZipExtractor::kChunk / 2, 8))
                           .Add("z.txt", "last")
                           .Bytes());
  zip.SetZipFilename(kArchive);
  zip.ExtrBaseDir = kBase;
  const bool whole = zip.RunExtraction();
  reader.join();

  ASSERT_TRUE(heldSeen) << "the worker reached the slow file";
  EXPECT_TRUE(whole);
  EXPECT_TRUE(answered) << "what was sent was answered while the worker was held";
  EXPECT_GE(answersWhileHeld, 5) << "and the answers went on while the thread waited";
  EXPECT_FALSE(inputBeforeOpen) << "input waited for the next event";
  const auto answer = std::find(timeline.begin(), timeline.end(), "answered");
  const auto input = std::find(timeline.begin(), timeline.end(), "input");
  ASSERT_NE(input, timeline.end()) << "the input ran in the end";
  EXPECT_LT(answer, input);
  EXPECT_EQ(*std::prev(input), "event") << "the input ran at the turn after the slow file's first bytes";
  EXPECT_EQ(std::count(timeline.begin(), answer, "start slow.bin"), 1) << "answered during the slow file";
}

TEST(TZipMaster, ShowsItsOwnFailuresThenReportsThemWithCodeZero) {
  struct Case {
    const char* name;
    bool unattended;
    bool setName;
    const char* file;  // null: no file there
    std::vector<std::string> boxes;
    std::vector<std::string> events;
    std::string nameAfter;
  };
  const std::string notSpecified = texts::kZipNotSpecified;
  const std::string notAZip = texts::kNotAZip;
  const Case cases[] = {
      {"no name given", false, false, nullptr, {notSpecified}, {"message 0 " + notSpecified}, ""},
      {"archive missing", false, true, nullptr, {notSpecified}, {"message 0 " + notSpecified}, kArchive},
      {"not a zip",
       false,
       true,
       "plain text, not an archive at all",
       {notAZip, notSpecified},
       {"message 0 " + notAZip, "message 0 " + notSpecified},
       ""},
      {"empty file",
       false,
       true,
       "",
       {notAZip, notSpecified},
       {"message 0 " + notAZip, "message 0 " + notSpecified},
       ""},
      {"unattended: no box", true, true, nullptr, {}, {"message 0 " + notSpecified}, kArchive},
  };
  for (const Case& c : cases) {
    Harness h;
    h.zip.Unattended = c.unattended;
    if (c.file) h.fs.AddFile(kArchive, c.file);
    const std::vector<std::string> before = h.fs.Paths();
    if (c.setName) h.zip.SetZipFilename(kArchive);
    h.zip.ExtrBaseDir = kBase;
    EXPECT_FALSE(h.zip.RunExtraction()) << c.name;
    EXPECT_EQ(h.ui.messages, c.boxes) << c.name;
    EXPECT_EQ(h.events, c.events) << c.name << ": nothing is extracted, no progress is reported";
    EXPECT_EQ(h.zip.ZipFilename(), c.nameAfter) << c.name;
    EXPECT_EQ(h.fs.Paths(), before) << c.name;
  }
}

TEST(TZipMaster, TellsADamagedArchiveFromTheDirectoryOnward) {
  const std::string good = ZipBuilder().Add("a.txt", "uno").Add("b.txt", "dos").Bytes();
  struct Case {
    const char* name;
    std::string bytes;
  };
  std::string badSignature = good;
  badSignature[Patch{badSignature}.Central(1)] = 'X';
  std::string directoryPastEnd = good;
  Put32(directoryPastEnd, directoryPastEnd.size() - 22 + 16, 0x7FFFFFFF);
  std::string countTooHigh = good;
  Put16(countTooHigh, countTooHigh.size() - 22 + 8, 3);
  Put16(countTooHigh, countTooHigh.size() - 22 + 10, 3);
  std::string nameRunsOver = good;
  Put16(nameRunsOver, Patch{nameRunsOver}.Central(1) + 28, 200);
  std::string offsetIntoDirectory = good;
  Put32(offsetIntoDirectory, Patch{offsetIntoDirectory}.Central(1) + 42, 0x7FFFFFF0);
  const Case cases[] = {
      {"truncated in the middle", good.substr(0, good.size() / 2)},
      {"truncated by one byte", good.substr(0, good.size() - 1)},
      {"directory header signature damaged", badSignature},
      {"directory beyond the end record", directoryPastEnd},
      {"entry count beyond the directory", countTooHigh},
      {"name running past the directory", nameRunsOver},
      {"local header offset inside the directory", offsetIntoDirectory},
  };
  for (const Case& c : cases) {
    Harness h;
    EXPECT_FALSE(h.Extract(c.bytes)) << c.name;
    const std::vector<std::string> boxes = {texts::kNotAZip, texts::kZipNotSpecified};
    EXPECT_EQ(h.ui.messages, boxes) << c.name;
    EXPECT_EQ(h.fs.Paths(), (std::vector<std::string>{"C:\\", "C:\\dist\\", "C:\\dist\\quillfen.zip",
                                                      "C:\\Juegos\\", "C:\\Juegos\\Quillfen\\"}))
        << c.name << ": nothing is written";
  }
}

TEST(TZipMaster, SkipsABrokenEntryWithItsMessageLeavesNothingOfItAndGoesOn) {
  const std::string big = Prose(600 * 1024, 4);
  const std::string deflated =
      ZipBuilder().Add("first.txt", "uno").Add("broken.dat", big, true).Add("last.txt", "tres").Bytes();
  const std::string stored =
      ZipBuilder().Add("first.txt", "uno").Add("broken.dat", big).Add("last.txt", "tres").Bytes();
  auto archive = [&] { return deflated; };
  auto storedArchive = [&] { return stored; };
  struct Case {
    const char* name;
    std::string bytes;
    const char* text;
    EntryError code;
  };
  std::vector<Case> cases;
  {
    std::string z = storedArchive();
    Patch{z}.FlipData(1, 1000);
    cases.push_back(
        {"a flipped byte in stored data", z, texts::kZipEntryCrcMismatch, EntryError::kCrcMismatch});
  }
  {
    std::string z = archive();
    Put32(z, Patch{z}.Central(1) + 16, Get32(z, Patch{z}.Central(1) + 16) ^ 1);
    cases.push_back(
        {"CRC in the directory differs", z, texts::kZipEntryCrcMismatch, EntryError::kCrcMismatch});
  }
  {
    std::string z = archive();
    Patch{z}.FlipData(1, 40);
    cases.push_back({"a flipped byte in deflated data", z, nullptr, EntryError::kNone});
  }
  {
    std::string z = archive();
    Patch{z}.Flags(1, 0x0801);
    cases.push_back({"encrypted", z, texts::kZipEntryEncrypted, EntryError::kEncrypted});
  }
  {
    std::string z = archive();
    Patch{z}.Method(1, 12);
    cases.push_back({"bzip2", z, texts::kZipEntryUnsupportedMethod, EntryError::kUnsupportedMethod});
  }
  {
    std::string z = archive();
    Patch{z}.Method(1, 9);
    cases.push_back({"deflate64", z, texts::kZipEntryUnsupportedMethod, EntryError::kUnsupportedMethod});
  }
  {
    std::string z = archive();
    const std::size_t central = Patch{z}.Central(1);
    Patch{z}.CentralSizes(1, Get32(z, central + 20), static_cast<std::uint32_t>(big.size() - 1));
    cases.push_back(
        {"more data than the directory says", z, texts::kZipEntrySizeMismatch, EntryError::kSizeMismatch});
  }
  {
    std::string z = archive();
    const std::size_t central = Patch{z}.Central(1);
    Patch{z}.CentralSizes(1, Get32(z, central + 20), static_cast<std::uint32_t>(big.size() + 1));
    cases.push_back(
        {"less data than the directory says", z, texts::kZipEntrySizeMismatch, EntryError::kSizeMismatch});
  }
  {
    std::string z = storedArchive();
    Patch{z}.CentralSizes(1, static_cast<std::uint32_t>(big.size()),
                          static_cast<std::uint32_t>(big.size() + 1));
    cases.push_back({"stored sizes disagree", z, texts::kZipEntrySizeMismatch, EntryError::kSizeMismatch});
  }
  {
    std::string z = archive();
    z[Patch{z}.Local(1)] = 'Q';
    cases.push_back(
        {"local header signature", z, texts::kZipEntryBadLocalHeader, EntryError::kBadLocalHeader});
  }
  {
    std::string z = archive();
    Put16(z, Patch{z}.Local(1) + 8, 0);
    cases.push_back(
        {"local header method differs", z, texts::kZipEntryBadLocalHeader, EntryError::kBadLocalHeader});
  }
  {
    std::string z = archive();
    const std::size_t central = Patch{z}.Central(1);
    Patch{z}.CentralSizes(1, 0x00FFFFFF, Get32(z, central + 24));
    cases.push_back(
        {"data running into the directory", z, texts::kZipEntryTruncated, EntryError::kTruncated});
  }
  {
    std::string z = archive();
    const std::size_t data = Patch{z}.Data(1);
    for (std::size_t i = 0; i < 64; ++i) z[data + i] = static_cast<char>(0xFF);  // no valid block type
    cases.push_back({"not deflate at all", z, texts::kZipEntryDataError, EntryError::kDataError});
  }
  for (const Case& c : cases) {
    Harness h;
    EXPECT_FALSE(h.Extract(c.bytes)) << c.name;
    const std::string base = kBase;
    EXPECT_FALSE(h.fs.Exists(base + "\\broken.dat")) << c.name << ": a half-written file is left";
    EXPECT_EQ(h.fs.Content(base + "\\first.txt"), "uno") << c.name;
    EXPECT_EQ(h.fs.Content(base + "\\last.txt"), "tres") << c.name << ": the next entries still come";
    EXPECT_TRUE(h.ui.messages.empty()) << c.name << ": the window's handler shows entry errors";
    std::vector<std::string> messages;
    for (const std::string& e : h.events)
      if (e.rfind("message ", 0) == 0) messages.push_back(e);
    ASSERT_EQ(messages.size(), 1u) << c.name;
    if (c.text) {
      EXPECT_EQ(messages[0],
                "message " + std::to_string(static_cast<int>(c.code)) + " " + c.text + "broken.dat")
          << c.name;
    } else {
      // A damaged deflate stream shows either as bad data or as a CRC mismatch, whichever comes first.
      EXPECT_TRUE(messages[0].find("broken.dat") != std::string::npos &&
                  messages[0].rfind("message 0", 0) != 0)
          << c.name << ": " << messages[0];
    }
    EXPECT_EQ(h.events.back(), "end") << c.name;
    // The gauge still ends full: the broken entry counts as dealt with.
    std::int64_t done = 0;
    for (std::int64_t s : h.doneSizes) done += s;
    EXPECT_EQ(std::to_string(done), h.events.front().substr(6)) << c.name;
    EXPECT_EQ(h.fs.OpenFiles(), 0) << c.name;
  }
}

TEST(TZipMaster, WritesNothingOutsideTheBaseFolderForAnUnsafeName) {
  // Device names are told as names Windows reserves, the others as names that leave the folder.
  const std::vector<std::string> devices = {"NUL", "con.txt", "dir/AUX", "COM1.log", "lpt9"};
  const char* const names[] = {
      "../evil.txt",
      "a/../../evil.txt",
      "..\\evil.txt",
      "\\evil.txt",
      "/evil.txt",
      "C:\\evil.txt",
      "C:/evil.txt",
      "C:evil.txt",
      "D:\\evil.txt",
      "D:evil.txt",
      "\\\\server\\share\\evil.txt",
      "//server/share/evil.txt",
      "NUL",
      "con.txt",
      "dir/AUX",
      "COM1.log",
      "lpt9",
      "evil.txt:stream",
      "dir/x:y",
      ".. /evil.txt",
      "dir/../../evil.txt",
      "../",
      "../outside/",
  };
  for (const char* name : names) {
    Harness h;
    h.fs.AddDrive("D:");
    h.fs.AddFolder("C:\\Juegos\\Quillfen\\dir");
    const std::vector<std::string> before = h.fs.Paths();
    EXPECT_FALSE(h.Extract(ZipBuilder().Add(name, "malo").Add("ok.txt", "bien").Bytes())) << name;

    std::vector<std::string> expected = before;
    expected.push_back("C:\\dist\\quillfen.zip");
    expected.push_back("C:\\Juegos\\Quillfen\\ok.txt");
    std::sort(expected.begin(), expected.end());
    std::vector<std::string> after = h.fs.Paths();
    std::sort(after.begin(), after.end());
    EXPECT_EQ(after, expected) << name;

    std::string shown = name;
    std::replace(shown.begin(), shown.end(), '/', '\\');
    const bool device = std::find(devices.begin(), devices.end(), name) != devices.end();
    const std::string message = device ? "message 13 " + std::string(texts::kZipEntryReservedName) + shown
                                       : "message 1 " + std::string(texts::kZipEntryUnsafeName) + shown;
    const std::vector<std::string> expectedEvents = {
        "total 8", "start " + shown + " 4", message,
        "done 4",  // the skipped entry counts as dealt with
        "done 4",  // ok.txt
        "end",
    };
    std::vector<std::string> events = h.events;
    events.erase(std::remove_if(events.begin(), events.end(),
                                [](const std::string& e) { return e.rfind("start ok", 0) == 0; }),
                 events.end());
    EXPECT_EQ(events, expectedEvents) << name;
  }
}

TEST(TZipMaster, RefusesASecondRunWhileOneRuns) {
  Harness h;
  int inner = 0;
  std::vector<bool> results;
  h.ui.onProcessMessages = [&] {
    if (inner++ == 0) results.push_back(h.zip.RunExtraction());
  };
  const std::size_t eventsBefore = 0;
  ASSERT_TRUE(h.Extract(ZipBuilder().Add("a.txt", "x").Bytes()));
  EXPECT_EQ(results, std::vector<bool>{false});
  EXPECT_EQ(h.events.size(), eventsBefore + 4) << "the refused call reports nothing";
  h.zip.SetZipFilename(kArchive);  // the run let its archive go
  EXPECT_TRUE(h.zip.RunExtraction()) << "after the run, a new one may start";
}

TEST(TZipMaster, ExtractsIntoTheCurrentFolderWhenTheBaseFolderIsMissing) {
  Harness h;
  h.fs.AddFolder("C:\\elsewhere");
  ASSERT_TRUE(h.fs.SetCurrentFolder("C:\\elsewhere"));
  h.fs.AddFile(kArchive, ZipBuilder().Add("d/a.txt", "x").Bytes());
  h.zip.SetZipFilename(kArchive);
  h.zip.ExtrBaseDir = "C:\\Juegos\\Nope";
  EXPECT_TRUE(h.zip.RunExtraction());
  EXPECT_EQ(h.fs.Content("C:\\elsewhere\\d\\a.txt"), "x");
  EXPECT_EQ(h.fs.CurrentFolder(), "C:\\elsewhere");
}

TEST(TZipMaster, ReportsAFileThatCannotBeWrittenAndRemovesWhatWasWritten) {
  Harness h;
  h.fs.AddFile(std::string(kBase) + "\\blocked.txt", "");
  h.fs.FailWrites(std::string(kBase) + "\\blocked.txt");
  h.fs.AddFile(std::string(kBase) + "\\data", "a file where a folder must go");
  const std::string zip = ZipBuilder()
                              .Add("blocked.txt", Prose(300 * 1024, 5), true)
                              .Add("data/x.txt", "x")
                              .Add("ok.txt", "ok")
                              .Bytes();
  EXPECT_FALSE(h.Extract(zip));
  std::vector<std::string> messages;
  for (const std::string& e : h.events)
    if (e.rfind("message ", 0) == 0) messages.push_back(e);
  const std::vector<std::string> expected = {
      "message 12 " + std::string(texts::kZipEntryCannotWriteFile) + "blocked.txt",
      "message 10 " + std::string(texts::kZipEntryCannotMakeFolder) + "data\\x.txt",
  };
  EXPECT_EQ(messages, expected);
  EXPECT_FALSE(h.fs.Exists(std::string(kBase) + "\\blocked.txt"));
  EXPECT_EQ(h.fs.Content(std::string(kBase) + "\\ok.txt"), "ok");
}

}  // namespace
}  // namespace qf

namespace qf {
namespace {

TEST(TZipMasterCheck, RefusesTwoEntriesThatWindowsTakesForOneNameNamingTheLaterOne) {
  struct Case {
    const char* what;
    std::vector<std::pair<std::string, std::string>> entries;  // name, data ("" and a "/" end: a folder)
    std::string named;                                         // the entry told; empty: accepted
  };
  const Case cases[] = {
      {"two cases of one name", {{"evil-case.txt", "a"}, {"Evil-Case.txt", "b"}}, "Evil-Case.txt"},
      {"a trailing dot", {{"notas.txt", "a"}, {"notas.txt.", "b"}}, "notas.txt."},
      {"trailing blanks", {{"notas.txt", "a"}, {"notas.txt  ", "b"}}, "notas.txt  "},
      {"in a folder of another case", {{"Datos/uno.txt", "a"}, {"datos/UNO.txt", "b"}}, "datos/UNO.txt"},
      {"a letter beyond ASCII", {{"año.txt", "a"}, {"AÑO.txt", "b"}}, "AÑO.txt"},
      {"the same name twice", {{"uno.txt", "a"}, {"uno.txt", "b"}}, "uno.txt"},
      {"a file where a folder is needed", {{"datos", "a"}, {"Datos/uno.txt", "b"}}, "Datos/uno.txt"},
      {"a folder where a file was", {{"datos/uno.txt", "a"}, {"DATOS/uno.txt/", ""}}, "DATOS/uno.txt/"},
      {"one folder spelt twice", {{"datos/", ""}, {"Datos/uno.txt", "b"}}, ""},
      {"names Windows keeps apart", {{"uno.txt", "a"}, {"uno.txt.bak", "b"}, {"uno", "c"}}, ""},
  };
  for (const Case& c : cases) {
    Harness h;
    ZipBuilder builder;
    for (const auto& [name, data] : c.entries) builder.Add(name, data);
    h.fs.AddFile(kArchive, builder.Bytes());
    h.zip.SetZipFilename(kArchive);
    std::vector<std::string> told;
    h.zip.OnMessage = [&told](TZipMaster&, std::int32_t, const std::string& text) { told.push_back(text); };
    const std::vector<std::string> before = h.fs.Paths();
    const bool accepted = h.zip.CheckArchive();
    EXPECT_EQ(accepted, c.named.empty()) << c.what;
    // Told as the extraction tells an entry's refusal, the text's trailing blanks dropped.
    std::string text = std::string(texts::kErrorMsgPrefix) + texts::kZipEntrySameName + c.named;
    while (text.back() == ' ') text.pop_back();
    std::replace(text.begin(), text.end(), '/', '\\');  // as reports show names
    const std::vector<std::string> expected =
        c.named.empty() ? std::vector<std::string>{} : std::vector<std::string>{text};
    EXPECT_EQ(h.ui.messages, expected) << c.what;
    EXPECT_EQ(told, expected) << c.what;
    EXPECT_EQ(h.fs.Paths(), before) << c.what << ": nothing is written";
  }
}

}  // namespace
}  // namespace qf

// The archive component where an entry meets something worse than its own fault: a link on its way,
// data shared with another entry, a full disk, a folder that takes no writes, an exception thrown
// inside. Each case runs with one worker and with several: the events are the same, except which entry
// meets a full disk first when several write at once.

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <new>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "fakes/FakeFileSystem.h"
#include "fakes/FakeUi.h"
#include "fakes/ZipBuilder.h"
#include "setup/texts/Texts.h"
#include "toolkit/TZipMaster.h"

namespace qf {
namespace {

constexpr const char* kArchive = "C:\\dist\\quillfen.zip";
const std::string kBase = "C:\\Juegos\\Quillfen";
constexpr unsigned kWorkerCounts[] = {1, 2, 4};

std::uint32_t Get32(const std::string& s, std::size_t at) {
  std::uint32_t v = 0;
  for (int i = 3; i >= 0; --i) v = v << 8 | static_cast<unsigned char>(s[at + i]);
  return v;
}
std::uint16_t Get16(const std::string& s, std::size_t at) {
  return static_cast<std::uint16_t>(static_cast<unsigned char>(s[at]) | static_cast<unsigned char>(s[at + 1])
                                                                            << 8);
}
void Put32(std::string& s, std::size_t at, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) s[at + i] = static_cast<char>(v >> (8 * i));
}
// Where central header `index` of a builder-made archive (no comment) begins.
std::size_t Central(const std::string& zip, int index) {
  std::size_t at = Get32(zip, zip.size() - 22 + 16);
  for (int i = 0; i < index; ++i) at += 46 + Get16(zip, at + 28) + Get16(zip, at + 30) + Get16(zip, at + 32);
  return at;
}

std::string Noise(std::size_t size, unsigned seed) {
  std::mt19937 random(seed);
  std::string s(size, '\0');
  for (char& c : s) c = static_cast<char>(random());
  return s;
}

struct Extraction {
  FakeFileSystem fs;
  FakeUi ui;
  TZipMaster zip{fs, ui};
  std::vector<std::string> messages;  // OnMessage, in order
  std::int64_t total = -1, done = 0;
  bool ended = false;

  explicit Extraction(unsigned workers) {
    zip.Workers = workers;
    fs.AddFolder(kBase);
    fs.AddFolder("C:\\dist");
    zip.OnProgress = [this](TZipMaster&, ProgressType type, const std::string&, std::int64_t size) {
      if (type == ProgressType::ProgrTotalBytes) total = size;
      if (type == ProgressType::ProgrBytesDone) done += size;
      if (type == ProgressType::ProgrBatchEnd) ended = true;
    };
    zip.OnMessage = [this](TZipMaster&, std::int32_t code, const std::string& text) {
      messages.push_back(std::to_string(code) + " " + text);
    };
  }
  bool Extract(const std::string& bytes) {
    fs.AddFile(kArchive, bytes);
    zip.SetZipFilename(kArchive);
    zip.ExtrBaseDir = kBase;
    return zip.RunExtraction();
  }
};

// The fake with a hook that runs before each CreateForWrite, on the thread that makes the call.
class HookedFiles : public FakeFileSystem {
 public:
  using FakeFileSystem::CreateForWrite;
  std::function<bool(const std::string&)> onCreate;  // false: refused, as this file's own fault
  std::unique_ptr<OutputFile> CreateForWrite(const std::string& path, WriteFailure& failure) override {
    if (onCreate && !onCreate(path)) {
      failure = WriteFailure::kThisFile;
      return nullptr;
    }
    return FakeFileSystem::CreateForWrite(path, failure);
  }
};

std::string Message(int code, const char* text, const std::string& entry) {
  return std::to_string(code) + " " + text + entry;
}

TEST(ZipExtractionStops, NeverWritesThroughALinkOnTheWay) {
  const std::string zip = ZipBuilder()
                              .Add("enlace/dentro.txt", "no")
                              .Add("enlace/", "")
                              .Add("datos/enlace/hondo.txt", "no")
                              .Add("fichero.txt", "no")
                              .Add("bien/ok.txt", "sí")
                              .Bytes();
  for (unsigned workers : kWorkerCounts) {
    Extraction run(workers);
    // Left by an earlier installation: junctions to folders outside, a file link.
    run.fs.AddFolder(kBase + "\\enlace", kAttrDirectory | kAttrReparsePoint);
    run.fs.AddFolder(kBase + "\\datos\\enlace", kAttrDirectory | kAttrReparsePoint);
    run.fs.AddFile(kBase + "\\fichero.txt", "fuera", kAttrArchive | kAttrReparsePoint);
    EXPECT_FALSE(run.Extract(zip)) << workers;
    const std::vector<std::string> expected = {
        Message(14, texts::kZipEntryThroughLink, "enlace\\dentro.txt"),
        Message(14, texts::kZipEntryThroughLink, "enlace\\"),
        Message(14, texts::kZipEntryThroughLink, "datos\\enlace\\hondo.txt"),
        Message(11, texts::kZipEntryCannotCreateFile, "fichero.txt"),
    };
    EXPECT_EQ(run.messages, expected) << workers;
    EXPECT_EQ(run.fs.Paths(),
              (std::vector<std::string>{
                  "C:\\", "C:\\dist\\", "C:\\dist\\quillfen.zip", "C:\\Juegos\\", "C:\\Juegos\\Quillfen\\",
                  "C:\\Juegos\\Quillfen\\bien\\", "C:\\Juegos\\Quillfen\\bien\\ok.txt",
                  "C:\\Juegos\\Quillfen\\datos\\", "C:\\Juegos\\Quillfen\\datos\\enlace\\",
                  "C:\\Juegos\\Quillfen\\enlace\\", "C:\\Juegos\\Quillfen\\fichero.txt"}))
        << workers << ": nothing is written inside a link\n"
        << run.fs.Dump();
    EXPECT_EQ(run.fs.Content(kBase + "\\fichero.txt"), "fuera") << workers;
    EXPECT_EQ(run.done, run.total) << workers;
  }
}

// Twenty central entries over one local header and its stream, as a "zip bomb" is made: the first
// is written, the second stops the extraction with one message naming it.
TEST(ZipExtractionStops, AnEntryOverAnotherEntrysDataStopsTheExtraction) {
  const std::string payload = std::string(2 << 20, 'z');
  ZipBuilder builder;
  for (int i = 0; i < 20; ++i) builder.Add("bomba" + std::to_string(100 + i) + ".bin", payload, true);
  std::string shared = builder.Bytes();
  for (int i = 1; i < 20; ++i) Put32(shared, Central(shared, i) + 42, 0);
  // An entry whose header and data lie inside the data of the one before it.
  const std::string small = ZipBuilder().Add("b.bin", Noise(10, 2)).Bytes();
  const std::string nested = small.substr(0, 30 + 5 + 10);
  std::string inside = ZipBuilder()
                           .Add("a.bin", Noise(500, 1) + nested + Noise(500, 3))
                           .Add("b.bin", Noise(10, 2))
                           .Add("c.txt", "c")
                           .Bytes();
  Put32(inside, Central(inside, 1) + 42, 30 + 5 + 500);

  struct Case {
    const char* name;
    std::string zip;
    std::vector<std::string> messages;
    std::vector<std::string> files;  // below the base folder
    std::uint64_t written;
  };
  const Case cases[] = {
      {"twenty entries, one stream",
       shared,
       {Message(15, texts::kZipEntryOverlapping, "bomba101.bin")},
       {"bomba100.bin"},
       payload.size()},
      {"a header inside the data before",
       inside,
       {Message(15, texts::kZipEntryOverlapping, "b.bin")},
       {"a.bin"},
       1000 + nested.size()},
  };
  for (const Case& c : cases) {
    for (unsigned workers : kWorkerCounts) {
      Extraction run(workers);
      EXPECT_FALSE(run.Extract(c.zip)) << c.name << ", " << workers;
      EXPECT_EQ(run.messages, c.messages) << c.name << ", " << workers;
      std::vector<std::string> files;
      for (const std::string& path : run.fs.Paths()) {
        if (path.rfind(kBase + "\\", 0) == 0 && path.size() > kBase.size() + 1)
          files.push_back(path.substr(kBase.size() + 1));
      }
      EXPECT_EQ(files, c.files) << c.name << ", " << workers;
      EXPECT_EQ(run.fs.BytesWritten(), c.written) << c.name << ", " << workers;
      EXPECT_TRUE(run.ended && run.done == run.total) << c.name << ": the gauge still ends full";
    }
  }
}

// A full disk stops at the entry that met it, with one message and no partial file; a bad CRC before
// it is told and the extraction goes on past it.
TEST(ZipExtractionStops, AFullDiskStopsOnceWhileABadCrcGoesOn) {
  const std::string big = Noise(700 * 1024, 3);
  std::string zip = ZipBuilder()
                        .Add("a.txt", "uno")
                        .Add("malo.txt", "contenido dañado")
                        .Add("b.txt", "dos")
                        .Add("grande.bin", big)
                        .Add("c.txt", "tres")
                        .Add("d/e.txt", "cuatro")
                        .Bytes();
  Put32(zip, Central(zip, 1) + 16, Get32(zip, Central(zip, 1) + 16) ^ 1);  // malo.txt's CRC
  for (unsigned workers : kWorkerCounts) {
    Extraction run(workers);
    run.fs.FillDiskAfter(3 + 3 + 500 * 1024);  // full inside grande.bin
    EXPECT_FALSE(run.Extract(zip)) << workers;
    EXPECT_TRUE(run.ui.messages.empty()) << workers << ": the window's handler shows them";
    EXPECT_FALSE(run.fs.Exists(kBase + "\\malo.txt")) << workers;
    EXPECT_FALSE(run.fs.Exists(kBase + "\\grande.bin")) << workers << ": the partial file is removed";
    if (workers == 1) {
      const std::vector<std::string> expected = {
          Message(7, texts::kZipEntryCrcMismatch, "malo.txt"),
          Message(16, texts::kZipStopDiskFull, "grande.bin"),
      };
      EXPECT_EQ(run.messages, expected);
      EXPECT_EQ(run.fs.Content(kBase + "\\a.txt"), "uno");
      EXPECT_EQ(run.fs.Content(kBase + "\\b.txt"), "dos") << "the bad CRC did not stop it";
      EXPECT_FALSE(run.fs.Exists(kBase + "\\c.txt")) << "nothing after the stop";
      EXPECT_FALSE(run.fs.Exists(kBase + "\\d")) << "nothing after the stop";
    } else {
      // Which entry meets the full disk first depends on how the workers' writes interleave (a
      // slow worker's three bytes may come after grande.bin's 500 KiB); the disk stops it once.
      const std::string stop = "16 " + std::string(texts::kZipStopDiskFull);
      const auto stops = std::count_if(run.messages.begin(), run.messages.end(),
                                       [&](const std::string& m) { return m.rfind(stop, 0) == 0; });
      EXPECT_EQ(stops, 1) << workers << ": " << ::testing::PrintToString(run.messages);
      EXPECT_TRUE(!run.messages.empty() && run.messages.back().rfind(stop, 0) == 0)
          << workers << ": the stop's message comes last";
    }
    EXPECT_TRUE(run.ended && run.done == run.total) << workers;
    EXPECT_EQ(run.fs.OpenFiles(), 0) << workers;
  }
}

TEST(ZipExtractionStops, AFolderThatTakesNothingNewStopsOnce) {
  const std::string zip = ZipBuilder()
                              .Add("a.txt", "uno")
                              .Add("sub/b.txt", "dos")
                              .Add("c.txt", "tres")
                              .Add("d.txt", "cuatro")
                              .Bytes();
  struct Case {
    const char* name;
    FakeFileSystem::Op op;
    std::string path;
    WriteFailure failure;
    std::string message;
  };
  const Case cases[] = {
      {"a file refused by its folder", FakeFileSystem::Op::kCreateForWrite, kBase + "\\c.txt",
       WriteFailure::kNoWriting, Message(17, texts::kZipStopCannotWrite, "c.txt")},
      {"a folder refused, the drive full", FakeFileSystem::Op::kMakeFolder, kBase + "\\sub",
       WriteFailure::kDiskFull, Message(16, texts::kZipStopDiskFull, "sub\\b.txt")},
      {"a file refused on its own", FakeFileSystem::Op::kCreateForWrite, kBase + "\\c.txt",
       WriteFailure::kThisFile, Message(11, texts::kZipEntryCannotCreateFile, "c.txt")},
  };
  for (const Case& c : cases) {
    Extraction run(1);
    run.fs.Refuse(c.op, c.path, c.failure);
    EXPECT_FALSE(run.Extract(zip)) << c.name;
    EXPECT_EQ(run.messages, std::vector<std::string>{c.message}) << c.name;
    EXPECT_EQ(run.fs.Exists(kBase + "\\d.txt"), c.failure == WriteFailure::kThisFile)
        << c.name << ": only an entry's own fault lets the next one come";
  }
}

// The base folder gone in the middle (a drive pulled out): the entry that meets it stops the rest.
TEST(ZipExtractionStops, TheBaseFolderGoneStopsOnce) {
  HookedFiles fs;
  FakeUi ui;
  TZipMaster zip(fs, ui);
  zip.Workers = 1;
  fs.AddFolder(kBase);
  fs.AddFile(kArchive, ZipBuilder().Add("a.txt", "uno").Add("b.txt", "dos").Add("c.txt", "tres").Bytes());
  fs.onCreate = [&](const std::string& path) {
    if (path.find("b.txt") == std::string::npos) return true;
    fs.Refuse(FakeFileSystem::Op::kAttributes, kBase);  // the folder is not there any more
    return false;
  };
  std::vector<std::string> messages;
  zip.OnMessage = [&](TZipMaster&, std::int32_t code, const std::string& text) {
    messages.push_back(std::to_string(code) + " " + text);
  };
  zip.SetZipFilename(kArchive);
  zip.ExtrBaseDir = kBase;
  EXPECT_FALSE(zip.RunExtraction());
  EXPECT_EQ(messages, std::vector<std::string>{Message(17, texts::kZipStopCannotWrite, "b.txt")});
  EXPECT_FALSE(fs.Exists(kBase + "\\c.txt"));
}

// Whatever is thrown inside the extraction, by a handler or by the engine on a worker, stays inside:
// the gauge and label are put back (ProgrBatchEnd), the component tells it as its own failure, no file
// is left half-written or open, and the call gives false.
TEST(ZipExtractionStops, NothingThrownInsideLeavesIt) {
  const std::string big = Noise(600 * 1024, 4);
  const std::string zip =
      ZipBuilder().Add("a.txt", "uno").Add("b.bin", big, true).Add("c.txt", "tres").Bytes();
  struct Case {
    const char* name;
    std::function<void()> onProgress;                  // on the window's thread
    std::function<bool(const std::string&)> onCreate;  // on a worker
    std::string text;
  };
  int reports = 0;
  const Case cases[] = {
      {"a handler throws",
       [&] {
         if (++reports == 5) throw std::runtime_error("fallo del manejador");
       },
       nullptr, std::string(texts::kZipUnexpectedError) + ": fallo del manejador"},
      {"out of memory in a handler",
       [&] {
         if (++reports == 5) throw std::bad_alloc();
       },
       nullptr, texts::kZipOutOfMemory},
      {"out of memory on a worker", nullptr,
       [](const std::string& path) {
         if (path.find("c.txt") != std::string::npos) throw std::bad_alloc();
         return true;
       },
       texts::kZipOutOfMemory},
      {"something not an exception class", nullptr,
       [](const std::string& path) {
         if (path.find("b.bin") != std::string::npos) throw 42;
         return true;
       },
       std::string(texts::kZipUnexpectedError) + "."},
  };
  for (const Case& c : cases) {
    for (unsigned workers : kWorkerCounts) {
      HookedFiles fs;
      FakeUi ui;
      TZipMaster master(fs, ui);
      master.Workers = workers;
      fs.AddFolder(kBase);
      fs.AddFile(kArchive, zip);
      fs.onCreate = c.onCreate;
      reports = 0;
      std::vector<std::string> events;
      master.OnProgress = [&](TZipMaster&, ProgressType type, const std::string&, std::int64_t) {
        if (type == ProgressType::ProgrBatchEnd) events.push_back("end");
        if (c.onProgress) c.onProgress();
      };
      master.OnMessage = [&](TZipMaster&, std::int32_t code, const std::string& text) {
        events.push_back(std::to_string(code) + " " + text);
      };
      master.SetZipFilename(kArchive);
      master.ExtrBaseDir = kBase;
      bool result = true;
      EXPECT_NO_THROW(result = master.RunExtraction()) << c.name << ", " << workers;
      EXPECT_FALSE(result) << c.name << ", " << workers;
      EXPECT_EQ(ui.messages, std::vector<std::string>{c.text}) << c.name << ", " << workers;
      ASSERT_FALSE(events.empty()) << c.name;
      EXPECT_EQ(events.back(), "0 " + c.text) << c.name << ", " << workers;
      EXPECT_EQ(std::count(events.begin(), events.end(), "end"), 1) << c.name << ", " << workers;
      if (const auto content = fs.Content(kBase + "\\b.bin")) {
        EXPECT_EQ(*content, big) << c.name << ", " << workers << ": a half-written file is left";
      }
      EXPECT_EQ(fs.OpenFiles(), 0) << c.name << ", " << workers;
    }
  }
}

}  // namespace
}  // namespace qf

// The hand-over's temporary copy over the fake file system: a new folder and a new file of this
// run's own, held while it starts, or nothing started at all.
#include "setup/start/HandOverCopy.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "fakes/FakeFileSystem.h"

namespace qf {
namespace {

using Access = FileSystem::NewFolderAccess;
// The folder the copy's new folder is made in; Arrange creates it.
const std::string kTemp = "C:\\users\\ana\\AppData\\Local\\Temp";
const std::string kExe = "C:\\Program Files\\Tarnwick\\Quillfen\\quillfen-setup.exe";
// The installer's content; the copy at start must equal it byte for byte.
const std::string kProgram = "MZ the installer's bytes";

// Hands out "n1", "n2", ... and remembers what was started, with what the fake held then.
struct HandOverRun {
  // The run only refers to the file system; each test owns its own.
  FakeFileSystem& files;
  // Counts the names asked for; the next name is "n" followed by the new count.
  int names = 0;
  std::vector<std::string> started;
  std::vector<std::string> startedContent;
  // What the start callback reports; false makes the start itself fail after the copy is ready.
  bool startWorks = true;
  // Runs inside the start callback, while the copy is still held.
  std::function<void()> beforeStart;

  // StartTemporaryCopy is given the name generator and the start callback. The callback records
  // "file in folder" and the content the file had at that moment.
  HandOver Go(Access access = Access::kAdministratorsOnly) {
    return StartTemporaryCopy(
        files, kExe, kTemp, access, [this] { return "n" + std::to_string(++names); },
        [this](const std::string& file, const std::string& folder) {
          if (beforeStart) beforeStart();
          started.push_back(file + " in " + folder);
          startedContent.push_back(files.Content(file).value_or("<none>"));
          return startWorks;
        });
  }
};

void Arrange(FakeFileSystem& files) {
  files.AddFile(kExe, kProgram);
  files.AddFolder(kTemp);
}

// Where a copy made under folder name `name` lands.
std::string CopyIn(const std::string& name) { return kTemp + "\\" + name + "\\quillfen-setup.exe"; }

// Anything already under a name counts as taken, whether a folder with a program, an empty folder,
// a file or a junction, and the next name is tried; with n1 to n3 taken, the copy goes to n4.
TEST(HandOverCopy, APreparedNameIsNeverUsedAndTheCopyGoesIntoTheNextNewFolder) {
  struct Case {
    const char* name;
    std::function<void(FakeFileSystem&)> prepare;
    std::string copy;  // where the copy is started from
  };
  const Case cases[] = {
      {"a free name", [](FakeFileSystem&) {}, CopyIn("n1")},
      {"a folder there with a program of another's",
       [](FakeFileSystem& f) { f.AddFile(CopyIn("n1"), "MZ decoy"); }, CopyIn("n2")},
      {"an empty folder there", [](FakeFileSystem& f) { f.AddFolder(kTemp + "\\n1"); }, CopyIn("n2")},
      {"a file under the folder's name", [](FakeFileSystem& f) { f.AddFile(kTemp + "\\n1", "x"); },
       CopyIn("n2")},
      {"a junction under the folder's name",
       [](FakeFileSystem& f) {
         f.AddFolder("C:\\elsewhere");
         f.AddFolder(kTemp + "\\n1", kAttrDirectory | kAttrReparsePoint);
       },
       CopyIn("n2")},
      {"the first three names taken",
       [](FakeFileSystem& f) {
         for (const char* n : {"n1", "n2", "n3"}) f.AddFolder(kTemp + "\\" + n);
       },
       CopyIn("n4")},
  };
  for (const Case& c : cases) {
    FakeFileSystem files;
    Arrange(files);
    c.prepare(files);
    HandOverRun run{files};
    const HandOver handOver = run.Go();
    EXPECT_EQ(handOver.result, HandOverResult::kStarted) << c.name;
    EXPECT_EQ(handOver.copyFile, c.copy) << c.name;
    ASSERT_EQ(run.started.size(), 1u) << c.name;
    // The start folder is the copy's own folder: the path up to its last backslash.
    EXPECT_EQ(run.started[0], c.copy + " in " + c.copy.substr(0, c.copy.rfind('\\'))) << c.name;
    EXPECT_EQ(run.startedContent[0], kProgram) << c.name;
    // The new folder gets the access asked for, kAdministratorsOnly by default.
    EXPECT_EQ(files.AccessOf(c.copy.substr(0, c.copy.rfind('\\'))), Access::kAdministratorsOnly) << c.name;
    // Whatever was prepared is as it was.
    if (c.copy != CopyIn("n1")) EXPECT_NE(files.Content(CopyIn("n1")), kProgram) << c.name;
    // The copy was held from its check until it had started: held before the start, never written
    // again, and by then nothing else could change it.
    const auto calls = files.CallTexts();
    // The copy must have been held through HoldPlainFile.
    EXPECT_NE(std::find(calls.begin(), calls.end(), "HoldPlainFile " + c.copy), calls.end()) << c.name;
    // Neither CreateForWrite nor MakeFolder is called at all; the folder comes from the new-folder
    // operation that a later case refuses through kMakeNewFolder.
    EXPECT_EQ(files.PathsOf(FakeFileSystem::Op::kCreateForWrite), std::vector<std::string>{}) << c.name;
    EXPECT_EQ(files.PathsOf(FakeFileSystem::Op::kMakeFolder), std::vector<std::string>{}) << c.name;
    EXPECT_EQ(files.OpenFiles(), 0) << c.name << ": the hold ends once the copy has started";
  }
}

// The access level goes to the new folder unchanged, so an unelevated run gets kInherited.
TEST(HandOverCopy, AFolderOfTheRunsOwnForAnElevatedRunOnly) {
  for (const Access access : {Access::kAdministratorsOnly, Access::kInherited}) {
    FakeFileSystem files;
    Arrange(files);
    HandOverRun run{files};
    ASSERT_EQ(run.Go(access).result, HandOverResult::kStarted);
    EXPECT_EQ(files.AccessOf(kTemp + "\\n1"), access);
  }
}

TEST(HandOverCopy, WhenEveryNameIsTakenNothingStartsAndNothingIsTouched) {
  FakeFileSystem files;
  Arrange(files);
  // All kCopyFolderTries names already hold a copy. The generator is asked exactly that many
  // times, nothing starts, and the Dump comparison shows nothing was added or changed.
  for (int n = 1; n <= kCopyFolderTries; ++n) files.AddFile(CopyIn("n" + std::to_string(n)), "MZ decoy");
  const auto before = files.Dump();
  HandOverRun run{files};
  const HandOver handOver = run.Go();
  EXPECT_EQ(handOver.result, HandOverResult::kNoNewName);
  EXPECT_EQ(run.names, kCopyFolderTries) << "a few names, then no more";
  EXPECT_TRUE(run.started.empty());
  EXPECT_EQ(files.Dump(), before);
}

// A file that is not the one this run wrote is never started: swapped between the writing and
// the hold, made a second name of another file, or turned into a link.
TEST(HandOverCopy, AFileThatIsNotTheOneWrittenIsNeverStarted) {
  struct Case {
    const char* name;
    std::function<void(FakeFileSystem&, const std::string& copy)> swap;
  };
  const Case cases[] = {
      {"replaced by another file",
       [](FakeFileSystem& f, const std::string& copy) {
         f.RemoveFile(copy);
         f.AddFile(copy, "MZ decoy");
       }},
      {"given a second name outside",
       [](FakeFileSystem& f, const std::string& copy) { f.AddHardLink(copy, "C:\\attacker\\copy.exe"); }},
      {"replaced by a link",
       [](FakeFileSystem& f, const std::string& copy) {
         f.RemoveFile(copy);
         f.AddFile(copy, "MZ decoy", kAttrArchive | kAttrReparsePoint);
       }},
  };
  // This subclass runs the swap once, just before the first HoldPlainFile, which falls between
  // writing n1's copy and holding it.
  for (const Case& c : cases) {
    // The fake's hold is where the swap comes in: just before it, only for the first name.
    class SwappingFiles : public FakeFileSystem {
     public:
      std::function<void(const std::string&)> swap;
      std::unique_ptr<HeldFile> HoldPlainFile(const std::string& path) override {
        // std::exchange hands over the swap and leaves null behind, so the hold for n2 runs
        // plainly.
        if (swap) std::exchange(swap, nullptr)(path);
        return FakeFileSystem::HoldPlainFile(path);
      }
    } files;
    Arrange(files);
    files.swap = [&](const std::string& copy) { c.swap(files, copy); };
    HandOverRun run{files};
    const HandOver handOver = run.Go();
    // A swapped file counts as a taken name: the run goes on to n2 instead of failing.
    ASSERT_EQ(handOver.result, HandOverResult::kStarted) << c.name << ": another name is taken";
    EXPECT_EQ(handOver.copyFile, CopyIn("n2")) << c.name;
    EXPECT_EQ(run.started, std::vector<std::string>{CopyIn("n2") + " in " + kTemp + "\\n2"}) << c.name;
    EXPECT_EQ(run.startedContent, std::vector<std::string>{kProgram}) << c.name;
    // Whatever was put at n1 is left there, not deleted.
    EXPECT_TRUE(files.Exists(CopyIn("n1"))) << c.name << ": what was put there is left alone";
  }
}

// While the copy is held, beforeStart tries to delete it and to open it for writing. Both are
// refused, and the started content is still the program.
TEST(HandOverCopy, TheHeldCopyCannotBeChangedUntilItHasStarted) {
  FakeFileSystem files;
  Arrange(files);
  HandOverRun run{files};
  // Both start as true, so the test also fails if beforeStart never ran.
  bool removed = true;
  bool rewritten = true;
  run.beforeStart = [&] {
    removed = files.RemoveFile(CopyIn("n1"));
    rewritten = files.CreateForWrite(CopyIn("n1")) != nullptr;
  };
  ASSERT_EQ(run.Go().result, HandOverResult::kStarted);
  EXPECT_FALSE(removed);
  EXPECT_FALSE(rewritten);
  EXPECT_EQ(run.startedContent, std::vector<std::string>{kProgram});
}

// Any failure that is not a taken name ends the tries after the first name and leaves no n1
// folder. Exactly one start happens only in the row where the start itself fails.
TEST(HandOverCopy, ACopyThatFailsLeavesNothingAndStartsNothingElse) {
  struct Case {
    const char* name;
    std::function<void(FakeFileSystem&, HandOverRun&)> arrange;
    std::size_t starts;
  };
  const Case cases[] = {
      {"the program cannot be read",
       [](FakeFileSystem& f, HandOverRun&) { f.Refuse(FakeFileSystem::Op::kOpenForRead, kExe); }, 0},
      {"the copy cannot be written", [](FakeFileSystem& f, HandOverRun&) { f.FailWrites(CopyIn("n1")); }, 0},
      {"the disk is full", [](FakeFileSystem& f, HandOverRun&) { f.FillDiskAfter(3); }, 0},
      {"the copy does not start", [](FakeFileSystem&, HandOverRun& r) { r.startWorks = false; }, 1},
      {"the temporary folder takes no new folder",
       [](FakeFileSystem& f, HandOverRun&) {
         // The two refusals differ only in the WriteFailure kind; both must end as kFailed after a
         // single name.
         f.Refuse(FakeFileSystem::Op::kMakeNewFolder, kTemp + "\\n1", WriteFailure::kNoWriting);
       },
       0},
      {"the temporary folder is full",
       [](FakeFileSystem& f, HandOverRun&) {
         f.Refuse(FakeFileSystem::Op::kMakeNewFolder, kTemp + "\\n1", WriteFailure::kDiskFull);
       },
       0},
  };
  for (const Case& c : cases) {
    FakeFileSystem files;
    Arrange(files);
    HandOverRun run{files};
    c.arrange(files, run);
    const HandOver handOver = run.Go();
    EXPECT_EQ(handOver.result, HandOverResult::kFailed) << c.name;
    EXPECT_EQ(run.started.size(), c.starts) << c.name;
    EXPECT_FALSE(files.Exists(kTemp + "\\n1")) << c.name << "\n" << files.Dump();
    EXPECT_EQ(run.names, 1) << c.name << ": a failure that is no taken name ends the tries";
  }
}

// With an empty temporary path or a missing temporary folder, the call fails before any name is
// drawn, and no folder appears at C:\n1.
TEST(HandOverCopy, NoTemporaryFolderNoCopyAndNoNameCountedAsTaken) {
  for (const std::string& temp : {std::string(), std::string("C:\\users\\ana\\no-such-folder")}) {
    FakeFileSystem files;
    Arrange(files);
    int names = 0;
    const HandOver handOver = StartTemporaryCopy(
        files, kExe, temp, Access::kInherited, [&names] { return "n" + std::to_string(++names); },
        [](const std::string&, const std::string&) { return true; });
    EXPECT_EQ(handOver.result, HandOverResult::kFailed) << temp;
    EXPECT_EQ(names, 0) << temp;
    EXPECT_FALSE(files.Exists("C:\\n1")) << temp;
  }
}

}  // namespace
}  // namespace qf

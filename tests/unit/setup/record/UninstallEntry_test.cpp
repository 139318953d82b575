// Settings › Apps: the installer's copy in the game's folder and the Uninstall entry naming it,
// written only by a finished install and removed by the uninstall.
#include "setup/record/UninstallEntry.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "fakes/ReadyToInstall.h"
#include "fakes/RegistryKeys.h"
#include "setup/texts/Version.h"

namespace qf {
namespace {

using Names = std::vector<std::string>;
// Both paths come from ReadyToInstall, so these expectations follow its set-up.
const std::string kGameFolder = ReadyToInstall::kGameFolder;
const std::string kSetupExe = ReadyToInstall::kSetupExe;

// After a clean install, the installer's bytes sit in the game folder and the Uninstall key holds
// exactly these eleven values with these types.
TEST(UninstallEntry, AFinishedInstallCopiesTheInstallerAndListsTheGameInSettings) {
  ReadyToInstall s;
  s.Install();
  // Any error report makes the checks below meaningless, so the test stops here and prints the
  // reports.
  ASSERT_TRUE(s.ui.errorReports.empty()) << ::testing::PrintToString(s.ui.errorReports);
  EXPECT_EQ(s.files.Content(kGameFolder + "\\quillfen-setup.exe"), ReadyToInstall::SetupBytes());

  // Only the field matching `type` is compared; the other one stays unused.
  struct Expected {
    const char* name;
    std::uint32_t type;
    std::string text;      // for REG_SZ
    std::uint32_t number;  // for REG_DWORD
  };
  // UninstallString puts the copy's path in quotes, so a folder name with spaces stays one
  // command.
  const Expected expected[] = {
      {"DisplayName", kRegSz, "Quillfen", 0},
      {"Publisher", kRegSz, "Tarnwick", 0},
      {"DisplayVersion", kRegSz, QF_VERSION_TEXT, 0},
      {"DisplayIcon", kRegSz, kGameFolder + "\\quillfen.exe", 0},
      {"InstallLocation", kRegSz, kGameFolder, 0},
      {"InstallDate", kRegSz, "20261216", 0},
      {"EstimatedSize", kRegDword, "", 7},
      {"URLInfoAbout", kRegSz, "http://www.tarnwick.example/", 0},
      {"NoModify", kRegDword, "", 1},
      {"NoRepair", kRegDword, "", 1},
      {"UninstallString", kRegSz, "\"" + kGameFolder + "\\quillfen-setup.exe\"", 0},
  };
  Names names;
  for (const Expected& e : expected) {
    names.push_back(e.name);
    // FindValue also gives the stored type, so a DWORD written as text fails here even when its
    // digits match.
    const auto value = s.registry.FindValue(kUninstallKey, e.name);
    ASSERT_TRUE(value.has_value()) << e.name << "\n" << s.registry.Dump();
    EXPECT_EQ(value->type, e.type) << e.name;
    if (e.type == kRegSz) {
      EXPECT_EQ(s.registry.Text(kUninstallKey, e.name), e.text) << e.name;
    } else {
      EXPECT_EQ(s.registry.Dword(kUninstallKey, e.name), e.number) << e.name;
    }
  }
  // Sorting both lists compares them as sets, so this check ignores the writing order; the order
  // is checked just below.
  Names stored = s.registry.ValueNames(kUninstallKey);
  std::sort(stored.begin(), stored.end());
  std::sort(names.begin(), names.end());
  EXPECT_EQ(stored, names);  // nothing else
  // Last: an entry without it is not listed, so a write refused half-way lists nothing.
  const Names sets = s.registry.LogOf({"set"});
  // rfind with position 0 only matches at the start, so a result of 0 means the last "set" in the
  // log begins with "set UninstallString=".
  EXPECT_EQ(sets.back().rfind("set UninstallString=", 0), 0u) << sets.back();
  EXPECT_EQ(s.registry.OpenHandleCount(), 0) << ::testing::PrintToString(s.registry.OpenHandlePaths());
}

TEST(UninstallEntry, IsWrittenAfterTheGameKeyIsComplete) {
  ReadyToInstall s;
  s.Install();
  // Only create, set and close steps are kept, in the order they happened.
  const Names log = s.registry.LogOf({"create", "set", "close"});
  // A search from the end finds the game key's last close; a search from the start finds the first
  // creation of the entry.
  const auto lastGameKeyClose = std::find(log.rbegin(), log.rend(), std::string("close ") + kGameKey);
  const auto entry = std::find(log.begin(), log.end(), std::string("create ") + kUninstallKey);
  ASSERT_NE(lastGameKeyClose, log.rend());
  ASSERT_NE(entry, log.end()) << ::testing::PrintToString(log);
  // base() - 1 turns the reverse iterator into a forward one on the same element. The comparison
  // then says the game key's last close comes before the entry is created.
  EXPECT_LT(lastGameKeyClose.base() - 1, entry)
      << "after the game key's last step: " << ::testing::PrintToString(log);
  // Closing the entry is the last registry step of the whole install.
  EXPECT_EQ(log.back(), std::string("close ") + kUninstallKey);
}

// Four ways the install can stop short. In none of them may the entry key or the installer's copy
// exist.
TEST(UninstallEntry, AnInstallThatDoesNotFinishWritesNoneOfIt) {
  struct Case {
    const char* name;
    std::function<void(ReadyToInstall&)> arrange;
  };
  const Case cases[] = {
      {"missing archive", [](ReadyToInstall& s) { s.files.RemoveFile("C:\\dist\\quillfen.zip"); }},
      {"not a ZIP file", [](ReadyToInstall& s) { s.files.AddFile("C:\\dist\\quillfen.zip", "nada"); }},
      {"the game key's Date refused", [](ReadyToInstall& s) { s.registry.RefuseWriteOf("Date", kGameKey); }},
      {"the maker key refused",
       [](ReadyToInstall& s) { s.registry.RefuseWriteOf("Path", "HKLM\\SOFTWARE\\WOW6432Node\\Tarnwick"); }},
  };
  for (const Case& c : cases) {
    ReadyToInstall s;
    c.arrange(s);
    s.Install();
    EXPECT_FALSE(s.registry.KeyExists(kUninstallKey)) << c.name << "\n" << s.registry.Dump();
    EXPECT_FALSE(s.files.Exists(kGameFolder + "\\quillfen-setup.exe")) << c.name << "\n" << s.files.Dump();
  }
}

// A failed copy of the installer is not fatal. The game stays installed, but no entry is written,
// no partial file is left, the reason only goes to the log, and no message is shown.
TEST(UninstallEntry, WithoutTheCopyThereIsNoEntryAndTheLogSaysWhy) {
  struct Case {
    const char* name;
    std::function<void(ReadyToInstall&)> arrange;
  };
  const Case cases[] = {
      {"the installer cannot be read",
       [](ReadyToInstall& s) { s.files.Refuse(FakeFileSystem::Op::kOpenForRead, kSetupExe); }},
      {"the copy cannot be made",
       [](ReadyToInstall& s) {
         s.files.Refuse(FakeFileSystem::Op::kCreateForWrite, kGameFolder + "\\quillfen-setup.exe");
       }},
      {"the disk fills up during the copy",
       [](ReadyToInstall& s) { s.files.FailWrites(kGameFolder + "\\quillfen-setup.exe"); }},
  };
  for (const Case& c : cases) {
    ReadyToInstall s;
    c.arrange(s);
    s.Install();
    EXPECT_EQ(s.registry.Dword(kGameKey, "Installed"), 1u) << c.name;  // the game is installed all the same
    EXPECT_FALSE(s.registry.KeyExists(kUninstallKey)) << c.name;
    EXPECT_FALSE(s.files.Exists(kGameFolder + "\\quillfen-setup.exe")) << c.name << ": no partial copy";
    EXPECT_TRUE(s.log.Mentions("no se pudo copiar el instalador")) << c.name;
    EXPECT_TRUE(s.ui.messages.empty()) << c.name;
  }
}

// A refused InstallDate gives one error report naming that value. Because UninstallString is
// written last, it is never set, so the half-written key is not listed, and no handle stays open.
TEST(UninstallEntry, ARefusedWriteIsReportedAndTheEntryIsNotListed) {
  ReadyToInstall s;
  s.registry.RefuseWriteOf("InstallDate", kUninstallKey);
  s.Install();
  EXPECT_EQ(s.ui.errorReports, (Names{"Failed to set data for 'InstallDate'"}));
  EXPECT_FALSE(s.registry.FindValue(kUninstallKey, "UninstallString").has_value());
  EXPECT_EQ(s.registry.OpenHandleCount(), 0);
}

// Clicking the uninstall image removes the entry, the game key and the whole game folder, copy
// included. The shared Uninstall key above the entry stays.
TEST(UninstallEntry, TheUninstallRemovesItWithTheGameAndTheCopy) {
  ReadyToInstall s;
  s.Install();
  ASSERT_TRUE(s.registry.KeyExists(kUninstallKey));
  s.form.Click(s.form.imgDesinstalar1);
  EXPECT_EQ(s.ui.messages, (Names{"El juego ha sido desinstalado"}));
  EXPECT_FALSE(s.registry.KeyExists(kUninstallKey)) << s.registry.Dump();
  EXPECT_FALSE(s.registry.KeyExists(kGameKey));
  EXPECT_TRUE(
      s.registry.KeyExists("HKLM\\SOFTWARE\\WOW6432Node\\Microsoft\\Windows\\CurrentVersion\\Uninstall"));
  EXPECT_FALSE(s.files.Exists(kGameFolder)) << s.files.Dump();
}

// The entry is deleted before the uninstall runs. The uninstall then shows only its usual single
// message, with no word about the missing entry.
TEST(UninstallEntry, AnUninstallWithNoEntryAsAfterAnOlderInstallSaysNothingMore) {
  ReadyToInstall s;
  s.Install();
  TRegistry accessor(s.registry);
  ASSERT_TRUE(DeleteUninstallEntry(accessor));  // as an install by an earlier version left it
  s.form.Click(s.form.imgDesinstalar1);
  EXPECT_EQ(s.ui.messages, (Names{"El juego ha sido desinstalado"}));
  EXPECT_FALSE(s.registry.KeyExists(kGameKey));
}

// The two paths differ only in case, so they name the same file: the call returns true and the
// content is left as it was.
TEST(CopyWholeFile, OntoItselfIsNoCopy) {
  FakeFileSystem files;
  files.AddFile("C:\\a\\setup.exe", "MZ");
  EXPECT_TRUE(CopyWholeFile(files, "C:\\a\\setup.exe", "c:\\A\\SETUP.EXE"));
  EXPECT_EQ(files.Content("C:\\a\\setup.exe"), "MZ");
}

}  // namespace
}  // namespace qf

// What the elevated run takes from the user's side, each value set where another program of the
// user might set it: the install and the uninstall make, write and delete nothing outside the user's
// own folders and the game's, and each case ends with its message or its log line.
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "fakes/FakePlatform.h"
#include "fakes/RegistryKeys.h"
#include "fakes/ZipBuilder.h"
#include "setup/texts/Texts.h"

namespace qf {
namespace {

using Names = std::vector<std::string>;
const std::string kPrograms = "C:\\users\\ana\\Start Menu\\Programs";
const std::string kDesktop = "C:\\users\\ana\\Desktop";
const std::string kGameFolder = "C:\\Program Files\\Tarnwick\\Quillfen";
const std::string kPlanted = "C:\\Windows\\System32\\Quillfen.lnk";

// Where the user's side may point: each folder holds a planted file, which must stay as it is.
struct Place {
  const char* what;
  std::string folder;
};
const Place kPlaces[] = {
    {"a system folder", "C:\\Windows\\System32"},
    {"another user's folder", "C:\\users\\bob\\Desktop"},
    {"the all-users Startup folder", "C:\\ProgramData\\Microsoft\\Windows\\Start Menu\\Programs\\Startup"},
    {"a program-files folder", "C:\\Program Files\\Common Files"},
    {"a relative path", "Desktop"},
    {"a device path", "\\\\?\\C:\\Windows\\System32"},
};

struct Machine : FakePlatform {
  explicit Machine(bool accessListAnswers) {
    registry.PutText(kCurrentVersion, "ProgramFilesPath", "%ProgramFiles%", kRegExpandSz);
    registry.PutText(kShellFolders, "Programs", kPrograms);
    registry.PutText(kShellFolders, "Desktop", kDesktop);
    files.AddFolder("C:\\Program Files");
    files.AddFolder(kPrograms);
    files.AddFolder(kDesktop);
    files.AddFile(kPlanted, "planted");
    files.AddFile("C:\\users\\bob\\Desktop\\Quillfen.lnk", "bob's");
    files.AddFile("C:\\ProgramData\\Microsoft\\Windows\\Start Menu\\Programs\\Startup\\desktop.ini", "s");
    files.AddFile("C:\\Program Files\\Common Files\\shared.dll", "c");
    files.AddFile("C:\\dist\\Desktop\\Quillfen.lnk", "relative");
    files.AddFile("C:\\dist\\quillfen-setup.exe", "MZ setup");
    files.AddFile("C:\\dist\\quillfen.zip", ZipBuilder().Add("quillfen.exe", "MZ game").Bytes());
    files.SetCurrentFolder("C:\\dist");
    if (!accessListAnswers) files.SetUserMayChange("C:\\", std::nullopt);  // as under Wine
    links.files = &files;
  }
  TForm1 form{host, platform};
};

// Every path with its content, for a before-and-after look.
Names Snapshot(FakeFileSystem& files) {
  Names all;
  for (const std::string& path : files.Paths())
    all.push_back(path + "=" + files.Content(path).value_or("<dir>"));
  return all;
}

// The paths in `after` not in `before` and the other way round, outside the user's own folders and
// the game's folder.
Names ChangedOutside(const Names& before, const Names& after) {
  const auto outside = [](const std::string& entry) {
    for (const std::string& own :
         {std::string("C:\\users\\ana\\"), std::string("C:\\Program Files\\Tarnwick\\")})
      if (entry.rfind(own, 0) == 0) return false;
    return entry.rfind("C:\\Program Files\\=", 0) != 0;
  };
  Names changed;
  for (const std::string& entry : after)
    if (outside(entry) && std::find(before.begin(), before.end(), entry) == before.end())
      changed.push_back("+" + entry);
  for (const std::string& entry : before)
    if (outside(entry) && std::find(after.begin(), after.end(), entry) == after.end())
      changed.push_back("-" + entry);
  return changed;
}

bool Has(const Names& messages, const std::string& message) {
  return std::find(messages.begin(), messages.end(), message) != messages.end();
}

TEST(UserSideValues, TheInstallMakesNoShortcutWhereTheUserCouldNotAndSaysSo) {
  for (const bool accessListAnswers : {true, false}) {
    for (const Place& place : kPlaces) {
      for (const char* value : {"Desktop", "Programs"}) {
        Machine m(accessListAnswers);
        m.registry.PutText(kShellFolders, value, place.folder);
        SCOPED_TRACE(std::string(value) + " = " + place.what + (accessListAnswers ? "" : " (profile rule)"));
        const Names before = Snapshot(m.files);
        m.form.Created();
        m.form.Click(m.form.imgInstalar1);

        EXPECT_EQ(ChangedOutside(before, Snapshot(m.files)), Names{}) << m.files.Dump();
        EXPECT_EQ(m.files.Content(kPlanted), "planted");
        EXPECT_EQ(m.files.Content(kGameFolder + "\\quillfen.exe"), "MZ game");  // the rest of the install ran
        const bool desktop = std::string(value) == "Desktop";
        EXPECT_TRUE(Has(m.ui.messages, desktop ? texts::kShortcutDesktopFailed : texts::kShortcutGameFailed))
            << ::testing::PrintToString(m.ui.messages);
        EXPECT_EQ(Has(m.ui.messages, texts::kShortcutDesktopFailed), desktop);
        EXPECT_TRUE(m.log.Mentions(std::string("Carpeta del usuario no usada: ") +
                                   (desktop ? "escritorio" : "programas")))
            << ::testing::PrintToString(m.log.events);
      }
    }
  }
}

TEST(UserSideValues, TheUninstallDeletesNoShortcutWhereTheUserCouldNotAndLogsIt) {
  for (const bool accessListAnswers : {true, false}) {
    for (const Place& place : kPlaces) {
      Machine m(accessListAnswers);
      m.form.Created();
      m.form.Click(m.form.imgInstalar1);
      ASSERT_TRUE(m.files.Exists(kDesktop + "\\Quillfen.lnk"));
      m.registry.PutText(kShellFolders, "Desktop", place.folder);
      SCOPED_TRACE(std::string(place.what) + (accessListAnswers ? "" : " (profile rule)"));
      const Names before = Snapshot(m.files);
      m.ui.messages.clear();
      m.form.Click(m.form.imgDesinstalar1);

      EXPECT_EQ(ChangedOutside(before, Snapshot(m.files)), Names{}) << m.files.Dump();
      EXPECT_FALSE(m.files.Exists(kGameFolder));
      EXPECT_TRUE(m.files.Exists(kDesktop + "\\Quillfen.lnk"));  // the value no longer names it
      EXPECT_EQ(m.ui.messages, Names{texts::kUninstalled});
      EXPECT_TRUE(m.log.Mentions("Carpeta del usuario no usada: escritorio"))
          << ::testing::PrintToString(m.log.events);
    }
  }
}

TEST(UserSideValues, AProgramFilesValueThatIsNoFullPathIsSetAsideForTheSystemsOwn) {
  struct Case {
    const char* value;
    const char* variable;  // set in the user's environment only
  };
  const Case cases[] = {{"%QFROOT%\\Progs", "QFROOT"}, {"Progs", ""}, {"\\Progs", ""}, {"D:Progs", ""},
                        {"\\\\?\\C:\\Progs", ""},      {"", ""}};
  for (const Case& c : cases) {
    Machine m(true);
    SCOPED_TRACE(c.value);
    m.registry.PutText(kCurrentVersion, "ProgramFilesPath", c.value, kRegExpandSz);
    if (*c.variable != '\0') m.environment.Set(c.variable, "C:\\users\\ana");
    m.files.AddFolder("C:\\Progs");
    const Names before = Snapshot(m.files);
    m.form.Created();
    m.form.Click(m.form.imgInstalar1);

    EXPECT_EQ(m.files.Content(kGameFolder + "\\quillfen.exe"), "MZ game") << m.files.Dump();
    EXPECT_EQ(ChangedOutside(before, Snapshot(m.files)), Names{}) << m.files.Dump();
    EXPECT_TRUE(m.log.Mentions("no es una ruta completa")) << ::testing::PrintToString(m.log.events);
    EXPECT_TRUE(m.log.Mentions("se usa la del sistema \"C:\\Program Files\""));
  }
}

}  // namespace
}  // namespace qf

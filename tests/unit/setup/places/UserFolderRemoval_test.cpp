// What the uninstall deletes in the user's own folders, where any program of the user may have
// renamed a level and put a link, a junction or a folder of its own at its name: only the
// install's own names, only below levels that are plain folders, and nothing a link leads to.
#include "setup/places/UserFolderRemoval.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "fakes/FakePlatform.h"
#include "fakes/RegistryKeys.h"

namespace qf {
namespace {

using Names = std::vector<std::string>;
const std::string kPrograms = "C:\\users\\ana\\Start Menu\\Programs";
const std::string kMenuFolder = kPrograms + "\\Tarnwick\\Quillfen";
const std::string kDesktop = "C:\\users\\ana\\Desktop";
// Another program's folders, outside the user's: what a link put in the user's folders leads to.
const std::string kOther = "C:\\ProgramData\\Otro";

const Names kMenuLinks = {"Jugar.lnk", "Ayuda.lnk", "visitar www.tarnwick.example.url",
                          "visitar www.quillfen.example.url"};

// The user's folders as an install leaves them, with files of the user's own beside the install's.
void Installed(FakeFileSystem& files) {
  for (const auto& link : kMenuLinks) files.AddFile(kMenuFolder + "\\" + link, "link");
  files.AddFile(kDesktop + "\\Quillfen.lnk", "link");
  files.AddFile(kDesktop + "\\notas.txt", "mine");
  files.AddFile(kOther + "\\Quillfen\\Jugar.lnk", "not ours");
  files.AddFile(kOther + "\\Quillfen.lnk", "not ours");
}

// The levels of a path from the drive down ("C:\users", "C:\users\ana", ...).
Names Levels(const std::string& path) {
  Names levels;
  for (std::size_t at = path.find('\\', 3);; at = path.find('\\', at + 1)) {
    levels.push_back(path.substr(0, at));
    if (at == std::string::npos) break;
  }
  return levels;
}

Names Without(Names paths, const Names& gone) {
  paths.erase(std::remove_if(paths.begin(), paths.end(),
                             [&gone](const std::string& p) {
                               return std::find(gone.begin(), gone.end(), p) != gone.end();
                             }),
              paths.end());
  return paths;
}

// What another program does to a level before the uninstall comes.
struct Change {
  const char* name;
  std::function<void(FakeFileSystem&, const std::string& level)> apply;
};

const Change kChanges[] = {
    // A junction or folder link at the level's name: in the fake its content stands for the target's.
    {"a junction",
     [](FakeFileSystem& f, const std::string& level) {
       f.SetAttributes(level, kAttrDirectory | kAttrReparsePoint);
     }},
    // Renamed aside, a junction to another program's folder put at its name.
    {"renamed aside and replaced by a junction",
     [](FakeFileSystem& f, const std::string& level) {
       ASSERT_TRUE(f.Rename(level, level + "-aparte"));
       f.AddFolder(level, kAttrDirectory | kAttrReparsePoint);
       f.AddFile(level + "\\Tarnwick\\Quillfen\\Jugar.lnk", "not ours");
       f.AddFile(level + "\\Quillfen\\Jugar.lnk", "not ours");
       f.AddFile(level + "\\Jugar.lnk", "not ours");
       f.AddFile(level + "\\Quillfen.lnk", "not ours");
     }},
};

TEST(RemoveGameMenu, TakesTheInstallsNamesAndTheEmptyFoldersOnly) {
  FakeFileSystem files;
  Installed(files);
  files.AddFile(kPrograms + "\\Tarnwick\\Otro juego.lnk", "the user's");
  const UserFolderRemoval removal = RemoveGameMenu(files, kMenuFolder);
  EXPECT_TRUE(removal.recognised);
  EXPECT_EQ(removal.stoppedAt, "");
  EXPECT_FALSE(files.Exists(kMenuFolder)) << files.Dump();
  EXPECT_TRUE(files.IsFile(kPrograms + "\\Tarnwick\\Otro juego.lnk"))
      << "the maker's folder keeps the user's file";
  EXPECT_TRUE(files.IsFile(kOther + "\\Quillfen\\Jugar.lnk"));
  EXPECT_EQ(files.HeldFolders(), 0);

  // A file the user added to the game's menu folder stays, and the folder with it.
  FakeFileSystem again;
  Installed(again);
  again.AddFile(kMenuFolder + "\\mío.txt", "mine");
  RemoveGameMenu(again, kMenuFolder);
  EXPECT_EQ(
      again.Paths(),
      (Names{"C:\\", "C:\\ProgramData\\", "C:\\ProgramData\\Otro\\", "C:\\ProgramData\\Otro\\Quillfen\\",
             "C:\\ProgramData\\Otro\\Quillfen\\Jugar.lnk", "C:\\ProgramData\\Otro\\Quillfen.lnk",
             "C:\\users\\", "C:\\users\\ana\\", "C:\\users\\ana\\Desktop\\",
             "C:\\users\\ana\\Desktop\\notas.txt", "C:\\users\\ana\\Desktop\\Quillfen.lnk",
             "C:\\users\\ana\\Start Menu\\", "C:\\users\\ana\\Start Menu\\Programs\\",
             "C:\\users\\ana\\Start Menu\\Programs\\Tarnwick\\",
             "C:\\users\\ana\\Start Menu\\Programs\\Tarnwick\\Quillfen\\",
             "C:\\users\\ana\\Start Menu\\Programs\\Tarnwick\\Quillfen\\mío.txt"}));
}

TEST(RemoveGameMenu, AChangedLevelOfThePathStopsItThereAndNothingBelowOrBeyondGoes) {
  for (const Change& change : kChanges) {
    for (const std::string& level : Levels(kMenuFolder)) {
      FakeFileSystem files;
      Installed(files);
      change.apply(files, level);
      const Names before = files.Paths();
      const UserFolderRemoval removal = RemoveGameMenu(files, kMenuFolder);
      const std::string what = std::string(change.name) + " at " + level;
      EXPECT_TRUE(removal.recognised) << what;
      // It stops at the level changed, or at the first one held above the menu folder (a level above
      // that is no plain folder keeps the user's folder from being held at all); or, where the link
      // leads to no menu folder, finds nothing to remove.
      EXPECT_TRUE(removal.stoppedAt.empty() ? !files.Exists(kMenuFolder)
                                            : removal.stoppedAt == std::max(level, kPrograms))
          << what << ": stopped at " << removal.stoppedAt;
      EXPECT_EQ(files.Paths(), before) << what << ": something was deleted\n" << files.Dump();
      EXPECT_EQ(files.HeldFolders(), 0) << what;
    }
  }
}

TEST(RemoveGameMenu, AFileOfTheUsersAtALevelsNameStopsIt) {
  for (const std::string& level : Levels(kMenuFolder)) {
    FakeFileSystem files;
    Installed(files);
    ASSERT_TRUE(files.Rename(level, level + "-aparte"));
    files.AddFile(level, "a file in the folder's place");
    const Names before = files.Paths();
    const std::string stoppedAt = RemoveGameMenu(files, kMenuFolder).stoppedAt;
    EXPECT_TRUE(stoppedAt == level || (stoppedAt.empty() && !files.Exists(kMenuFolder))) << level;
    EXPECT_EQ(files.Paths(), before) << level;
  }
}

TEST(RemoveGameMenu, ARecordThatNamesNoGameMenuDeletesNothing) {
  for (const std::string& recorded :
       {std::string("C:\\ProgramData\\Otro"), kPrograms, std::string("Tarnwick\\Quillfen"),
        std::string("C:\\users\\ana\\Start Menu\\Programs\\Tarnwick\\Quillfen\\..")}) {
    FakeFileSystem files;
    Installed(files);
    const Names before = files.Paths();
    EXPECT_FALSE(RemoveGameMenu(files, recorded).recognised) << recorded;
    EXPECT_EQ(files.Paths(), before) << recorded;
  }
  FakeFileSystem files;
  EXPECT_TRUE(RemoveGameMenu(files, "").recognised == false);
}

TEST(RemoveGameMenu, LevelsThatAreGoneCountAsGone) {
  FakeFileSystem files;
  const UserFolderRemoval removal = RemoveGameMenu(files, kMenuFolder);
  EXPECT_TRUE(removal.recognised);
  EXPECT_EQ(removal.stoppedAt, "");
}

TEST(RemoveDesktopShortcut, TakesTheShortcutOnlyAndStopsAtAChangedLevel) {
  {
    FakeFileSystem files;
    Installed(files);
    EXPECT_EQ(RemoveDesktopShortcut(files, kDesktop).stoppedAt, "");
    EXPECT_FALSE(files.Exists(kDesktop + "\\Quillfen.lnk"));
    EXPECT_TRUE(files.IsFile(kDesktop + "\\notas.txt"));
    EXPECT_TRUE(files.IsFile(kOther + "\\Quillfen.lnk"));
  }
  for (const Change& change : kChanges) {
    for (const std::string& level : Levels(kDesktop)) {
      FakeFileSystem files;
      Installed(files);
      change.apply(files, level);
      const Names before = files.Paths();
      const std::string what = std::string(change.name) + " at " + level;
      const std::string stoppedAt = RemoveDesktopShortcut(files, kDesktop).stoppedAt;
      EXPECT_TRUE(stoppedAt == kDesktop || (stoppedAt.empty() && !files.Exists(kDesktop + "\\Quillfen.lnk")))
          << what << ": stopped at " << stoppedAt;
      EXPECT_EQ(files.Paths(), before) << what << "\n" << files.Dump();
    }
  }
}

// The same, through the uninstall as the user runs it: it ends as ever, says so, and the log names
// the level it did not enter.
TEST(UninstallWithChangedUserFolders, EndsAsEverAndDeletesNothingBeyondTheLink) {
  const std::string game = "C:\\Program Files\\Tarnwick\\Quillfen";
  for (const std::string& level : {kPrograms + "\\Tarnwick", kDesktop}) {
    FakePlatform s;
    s.registry.PutDword(kGameKey, "Installed", 1);
    s.registry.PutText(kGameKey, "Path", game);
    s.registry.PutText(kGameKey, "ProgramPath", kMenuFolder);
    s.registry.PutText(kShellFolders, "Desktop", kDesktop);
    s.files.AddFile(game + "\\quillfen.exe", "MZ");
    Installed(s.files);
    ASSERT_TRUE(s.files.Rename(level, level + "-aparte"));
    s.files.AddFolder(level, kAttrDirectory | kAttrReparsePoint);
    s.files.AddFile(level + "\\Quillfen\\Jugar.lnk", "not ours");
    s.files.AddFile(level + "\\Quillfen.lnk", "not ours");
    TForm1 form{s.host, s.platform};
    form.Created();
    form.Click(*form.ControlAt(240, 90));
    EXPECT_EQ(s.ui.messages, (Names{"El juego ha sido desinstalado"})) << level;
    EXPECT_FALSE(s.files.Exists(game)) << level;
    EXPECT_TRUE(s.files.IsFile(level + "\\Quillfen\\Jugar.lnk")) << level;
    EXPECT_TRUE(s.files.IsFile(level + "\\Quillfen.lnk")) << level;
    EXPECT_TRUE(s.files.IsFile(kOther + "\\Quillfen\\Jugar.lnk")) << level;
    EXPECT_TRUE(s.log.Mentions("\"" + level + "\" no es una carpeta normal")) << level;
  }
}

}  // namespace
}  // namespace qf

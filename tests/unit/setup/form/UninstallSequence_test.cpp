// Uninstall: folders, record and desktop shortcut removed, the user told, the program closed.
#include <gtest/gtest.h>

#include <algorithm>

#include "fakes/FakePlatform.h"
#include "fakes/RegistryKeys.h"
#include "platform/PathText.h"

namespace qf {
namespace {

using Names = std::vector<std::string>;
const char* const kInstallFolder = "C:\\Program Files\\Tarnwick\\Quillfen";
const char* const kMenuFolder = "C:\\users\\ana\\Start Menu\\Programs\\Tarnwick\\Quillfen";
const char* const kDesktopLink = "C:\\users\\ana\\Desktop\\Quillfen.lnk";

// The state a finished install leaves, and the window started over it.
struct InstalledSystem : FakePlatform {
  InstalledSystem() {
    registry.PutDword(kGameKey, "Installed", 1);
    registry.PutText(kGameKey, "Path", kInstallFolder);
    registry.PutText(kGameKey, "ProgramPath", kMenuFolder);
    registry.PutText(kGameKey, "Date", "12/16/2026");
    registry.PutText(kMakerKey, "Path", "C:\\Program Files\\Tarnwick");
    registry.PutText(kMakerKey, "Date", "12/16/2026");
    registry.PutText(kUninstallKey, "DisplayName", "Quillfen");
    registry.PutText(kUninstallKey, "UninstallString",
                     std::string("\"") + kInstallFolder + "\\quillfen-setup.exe\"");
    registry.PutText(kShellFolders, "Desktop", "%USERPROFILE%\\Desktop", kRegExpandSz);
    environment.Set("USERPROFILE", "C:\\users\\ana");
    files.AddFile(std::string(kInstallFolder) + "\\quillfen.exe", "MZ");
    files.AddFile(std::string(kInstallFolder) + "\\quillfen-setup.exe", "MZ setup");
    files.AddFile(std::string(kInstallFolder) + "\\datos\\niveles\\nivel1.txt", "1");
    files.AddFolder(std::string(kInstallFolder) + "\\datos\\partidas");
    for (const char* link :
         {"Jugar.lnk", "Ayuda.lnk", "visitar www.tarnwick.example.url", "visitar www.quillfen.example.url"})
      files.AddFile(std::string(kMenuFolder) + "\\" + link, "link");
    files.AddFile(kDesktopLink, "link");
    files.AddFile("C:\\users\\ana\\Desktop\\notas.txt", "mine");
  }

  void Start() { form.Created(); }

  void ClickUninstall() {
    ASSERT_TRUE(form.imgDesinstalar1.Visible());
    form.Click(*form.ControlAt(240, 90));
  }

  TForm1 form{host, platform};
};

class UninstallTest : public ::testing::Test, protected InstalledSystem {
 protected:
  void SetUp() override { Start(); }
};

TEST_F(UninstallTest, RemovesTheGameAndItsRecordThenSaysSoAndCloses) {
  ClickUninstall();
  EXPECT_EQ(ui.messages, (Names{"El juego ha sido desinstalado"}));
  EXPECT_TRUE(ui.errorReports.empty());
  EXPECT_EQ(host.closeCalls, 1);

  EXPECT_FALSE(files.Exists(kInstallFolder)) << files.Dump();
  EXPECT_FALSE(files.Exists(kMenuFolder)) << files.Dump();
  EXPECT_FALSE(files.Exists(kDesktopLink));
  EXPECT_TRUE(files.Exists("C:\\users\\ana\\Desktop\\notas.txt"));
  EXPECT_TRUE(files.Exists("C:\\Program Files\\Tarnwick"));  // the maker's folder is not the game's

  EXPECT_FALSE(registry.KeyExists(kGameKey));
  EXPECT_FALSE(registry.KeyExists(kUninstallKey));  // gone from Settings › Apps as well
  EXPECT_EQ(registry.Text(kMakerKey, "Path"), "C:\\Program Files\\Tarnwick");
  EXPECT_EQ(registry.Text(kMakerKey, "Date"), "12/16/2026");
  EXPECT_EQ(registry.OpenHandleCount(), 0) << ::testing::PrintToString(registry.OpenHandlePaths());

  EXPECT_EQ(VisibleElements(form), (Names{"CoolForm1", "imgSalir2", "imgDesinstalar2"}));
}

TEST_F(UninstallTest, ReadsTheRecordDeletesTheFoldersAndKeyInThatOrder) {
  registry.ClearLog();
  files.ClearCalls();
  ClickUninstall();
  const Names registryCalls = registry.LogOf({"open", "close", "delete"});
  const Names expected = {
      "open HKLM\\SOFTWARE\\WOW6432Node\\Tarnwick\\Quillfen",
      "close HKLM\\SOFTWARE\\WOW6432Node\\Tarnwick\\Quillfen",
      // Settings' entry goes first, then the game key: stopped between them, the game key offers
      // the uninstall again, and no entry is left naming a program that is gone
      "open HKLM\\SOFTWARE\\WOW6432Node\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Quillfen",
      "close HKLM\\SOFTWARE\\WOW6432Node\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Quillfen",
      "delete HKLM\\SOFTWARE\\WOW6432Node\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Quillfen",
      "open HKLM\\SOFTWARE\\WOW6432Node\\Tarnwick\\Quillfen",  // the delete's own handle
      "close HKLM\\SOFTWARE\\WOW6432Node\\Tarnwick\\Quillfen",
      "delete HKLM\\SOFTWARE\\WOW6432Node\\Tarnwick\\Quillfen",
      "open HKCU\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders",
      "close HKCU\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders",
  };
  EXPECT_EQ(registryCalls, expected);
  const Names removed = files.PathsOf(FakeFileSystem::Op::kRemoveFolder);
  ASSERT_GE(removed.size(), 2u);
  // The menu folder, then the maker's folder above it, now empty: the install made both.
  EXPECT_EQ(removed[removed.size() - 2], kMenuFolder);
  EXPECT_EQ(removed.back(), std::string(kMenuFolder).substr(0, std::string(kMenuFolder).rfind('\\')));
  // The game's folder is moved aside in one step first, and the folder so moved is what goes.
  EXPECT_EQ(files.PathsOf(FakeFileSystem::Op::kRename), Names{kInstallFolder});
  const std::string aside = "C:\\Program Files\\Tarnwick\\~Quillfen-old-";
  EXPECT_EQ(std::count_if(removed.begin(), removed.end(),
                          [&](const std::string& path) {
                            return path.rfind(aside, 0) == 0 &&
                                   path.find('\\', aside.size()) == std::string::npos;
                          }),
            1);
  EXPECT_EQ(files.PathsOf(FakeFileSystem::Op::kRemoveFile).back(), kDesktopLink);
}

TEST_F(UninstallTest, WhatGoesWrongIsToldAndTheRestStillRuns) {
  struct Case {
    const char* name;
    std::function<void(InstalledSystem&)> arrange;
    Names messages;
    bool gameFolderGone, menuFolderGone, keyGone;
  };
  const Case cases[] = {
      {"a game key with no values",
       [](InstalledSystem& t) {
         t.registry.ClearLog();
         t.registry.PutDword(kGameKey, "Installed", 1);
         for (const char* v : {"Path", "ProgramPath", "Date"}) t.registry.PutValue(kGameKey, v, kRegSz, {0});
       },
       {"El juego ha sido desinstalado"},
       false,
       false,
       true},
      {"Path stored as a number",
       [](InstalledSystem& t) { t.registry.PutDword(kGameKey, "Path", 7); },
       {"Imposible desinstalar el juego.", "El juego ha sido desinstalado"},
       false,
       false,
       true},
      {"ProgramPath stored as a number: both reads come first, so no folder is touched",
       [](InstalledSystem& t) { t.registry.PutDword(kGameKey, "ProgramPath", 7); },
       {"Imposible desinstalar el juego.", "El juego ha sido desinstalado"},
       false,
       false,
       true},
      {"the key cannot be deleted",
       [](InstalledSystem& t) { t.registry.RefuseDelete(kGameKey); },
       {"Imposible actualizar el registro de windows.", "El juego ha sido desinstalado"},
       true,
       true,
       false},
      {"a read-only file in the game folder",
       [](InstalledSystem& t) {
         t.files.AddFile(std::string(kInstallFolder) + "\\datos\\partidas\\p1.sav", "x", kAttrReadOnly);
       },
       {"No puedo borrar el fichero p1.sav", "El juego ha sido desinstalado"},
       false,
       true,
       true},
      {"the desktop shortcut already gone",
       [](InstalledSystem& t) { t.files.RemoveFile(kDesktopLink); },
       {"El juego ha sido desinstalado"},
       true,
       true,
       true},
  };
  for (const auto& c : cases) {
    InstalledSystem t;
    c.arrange(t);
    t.Start();
    t.ClickUninstall();
    EXPECT_EQ(t.ui.messages, c.messages) << c.name;
    EXPECT_TRUE(t.ui.errorReports.empty()) << c.name;
    EXPECT_EQ(t.host.closeCalls, 1) << c.name;
    EXPECT_EQ(!t.files.Exists(kInstallFolder), c.gameFolderGone) << c.name << "\n" << t.files.Dump();
    EXPECT_EQ(!t.files.Exists(kMenuFolder), c.menuFolderGone) << c.name;
    EXPECT_EQ(!t.registry.KeyExists(kGameKey), c.keyGone) << c.name;
    EXPECT_FALSE(t.files.Exists(kDesktopLink)) << c.name;
    EXPECT_EQ(t.registry.OpenHandleCount(), 0) << c.name;
  }
}

// The record is outside input: a "Path" or "ProgramPath" that names no game folder deletes nothing,
// is told, and the rest of the record is not trusted; the key and the desktop shortcut still go.
TEST(UninstallRecord, DeletesOnlyAGameFolderWhateverTheRecordSays) {
  struct Case {
    const char* path;
    const char* programPath;
    bool deleted;  // the recorded folders go; otherwise nothing on disk but the shortcut changes
  };
  const Case cases[] = {
      {"R:/", kMenuFolder, false},
      {"R:\\.", kMenuFolder, false},
      {"R:\\sub\\..", kMenuFolder, false},
      {".", kMenuFolder, false},
      {"C:\\Windows", kMenuFolder, false},
      {"\\\\server\\share", kMenuFolder, false},
      {"\\\\Tarnwick\\Quillfen", kMenuFolder, false},
      {"Tarnwick\\Quillfen", kMenuFolder, false},  // relative: would be C:\dist\Tarnwick\Quillfen
      {"\\Tarnwick\\Quillfen", kMenuFolder, false},
      {"C:\\Program Files\\Tarnwick\\Quillfen\\..", kMenuFolder, false},
      {"C:\\Program Files\\Tarnwick\\Quillfen\\", kMenuFolder, false},
      {kInstallFolder, "C:\\Windows", false},
      // Below no program-files folder of the machine: a folder users may write, or one reached by "..".
      {"C:\\users\\Public\\Tarnwick\\Quillfen", kMenuFolder, false},
      {"C:\\Program Files\\Tarnwick\\..\\..\\Windows\\Tarnwick\\Quillfen", kMenuFolder, false},
      {"R:\\Tarnwick\\Quillfen", kMenuFolder, false},
      // A menu folder in a folder the user could not change with the user's own rights.
      {kInstallFolder, "C:\\Windows\\system32\\Tarnwick\\Quillfen", false},
      {kInstallFolder, kMenuFolder, true},
      {"c:/program files/TARNWICK/quillfen", kMenuFolder, true},
  };
  for (const Case& c : cases) {
    InstalledSystem t;
    t.registry.PutText(kGameKey, "Path", c.path);
    t.registry.PutText(kGameKey, "ProgramPath", c.programPath);
    t.files.AddDrive("R:");
    t.files.AddFile("R:\\raiz.txt", "r");
    t.files.AddFile("R:\\sub\\partida.sav", "s");
    t.files.AddFile("C:\\Windows\\win.ini", "w");
    t.files.AddFile("C:\\Windows\\system32\\kernel32.dll", "k");
    t.files.AddFile("C:\\Windows\\system32\\Tarnwick\\Quillfen\\Jugar.lnk", "planted");
    t.files.AddFile("C:\\Windows\\Tarnwick\\Quillfen\\datos.txt", "w");
    t.files.AddFile("C:\\users\\Public\\Tarnwick\\Quillfen\\datos.txt", "p");
    t.files.AddFile("R:\\Tarnwick\\Quillfen\\datos.txt", "r");
    t.files.AddFile("C:\\dist\\quillfen-setup.exe", "MZ");
    t.files.AddFile("C:\\dist\\quillfen.zip", "PK");
    t.files.AddFile("C:\\dist\\Tarnwick\\Quillfen\\otro.txt", "o");
    t.files.SetCurrentFolder("C:\\dist");
    Names kept = t.files.Paths();
    if (c.deleted) {
      kept.erase(
          std::remove_if(kept.begin(), kept.end(),
                         [](const std::string& p) {
                           // The menu's maker folder goes too, empty once the menu folder has gone.
                           const std::string menuMaker =
                               std::string(kMenuFolder).substr(0, std::string(kMenuFolder).rfind('\\'));
                           return p.rfind(std::string(kInstallFolder) + "\\", 0) == 0 ||
                                  p.rfind(menuMaker + "\\", 0) == 0;
                         }),
          kept.end());
    } else if (std::string(c.programPath) != kMenuFolder) {
      kept.erase(std::remove_if(kept.begin(), kept.end(),
                                [](const std::string& p) {
                                  return p.rfind(std::string(kInstallFolder) + "\\", 0) == 0;
                                }),
                 kept.end());
    }
    kept.erase(std::find(kept.begin(), kept.end(), kDesktopLink));
    t.Start();

    t.ClickUninstall();

    const Names messages = c.deleted
                               ? Names{"El juego ha sido desinstalado"}
                               : Names{"Imposible desinstalar el juego.", "El juego ha sido desinstalado"};
    EXPECT_EQ(t.ui.messages, messages) << c.path;
    EXPECT_EQ(t.files.Paths(), kept) << c.path << "\n" << t.files.Dump();
    EXPECT_FALSE(t.registry.KeyExists(kGameKey)) << c.path;
    EXPECT_EQ(t.host.closeCalls, 1) << c.path;
  }
}

TEST_F(UninstallTest, AReadOnlyFileStaysWithItsFoldersAndEverythingElseGoes) {
  const std::string saved = std::string(kInstallFolder) + "\\datos\\partidas\\p1.sav";
  files.AddFile(saved, "x", kAttrReadOnly);
  ClickUninstall();
  EXPECT_TRUE(files.Exists(saved));
  EXPECT_FALSE(files.Exists(std::string(kInstallFolder) + "\\quillfen.exe"));
  EXPECT_FALSE(files.Exists(std::string(kInstallFolder) + "\\datos\\niveles"));
}

// A shortcut of the menu that will not go is named, as a file of the game that will not go is; the
// rest of the uninstall goes on to its success message.
TEST_F(UninstallTest, AReadOnlyMenuShortcutIsNamedAndTheRestGoes) {
  const std::string shortcut = std::string(kMenuFolder) + "\\Jugar.lnk";
  files.SetAttributes(shortcut, kAttrReadOnly);
  ClickUninstall();
  EXPECT_EQ(ui.messages, (Names{"No puedo borrar el fichero Jugar.lnk", "El juego ha sido desinstalado"}));
  EXPECT_TRUE(files.Exists(shortcut));
  EXPECT_FALSE(files.Exists(std::string(kMenuFolder) + "\\Ayuda.lnk"));
  EXPECT_FALSE(files.Exists(kInstallFolder));
  EXPECT_FALSE(registry.KeyExists(kGameKey));
}

TEST_F(UninstallTest, ADesktopValueThatIsNoTextStopsBeforeTheSuccessMessage) {
  registry.PutDword(kShellFolders, "Desktop", 1);
  ClickUninstall();
  EXPECT_EQ(ui.errorReports, (Names{"Invalid data type for 'Desktop'"}));
  EXPECT_TRUE(ui.messages.empty());
  EXPECT_EQ(host.closeCalls, 0);  // the program stays open...
  EXPECT_EQ(VisibleElements(form),
            (Names{"CoolForm1", "imgSalir2", "imgDesinstalar2"}));  // ...with no live button
  EXPECT_FALSE(registry.KeyExists(kGameKey));                       // the guarded part had run
  EXPECT_EQ(registry.OpenHandleCount(), 0);
}

TEST_F(UninstallTest, NoGameKeyStillClearsTheDesktopShortcut) {
  registry.ClearLog();
  FakePlatform fresh;
  fresh.registry.PutText(kShellFolders, "Desktop", "C:\\users\\ana\\Desktop");
  fresh.files.AddFile(kDesktopLink, "link");
  TForm1 other(fresh.host, fresh.platform);
  other.ShowInstalledLook();
  other.Click(other.imgDesinstalar1);
  EXPECT_EQ(fresh.ui.messages,
            (Names{"Imposible actualizar el registro de windows.", "El juego ha sido desinstalado"}));
  EXPECT_FALSE(fresh.files.Exists(kDesktopLink));
}

}  // namespace
}  // namespace qf

namespace qf {
namespace {

TEST(UninstallWhileInUse, AHeldFileStopsItBeforeAnythingIsDeletedAndALaterTryRemovesAll) {
  InstalledSystem s;
  s.Start();
  const std::string held = std::string(kInstallFolder) + "\\datos\\niveles\\nivel1.txt";
  s.files.Hold(held);
  const auto filesBefore = s.files.Paths();
  const std::string recordBefore = s.registry.Dump();
  s.files.ClearCalls();
  s.ClickUninstall();
  EXPECT_EQ(s.ui.messages, (Names{"Quillfen está en uso. Ciérrelo y vuelva a intentarlo."}));
  EXPECT_TRUE(s.ui.errorReports.empty());
  EXPECT_EQ(s.files.Paths(), filesBefore) << s.files.Dump();
  EXPECT_TRUE(s.files.PathsOf(FakeFileSystem::Op::kRemoveFile).empty());
  EXPECT_EQ(s.registry.Dump(), recordBefore);
  EXPECT_EQ(s.host.closeCalls, 0);
  // Back to Uninstall and Exit, both live, for another try.
  EXPECT_EQ(VisibleElements(s.form), (Names{"CoolForm1", "imgDesinstalar1", "imgSalir1"}));
  EXPECT_EQ(s.form.ControlAt(240, 90), &s.form.imgDesinstalar1);
  EXPECT_EQ(s.registry.OpenHandleCount(), 0);
  EXPECT_EQ(s.host.busyReasons.back(), "");

  s.files.Release(held);
  s.ui.messages.clear();
  s.ClickUninstall();
  EXPECT_EQ(s.ui.messages, (Names{"El juego ha sido desinstalado"}));
  EXPECT_FALSE(s.files.Exists(kInstallFolder)) << s.files.Dump();
  EXPECT_FALSE(s.files.Exists(kMenuFolder));
  EXPECT_FALSE(s.files.Exists(kDesktopLink));
  EXPECT_FALSE(s.registry.KeyExists(kGameKey));
  EXPECT_EQ(s.host.closeCalls, 1);
}

TEST(UninstallWhileInUse, AReadOnlyFileIsNamedAndTheRestGoes) {
  InstalledSystem s;
  s.files.AddFile(std::string(kInstallFolder) + "\\leeme.txt", "x", kAttrReadOnly);
  s.Start();
  s.ClickUninstall();
  EXPECT_EQ(s.ui.messages, (Names{"No puedo borrar el fichero leeme.txt", "El juego ha sido desinstalado"}));
  EXPECT_TRUE(s.files.Exists(std::string(kInstallFolder) + "\\leeme.txt"));
  EXPECT_FALSE(s.files.Exists(std::string(kInstallFolder) + "\\quillfen.exe"));
  EXPECT_FALSE(s.registry.KeyExists(kGameKey));
}

TEST(UninstallWhileInUse, AFileOpenedBetweenTheProbeAndTheDeletionStopsItBeforeAnythingIsDeleted) {
  InstalledSystem s;
  s.Start();
  const auto filesBefore = s.files.Paths();
  const std::string recordBefore = s.registry.Dump();
  // Another program opens a file of the game at the uninstall's first change to it, the probe passed.
  const std::string late = std::string(kInstallFolder) + "\\datos\\niveles\\nivel1.txt";
  bool opened = false;
  s.files.beforeChange = [&](FakeFileSystem::Op, const std::string&) {
    if (!opened) s.files.Hold(late);
    opened = true;
  };
  s.ClickUninstall();
  EXPECT_TRUE(opened);
  EXPECT_EQ(s.ui.messages, (Names{"Quillfen está en uso. Ciérrelo y vuelva a intentarlo."}));
  s.files.Release(late);
  EXPECT_EQ(s.files.Paths(), filesBefore) << s.files.Dump();
  EXPECT_EQ(s.registry.Dump(), recordBefore);
  EXPECT_EQ(s.host.closeCalls, 0);
  EXPECT_EQ(VisibleElements(s.form), (Names{"CoolForm1", "imgDesinstalar1", "imgSalir1"}));
}

TEST(UninstallInPlace, RemovesAllButItsOwnFileAndHasTheSystemRemoveThatAndItsFolderAtRestart) {
  InstalledSystem s;
  const std::string own = std::string(kInstallFolder) + "\\quillfen-setup.exe";
  s.platform.exeFileName = own;
  s.files.Hold(own);  // running: the system keeps it
  s.Start();
  s.ClickUninstall();
  EXPECT_EQ(s.ui.messages, (Names{"El juego ha sido desinstalado"}));
  EXPECT_EQ(s.host.closeCalls, 1);
  Names left;
  for (const std::string& path : s.files.Paths())
    if (IsAtOrBelow(path, kInstallFolder)) left.push_back(path);
  EXPECT_EQ(left, (Names{std::string(kInstallFolder) + "\\", own})) << s.files.Dump();
  EXPECT_EQ(s.files.PathsOf(FakeFileSystem::Op::kRemoveAtRestart), (Names{own, kInstallFolder}));
  EXPECT_FALSE(s.files.Exists(kMenuFolder));
  EXPECT_FALSE(s.registry.KeyExists(kGameKey));
  EXPECT_FALSE(s.registry.KeyExists(kUninstallKey));
}

TEST(UninstallInPlace, AnotherHeldFileStillStopsItBeforeAnythingIsDeleted) {
  InstalledSystem s;
  const std::string own = std::string(kInstallFolder) + "\\quillfen-setup.exe";
  s.platform.exeFileName = own;
  s.files.Hold(own);
  s.files.Hold(std::string(kInstallFolder) + "\\quillfen.exe");  // the game runs too
  s.Start();
  const auto filesBefore = s.files.Paths();
  s.ClickUninstall();
  EXPECT_EQ(s.ui.messages, (Names{"Quillfen está en uso. Ciérrelo y vuelva a intentarlo."}));
  EXPECT_EQ(s.files.Paths(), filesBefore);
  EXPECT_TRUE(s.files.PathsOf(FakeFileSystem::Op::kRemoveAtRestart).empty());
  EXPECT_TRUE(s.registry.KeyExists(kGameKey));
}

}  // namespace
}  // namespace qf

// Install, from the click to the record: folders, archive, shortcuts, registry, looks.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <chrono>
#include <functional>
#include <optional>
#include <stdexcept>
#include <thread>

#include "fakes/FakePlatform.h"
#include "fakes/RegistryKeys.h"
#include "fakes/SmallGameArchive.h"
#include "fakes/ZipBuilder.h"
#include "setup/form/ArchivePin.h"
#include "setup/texts/Texts.h"

namespace qf {
namespace {

using Names = std::vector<std::string>;
using Op = FakeFileSystem::Op;
const std::string kTarnwickFolder = "C:\\Program Files\\Tarnwick";
const std::string kInstallFolder = kTarnwickFolder + "\\Quillfen";
const std::string kMenuFolder = "C:\\users\\ana\\Start Menu\\Programs\\Tarnwick\\Quillfen";
const std::string kDesktop = "C:\\users\\ana\\Desktop";
const std::string kArchive = "C:\\dist\\quillfen.zip";
const std::string kTempRoot = "C:\\users\\ana\\AppData\\Local\\Temp";

std::string GameArchive() { return SmallGameArchive(); }

// What lies beside the game: its folder and, while a replacement is under way, staged ones.
Names TarnwickFolderNames(FakeFileSystem& files) {
  Names names;
  if (const auto listing = files.ListFolder(kTarnwickFolder + "\\*")) {
    FolderEntry entry;
    while (listing->Next(entry))
      if (entry.name != "." && entry.name != "..") names.push_back(entry.name);
  }
  return names;
}

// A fresh machine: the system's folder values, an environment, the distribution folder.
struct FreshSystem : FakePlatform {
  FreshSystem() {
    machineEnvironment.Set("ProgramFiles", "C:\\Program Files");
    environment.Set("APPDATA", "C:\\users\\ana\\Start Menu");
    registry.PutText(kCurrentVersion, "ProgramFilesPath", "%ProgramFiles%", kRegExpandSz);
    registry.PutText(kShellFolders, "Programs", "%APPDATA%\\Programs", kRegExpandSz);
    registry.PutText(kShellFolders, "Desktop", kDesktop);
    files.AddFolder("C:\\Program Files");
    files.AddFolder("C:\\users\\ana\\Start Menu\\Programs");
    files.AddFolder(kDesktop);
    files.AddFolder(kTempRoot);
    files.AddFile(kArchive, GameArchive());
    files.SetCurrentFolder("C:\\dist");
    links.files = &files;
  }

  void ClickInstall() {
    form.Created();
    ASSERT_TRUE(form.imgInstalar1.Visible());
    form.Click(*form.ControlAt(240, 90));
  }

  TForm1 form{host, platform};
};

class InstallTest : public ::testing::Test, protected FreshSystem {};

TEST_F(InstallTest, AFreshInstallUnpacksTheGameMakesTheShortcutsAndRecordsIt) {
  ClickInstall();
  EXPECT_TRUE(ui.messages.empty()) << ::testing::PrintToString(ui.messages);
  EXPECT_TRUE(ui.errorReports.empty()) << ::testing::PrintToString(ui.errorReports);

  EXPECT_EQ(files.Content(kInstallFolder + "\\quillfen.exe"), "MZ game");
  EXPECT_EQ(files.Content(kInstallFolder + "\\leeme.htm"), "<html>ayuda</html>");
  EXPECT_EQ(files.Content(kInstallFolder + "\\datos\\niveles\\nivel1.txt"), std::string(5000, 'n'));
  EXPECT_EQ(files.Content(kInstallFolder + "\\datos\\vacio.txt"), "");
  EXPECT_TRUE(files.IsFolder(kInstallFolder + "\\datos\\partidas"));
  EXPECT_FALSE(files.Exists(kInstallFolder + "\\Temp")) << files.Dump();
  EXPECT_EQ(files.CurrentFolder(), "C:\\dist");  // given back after the extraction

  EXPECT_EQ(registry.Dword(kGameKey, "Installed"), 1u);
  EXPECT_EQ(registry.Text(kGameKey, "Path"), kInstallFolder);
  EXPECT_EQ(registry.Text(kGameKey, "ProgramPath"), kMenuFolder);
  EXPECT_EQ(registry.Text(kGameKey, "Date"), "12/16/2026");
  EXPECT_EQ(registry.Text(kMakerKey, "Path"), "C:\\Program Files\\Tarnwick");
  EXPECT_EQ(registry.Text(kMakerKey, "Date"), "12/16/2026");
  EXPECT_EQ(registry.OpenHandleCount(), 0) << ::testing::PrintToString(registry.OpenHandlePaths());

  EXPECT_EQ(VisibleElements(form), (Names{"CoolForm1", "imgDesinstalar1", "imgSalir1"}));
  EXPECT_EQ(links.LiveObjects(), 0);
}

TEST_F(InstallTest, TheFiveShortcutsInOrder) {
  ClickInstall();
  using Kind = FakeShellLinks::Kind;
  struct Expected {
    Kind kind;
    std::string file, path, folder, description, url;
  };
  const std::string game = kInstallFolder + "\\quillfen.exe";
  const Expected expected[] = {
      {Kind::kShellLink, kMenuFolder + "\\Jugar.lnk", game, kInstallFolder, "Jugar Quillfen", ""},
      {Kind::kShellLink, kDesktop + "\\Quillfen.lnk", game, kInstallFolder, "Jugar Quillfen", ""},
      {Kind::kShellLink, kMenuFolder + "\\Ayuda.lnk", kInstallFolder + "\\leeme.htm", kInstallFolder,
       "Ayuda del juego", ""},
      {Kind::kInternetShortcut, kMenuFolder + "\\visitar www.tarnwick.example.url", "", "", "",
       "http://www.tarnwick.example/"},
      {Kind::kInternetShortcut, kMenuFolder + "\\visitar www.quillfen.example.url", "", "", "",
       "http://www.quillfen.example/"},
  };
  ASSERT_EQ(links.saved.size(), 5u);
  for (std::size_t i = 0; i < 5; ++i) {
    const auto& s = links.saved[i];
    const auto& e = expected[i];
    EXPECT_EQ(s.kind, e.kind) << i;
    EXPECT_EQ(s.file, e.file) << i;
    EXPECT_EQ(s.url, e.url) << i;
    if (e.kind == Kind::kShellLink) {
      EXPECT_EQ(s.path, e.path) << i;
      EXPECT_EQ(s.workingDirectory, e.folder) << i;
      EXPECT_EQ(s.description, e.description) << i;
    }
    EXPECT_TRUE(files.Exists(e.file)) << e.file;
  }
}

TEST_F(InstallTest, AProgramsValueEndingInASeparatorGivesTheMenuFolderJoinedPlainly) {
  // As every earlier install stored it: the value, then "\Tarnwick\Quillfen", whatever it ends in.
  registry.PutText(kShellFolders, "Programs", "%APPDATA%\\Programs\\", kRegExpandSz);
  ClickInstall();
  EXPECT_TRUE(ui.messages.empty()) << ::testing::PrintToString(ui.messages);
  const std::string menu = "C:\\users\\ana\\Start Menu\\Programs\\\\Tarnwick\\Quillfen";
  EXPECT_EQ(registry.Text(kGameKey, "ProgramPath"), menu);
  Names menuLinks;
  for (const auto& saved : links.saved)
    if (saved.file.rfind("C:\\users\\ana\\Start Menu\\", 0) == 0) menuLinks.push_back(saved.file);
  EXPECT_EQ(menuLinks,
            (Names{menu + "\\Jugar.lnk", menu + "\\Ayuda.lnk", menu + "\\visitar www.tarnwick.example.url",
                   menu + "\\visitar www.quillfen.example.url"}));
  for (const std::string& link : menuLinks) EXPECT_TRUE(files.IsFile(link)) << link;
}

TEST_F(InstallTest, RegistryStepsInOrder) {
  registry.ClearLog();
  ClickInstall();
  const Names expected = {
      // the start-up check
      "open HKLM\\SOFTWARE\\WOW6432Node\\Tarnwick\\Quillfen -> error 2",
      // with no record, the start looks beside the folder an install would take for a killed run's leftovers
      "open HKLM\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion",
      "close HKLM\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion",
      // the install: the system's folders first, then, once the archive and the drive were
      // looked at, the record in the 32-bit view
      "open HKLM\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion",
      "close HKLM\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion",
      "open HKCU\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders",
      "close HKCU\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders",
      // whether an installation is recorded, for what a killed run left beside the game
      "open HKLM\\SOFTWARE\\WOW6432Node\\Tarnwick\\Quillfen -> error 2",
      "create HKLM\\SOFTWARE\\WOW6432Node\\Tarnwick\\Quillfen",
      "set Installed=dword:0",
      "close HKLM\\SOFTWARE\\WOW6432Node\\Tarnwick\\Quillfen",
      "create HKLM\\SOFTWARE\\WOW6432Node\\Tarnwick",
      "set Path=sz:C:\\Program Files\\Tarnwick",
      "set Date=sz:12/16/2026",
      "close HKLM\\SOFTWARE\\WOW6432Node\\Tarnwick",
      "create HKLM\\SOFTWARE\\WOW6432Node\\Tarnwick\\Quillfen",
      "set Installed=dword:1",
      "set Path=sz:C:\\Program Files\\Tarnwick\\Quillfen",
      "set ProgramPath=sz:C:\\users\\ana\\Start Menu\\Programs\\Tarnwick\\Quillfen",
      "set Date=sz:12/16/2026",
      "close HKLM\\SOFTWARE\\WOW6432Node\\Tarnwick\\Quillfen",
  };
  EXPECT_EQ(registry.LogOf({"open", "create", "set", "close"}), expected);
  EXPECT_EQ(clock.calls, 2);  // each "Date" from the clock at its own write
}

TEST_F(InstallTest, FolderStepsInOrder) {
  files.AddFile(kInstallFolder + "\\viejo.txt", "stale");  // an earlier installation
  form.Created();
  files.ClearCalls();
  form.Click(form.imgInstalar1);
  const Names made = files.PathsOf(Op::kMakeFolder);
  // A new staging folder beside the installation folder, and nothing in the user's temporary
  // folder: no call names a path there at all.
  ASSERT_GE(made.size(), 1u);
  const std::string staging = made[0];
  EXPECT_EQ(staging.rfind(kTarnwickFolder + "\\~Quillfen-new-", 0), 0u) << staging;
  for (const auto& call : files.Calls()) EXPECT_NE(call.path.rfind(kTempRoot, 0), 0u) << call.Text();
  // The menu's folders under the user's Programs are made new, as another program could prepare them.
  EXPECT_EQ(files.PathsOf(Op::kMakeNewFolder),
            (Names{kMenuFolder.substr(0, kMenuFolder.rfind('\\')), kMenuFolder}));
  // The game is unpacked into the staging folder (entered first by the install, so that nothing is
  // written elsewhere, then by the extraction); only then the earlier folder moves aside, the
  // staging folder takes its name, and the earlier one goes.
  EXPECT_EQ(files.PathsOf(Op::kSetCurrentFolder), (Names{staging, staging, "C:\\dist"}));
  const Names renamed = files.PathsOf(Op::kRename);
  ASSERT_EQ(renamed.size(), 2u) << ::testing::PrintToString(files.CallTexts());
  EXPECT_EQ(renamed[0], kInstallFolder);
  EXPECT_EQ(renamed[1], staging);
  const Names removed = files.PathsOf(Op::kRemoveFolder);
  EXPECT_EQ(removed.back().rfind(kTarnwickFolder + "\\~Quillfen-old-", 0), 0u) << removed.back();
  EXPECT_FALSE(files.Exists(kInstallFolder + "\\viejo.txt"));  // no stale file survives
  EXPECT_EQ(TarnwickFolderNames(files), Names{"Quillfen"});
  EXPECT_EQ(files.PathsOf(Op::kOpenForRead).front(), kArchive);
}

TEST_F(InstallTest, ARefusedFirstWriteEndsTheInstallBeforeAnythingOnDisk) {
  registry.RefuseWriteOf("Installed");
  form.Created();
  files.ClearCalls();
  form.Click(form.imgInstalar1);
  EXPECT_EQ(ui.errorReports, (Names{"Failed to set data for 'Installed'"}));
  // The archive and the earlier installation were looked at, nothing was changed.
  for (const Op op : {Op::kRemoveFile, Op::kRemoveFolder, Op::kMakeFolder, Op::kCreateForWrite})
    EXPECT_TRUE(files.PathsOf(op).empty()) << ::testing::PrintToString(files.CallTexts());
  EXPECT_TRUE(links.objects.empty());
  EXPECT_EQ(VisibleElements(form), (Names{"CoolForm1", "ProgressBar1", "imgInstalar2", "imgSalir2", "info"}));
  EXPECT_EQ(registry.OpenHandleCount(), 0);
}

TEST_F(InstallTest, ARefusedWriteOfPathEndsTheSequenceWithItsErrorReport) {
  registry.RefuseWriteOf("Path", kGameKey);
  ClickInstall();
  EXPECT_EQ(ui.errorReports, (Names{"Failed to set data for 'Path'"}));
  EXPECT_EQ(registry.Dword(kGameKey, "Installed"), 1u);  // written just before, as the order has it
  EXPECT_EQ(registry.OpenHandleCount(), 0);
  EXPECT_EQ(VisibleElements(form), (Names{"CoolForm1", "imgDesinstalar1", "imgSalir1"}));
}

TEST_F(InstallTest, AShortcutThatFailsIsToldAndTheOthersAreStillMade) {
  links.saveResultFor[kMenuFolder + "\\Ayuda.lnk"] = kHresultAccessDenied;
  links.saveResultFor[kMenuFolder + "\\visitar www.quillfen.example.url"] = kHresultAccessDenied;
  ClickInstall();
  EXPECT_EQ(ui.messages, (Names{"No se ha podido crear el acceso directo a la Ayuda",
                                "No se ha podido crear el acceso directo a www.quillfen.example"}));
  EXPECT_EQ(links.saved.size(), 3u);
  EXPECT_EQ(registry.Dword(kGameKey, "Installed"), 1u);
}

// Another program may have put a link or junction in the user's Programs where the menu's folders
// go: no link is saved through it; the menu's shortcuts are told as failed, the desktop's is made.
TEST(InstallUserFolders, AMenuFolderThatIsALinkGetsNoShortcutsAndTheInstallGoesOn) {
  const std::string tarnwick = kMenuFolder.substr(0, kMenuFolder.rfind('\\'));
  const std::string outside = "C:\\Windows\\System32";
  struct Case {
    const char* name;
    std::function<void(FakeFileSystem&)> prepare;
  };
  const Case cases[] = {
      {"Tarnwick a junction",
       [&](FakeFileSystem& f) { f.AddFolder(tarnwick, kAttrDirectory | kAttrReparsePoint); }},
      {"Quillfen a junction",
       [&](FakeFileSystem& f) { f.AddFolder(kMenuFolder, kAttrDirectory | kAttrReparsePoint); }},
      {"Quillfen a file", [&](FakeFileSystem& f) { f.AddFile(kMenuFolder, "x"); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FreshSystem system;
    c.prepare(system.files);
    system.ClickInstall();
    EXPECT_EQ(system.ui.messages, (Names{"No se ha podido crear el acceso directo al Juego",
                                         "No se ha podido crear el acceso directo a la Ayuda",
                                         "No se ha podido crear el acceso directo a www.tarnwick.example",
                                         "No se ha podido crear el acceso directo a www.quillfen.example"}));
    ASSERT_EQ(system.links.saved.size(), 1u);
    EXPECT_EQ(system.links.saved[0].file, kDesktop + "\\Quillfen.lnk");
    EXPECT_EQ(system.registry.Dword(kGameKey, "Installed"), 1u);
  }
}

TEST_F(InstallTest, AnExpandedProgramFilesPathIsUsed) {
  machineEnvironment.Set("QF_TEST_ROOT", "D:\\Juegos");
  files.AddDrive("D:");
  registry.PutText(kCurrentVersion, "ProgramFilesPath", "%QF_TEST_ROOT%\\Programas", kRegExpandSz);
  ClickInstall();
  EXPECT_TRUE(files.Exists("D:\\Juegos\\Programas\\Tarnwick\\Quillfen\\quillfen.exe")) << files.Dump();
  EXPECT_EQ(registry.Text(kGameKey, "Path"), "D:\\Juegos\\Programas\\Tarnwick\\Quillfen");
}

// What an earlier installation left: the game, a saved game in a folder of its own, and a record
// whose "Installed" is 0 (a run cut off, or one the installer cannot see as installed).
void AddEarlierInstallation(FreshSystem& s, std::size_t savedGameBytes = 100) {
  s.files.AddFile(kInstallFolder + "\\quillfen.exe", "MZ old game");
  s.files.AddFile(kInstallFolder + "\\datos\\partidas\\partida1.sav", std::string(savedGameBytes, 's'));
  s.registry.PutDword(kGameKey, "Installed", 0);
  s.registry.PutText(kGameKey, "Path", kInstallFolder);
}

// The game is staged and swapped in beside the installation folder: where users who are not
// administrators can change the folder it is staged in (or, when that is not there yet, the nearest
// one above it, whose access list a new folder takes), the elevated run replaces nothing.
TEST(InstallStagingParent, AFolderOtherUsersCanChangeIsRefusedAndNothingIsReplaced) {
  struct Case {
    const char* name;
    bool earlierInstallation;            // the Tarnwick folder is there
    std::string folder;                  // whose access list is read
    std::optional<bool> usersCanChange;  // nullopt: the system cannot tell
    bool refused;
  };
  const Case cases[] = {
      {"the maker's folder, changeable", true, kTarnwickFolder, true, true},
      {"no maker's folder yet, Program Files changeable", false, "C:\\Program Files", true, true},
      {"the maker's folder, administrators only", true, kTarnwickFolder, false, false},
      {"the system cannot tell", true, kTarnwickFolder, std::nullopt, false},
  };
  for (const Case& c : cases) {
    FreshSystem s;
    if (c.earlierInstallation) AddEarlierInstallation(s);
    s.files.AddFile(kArchive, GameArchive());
    s.files.SetUsersCanChange(c.folder, c.usersCanChange);
    s.form.Created();
    const auto filesBefore = s.files.Paths();
    const std::string recordBefore = s.registry.Dump();
    s.form.Click(s.form.imgInstalar1);

    if (!c.refused) {
      EXPECT_TRUE(s.ui.messages.empty()) << c.name << ": " << ::testing::PrintToString(s.ui.messages);
      EXPECT_EQ(s.files.Content(kInstallFolder + "\\quillfen.exe"), std::optional<std::string>("MZ game"))
          << c.name;
      continue;
    }
    EXPECT_EQ(s.ui.messages, Names{texts::InstallFolderNotProtected(c.folder)}) << c.name;
    EXPECT_EQ(s.files.Paths(), filesBefore) << c.name;
    EXPECT_EQ(s.registry.Dump(), recordBefore) << c.name;
  }
}

// A foreseeable failure is told before anything changes: files, record, shortcuts stay, and Install
// is live again.
void ExpectNothingChanged(FreshSystem& s, const std::vector<std::string>& filesBefore,
                          const std::string& recordBefore, const std::string& name) {
  EXPECT_EQ(s.files.Paths(), filesBefore) << name << "\n" << s.files.Dump();
  EXPECT_EQ(s.files.Content(kInstallFolder + "\\quillfen.exe"), "MZ old game") << name;
  for (const Op op : {Op::kRemoveFile, Op::kRemoveFolder, Op::kMakeFolder, Op::kCreateForWrite})
    EXPECT_TRUE(s.files.PathsOf(op).empty()) << name << ": " << FakeFileSystem::OpName(op);
  EXPECT_EQ(s.registry.Dump(), recordBefore) << name;
  EXPECT_TRUE(s.registry.LogOf({"create", "set", "delete"}).empty())
      << name << ": " << ::testing::PrintToString(s.registry.LogOf({"create", "set", "delete"}));
  EXPECT_TRUE(s.links.objects.empty()) << name;
  EXPECT_TRUE(s.ui.errorReports.empty()) << name;
  EXPECT_EQ(VisibleElements(s.form), (Names{"CoolForm1", "imgInstalar1", "imgSalir1"})) << name;
  EXPECT_EQ(s.form.ControlAt(240, 90), &s.form.imgInstalar1) << name;
  EXPECT_EQ(s.form.ControlAt(320, 130), &s.form.imgSalir1) << name;
  EXPECT_EQ(s.registry.OpenHandleCount(), 0) << name;
  EXPECT_EQ(s.host.busyReasons.back(), "") << name;
}

// An archive refused by its check, which runs beside the extraction: what was unpacked goes with
// its staging folder, nothing was swapped, and the earlier installation, its record and every other
// file are as they were; Install is live again.
void ExpectRefusedBesideTheExtraction(FreshSystem& s, const std::vector<std::string>& filesBefore,
                                      const std::string& recordBefore, const std::string& name) {
  EXPECT_EQ(s.files.Paths(), filesBefore) << name << "\n" << s.files.Dump();
  EXPECT_EQ(s.files.Content(kInstallFolder + "\\quillfen.exe"), "MZ old game") << name;
  // Only the run's own folders were written: the staging folder beside the game and the extraction's
  // temporary folder.
  for (const Op op : {Op::kRemoveFile, Op::kRemoveFolder, Op::kMakeFolder, Op::kCreateForWrite}) {
    for (const std::string& path : s.files.PathsOf(op)) {
      EXPECT_TRUE(path.rfind(kTarnwickFolder + "\\~Quillfen-new-", 0) == 0 ||
                  path.rfind(kTempRoot + "\\Quillfen-", 0) == 0)
          << name << ": " << FakeFileSystem::OpName(op) << " " << path;
    }
  }
  EXPECT_TRUE(s.files.PathsOf(Op::kRename).empty()) << name << ": something was swapped";
  EXPECT_EQ(s.registry.Dump(), recordBefore) << name << ": the record was not put back as it was";
  EXPECT_TRUE(s.links.objects.empty()) << name;
  EXPECT_TRUE(s.ui.errorReports.empty()) << name;
  EXPECT_EQ(VisibleElements(s.form), (Names{"CoolForm1", "imgInstalar1", "imgSalir1"})) << name;
  EXPECT_EQ(s.form.ControlAt(240, 90), &s.form.imgInstalar1) << name;
  EXPECT_EQ(s.registry.OpenHandleCount(), 0) << name;
  EXPECT_EQ(s.host.busyReasons.back(), "") << name;
  EXPECT_EQ(s.files.OpenFiles(), 0) << name << ": the archive is let go";
}

TEST(InstallOverAnEarlierOne, AnUnreadableArchiveIsToldBeforeAnythingIsDeleted) {
  struct Case {
    const char* name;
    std::function<void(FreshSystem&)> arrange;
    Names messages;
  };
  const std::string good = GameArchive();
  const Case cases[] = {
      {"missing archive",
       [](FreshSystem& s) { s.files.RemoveFile(kArchive); },
       {"Error - archivo zip no especificado!"}},
      {"not a ZIP file",
       [](FreshSystem& s) { s.files.AddFile(kArchive, "esto no es un zip"); },
       {"Este no es un archivo Zip válido", "Error - archivo zip no especificado!"}},
      {"damaged directory (cut in half)",
       [good](FreshSystem& s) { s.files.AddFile(kArchive, good.substr(0, good.size() / 2)); },
       {"Este no es un archivo Zip válido", "Error - archivo zip no especificado!"}},
      {"two entries of one name for Windows",
       [](FreshSystem& s) {
         s.files.AddFile(kArchive, ZipBuilder()
                                       .Add("quillfen.exe", "MZ")
                                       .Add("evil-case.txt", "a")
                                       .Add("Evil-Case.txt", "b")
                                       .Bytes());
       },
       {std::string(texts::kErrorMsgPrefix) + texts::kZipEntrySameName + "Evil-Case.txt"}},
  };
  for (const auto& c : cases) {
    FreshSystem s;
    AddEarlierInstallation(s);
    c.arrange(s);
    s.form.Created();
    const auto filesBefore = s.files.Paths();
    const std::string recordBefore = s.registry.Dump();
    s.files.ClearCalls();
    s.registry.ClearLog();
    s.form.Click(s.form.imgInstalar1);
    EXPECT_EQ(s.ui.messages, c.messages) << c.name;
    ExpectNothingChanged(s, filesBefore, recordBefore, c.name);
  }
}

// The steps that replace nothing (the system's folders, the checks, the record's mark, the staging
// folder, the extraction's start) run beside the gauge's reveal; here the fakes run them inline,
// at its start. What the user sees keeps its order: the 17 frames come first, with no line, no
// percentage and no box; nothing is swapped in, recorded as installed or made in the user's
// folders before the steps that do it; the lines follow the frames.
TEST(InstallUnderTheReveal, TheGaugeOpensFirstAndTheLinesAndTheStepsThatChangeThingsFollowIt) {
  struct AtFrame {
    bool infoShown, stageShown;
    int percent;
    std::size_t messages;
    bool staged, earlierGameInPlace, menuMade;
    std::optional<std::uint32_t> installed;
    std::size_t links;
  };
  FreshSystem s;
  AddEarlierInstallation(s);
  s.form.Created();
  std::vector<AtFrame> frames;
  s.ui.onSleep = [&] {
    const Names beside = TarnwickFolderNames(s.files);
    frames.push_back(
        {s.form.info.Visible(), s.form.Label1.Visible(), s.form.ProgressBar1.PercentDone(),
         s.ui.messages.size(),
         std::any_of(beside.begin(), beside.end(),
                     [](const std::string& n) { return n.rfind("~Quillfen-new-", 0) == 0; }),
         s.files.Content(kInstallFolder + "\\quillfen.exe") == std::optional<std::string>("MZ old game"),
         s.files.Exists(kMenuFolder), s.registry.Dword(kGameKey, "Installed"), s.links.saved.size()});
  };
  s.host.repainted.clear();
  s.form.Click(s.form.imgInstalar1);
  s.ui.onSleep = nullptr;

  EXPECT_EQ(s.beside.started, 1);
  ASSERT_EQ(frames.size(), 17u);
  for (std::size_t i = 0; i < frames.size(); ++i) {
    SCOPED_TRACE("frame " + std::to_string(i + 1));
    const AtFrame& f = frames[i];
    EXPECT_FALSE(f.infoShown);
    EXPECT_FALSE(f.stageShown);
    EXPECT_EQ(f.percent, 0);
    EXPECT_EQ(f.messages, 0u);
    EXPECT_TRUE(f.staged) << "the staging folder was not made beside the reveal";
    EXPECT_TRUE(f.earlierGameInPlace) << "swapped in under the reveal";
    EXPECT_FALSE(f.menuMade) << "the menu's folders were made under the reveal";
    EXPECT_EQ(f.installed, std::optional<std::uint32_t>(0));  // "not installed" before anything is replaced
    EXPECT_EQ(f.links, 0u);
  }
  // Painted: the busy look, the 17 frames, and only then the file-name line and the rest.
  ASSERT_GT(s.host.repainted.size(), 18u);
  EXPECT_EQ(s.host.repainted[0], (Rect{0, 0, 638, 342}));
  for (int h = 2; h <= 18; ++h) EXPECT_EQ(s.host.repainted[h - 1], (Rect{295, 250 - h / 2, 235, h})) << h;
  EXPECT_EQ(s.host.repainted[18].top, 258) << "the line under the gauge comes right after the frames";
  EXPECT_TRUE(s.ui.messages.empty()) << ::testing::PrintToString(s.ui.messages);
  EXPECT_EQ(s.files.Content(kInstallFolder + "\\quillfen.exe"), std::optional<std::string>("MZ game"));
  EXPECT_EQ(s.registry.Dword(kGameKey, "Installed"), 1u);
}

// A failure the steps beside the reveal met is told once the gauge is open, as before: its box
// comes after the 17 frames, and the install stops as it did.
TEST(InstallUnderTheReveal, AFailureMetBesideTheRevealIsToldAfterIt) {
  const std::string own = GameArchive();
  struct Case {
    const char* name;
    std::function<void(FreshSystem&)> arrange;
    std::string firstMessage;
  };
  const Case cases[] = {
      {"not a ZIP file", [](FreshSystem& s) { s.files.AddFile(kArchive, "esto no es un zip"); },
       "Este no es un archivo Zip válido"},
      {"a staging parent other users can change",
       [](FreshSystem& s) { s.files.SetUsersCanChange(kTarnwickFolder, true); },
       texts::InstallFolderNotProtected(kTarnwickFolder)},
      {"no room on the drive", [](FreshSystem& s) { s.files.SetFreeSpace("C:", 100); },
       texts::NoSpaceOnDisk(1, 0)},
      {"no staging folder (no random name to be had)", [](FreshSystem& s) { s.random.failing = true; },
       texts::CannotMakeInstallFolder(kTarnwickFolder)},
      {"another archive than the distribution's",
       [own](FreshSystem& s) {
         s.files.AddFile(kArchive, ZipBuilder().Add("quillfen.exe", "MZ otro").Bytes());
         s.platform.archivePin = HexDigest(FakeHashApi::Digest(own));
       },
       texts::kArchiveNotTheDistributions},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FreshSystem s;
    AddEarlierInstallation(s);
    c.arrange(s);
    s.form.Created();
    s.ui.events.clear();
    s.form.Click(s.form.imgInstalar1);
    const auto& events = s.ui.events;
    const auto lastFrame = std::find(events.rbegin(), events.rend(), "sleep 50");
    const auto firstBox = std::find_if(events.begin(), events.end(),
                                       [](const std::string& e) { return e.rfind("message: ", 0) == 0; });
    ASSERT_NE(firstBox, events.end()) << ::testing::PrintToString(events);
    ASSERT_NE(lastFrame, events.rend());
    EXPECT_EQ(std::count(events.begin(), events.end(), "sleep 50"), 17);
    EXPECT_LT((lastFrame.base() - 1) - events.begin(), firstBox - events.begin())
        << ::testing::PrintToString(events);
    EXPECT_EQ(*firstBox, "message: " + c.firstMessage);
    EXPECT_EQ(s.files.Content(kInstallFolder + "\\quillfen.exe"), std::optional<std::string>("MZ old game"));
    EXPECT_EQ(VisibleElements(s.form), (Names{"CoolForm1", "imgInstalar1", "imgSalir1"}));
  }
}

// An installer bound to its archive installs that archive only: another one is told and changes
// nothing; the archive is opened once and no one can write it while the install runs; a build with
// no record installs any archive. The log says which case it was.
TEST(InstallBoundToItsArchive, InstallsItsOwnArchiveOnlyAndSaysWhich) {
  const std::string own = GameArchive();
  const std::string ownRecord = HexDigest(FakeHashApi::Digest(own));
  const std::string other =
      ZipBuilder().Add("quillfen.exe", "MZ otro juego").Add("version.dll", "MZ").Bytes();
  std::string oneByteOff = own;
  oneByteOff[own.find("MZ game") + 3] ^= 0x20;  // "MZ Game": a byte inside an entry
  struct Case {
    const char* name;
    std::string archive;
    std::string record;
    bool noHash;
    Names messages;           // empty: it installs
    const char* logFragment;  // of the line that says which case it was
  };
  const Case cases[] = {
      {"its own archive", own, ownRecord, false, {}, "es el archivo de esta distribución (SHA-256 "},
      {"its own archive, record in capitals",
       own,
       [&] {
         std::string upper = ownRecord;
         for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
         return upper;
       }(),
       false,
       {},
       "es el archivo de esta distribución"},
      {"another valid archive",
       other,
       ownRecord,
       false,
       {texts::kArchiveNotTheDistributions},
       "no es el archivo de esta distribución"},
      {"one byte changed inside an entry",
       oneByteOff,
       ownRecord,
       false,
       {texts::kArchiveNotTheDistributions},
       "no es el archivo de esta distribución"},
      {"no SHA-256 in the system", own, ownRecord, true, {texts::kArchiveUnchecked}, "no se pudo calcular"},
      {"a build with no record, another archive", other, "", false, {}, "no lleva registro de su archivo"},
  };
  for (const Case& c : cases) {
    FreshSystem s;
    AddEarlierInstallation(s);
    s.files.AddFile(kArchive, c.archive);
    s.platform.archivePin = c.record;
    s.hashes.unavailable = c.noHash;
    s.form.Created();
    const auto filesBefore = s.files.Paths();
    const std::string recordBefore = s.registry.Dump();
    s.files.ClearCalls();
    s.registry.ClearLog();
    // While the install runs, someone tries to put another archive in its place.
    std::vector<bool> replaced;
    if (c.messages.empty())
      s.ui.onProcessMessages = [&] { replaced.push_back(s.files.CreateForWrite(kArchive) != nullptr); };
    s.form.Click(s.form.imgInstalar1);
    s.ui.onProcessMessages = nullptr;

    EXPECT_EQ(s.ui.messages, c.messages) << c.name;
    const bool logged = std::any_of(s.log.events.begin(), s.log.events.end(), [&](const std::string& line) {
      return line.find(c.logFragment) != std::string::npos;
    });
    EXPECT_TRUE(logged) << c.name << ": " << ::testing::PrintToString(s.log.events);
    if (!c.messages.empty()) {
      ExpectRefusedBesideTheExtraction(s, filesBefore, recordBefore, c.name);
      continue;
    }
    EXPECT_EQ(s.files.Content(kInstallFolder + "\\quillfen.exe"),
              c.archive == own ? std::optional<std::string>("MZ game")
                               : std::optional<std::string>("MZ otro juego"))
        << c.name;
    EXPECT_EQ(s.registry.Dword(kGameKey, "Installed"), std::optional<std::uint32_t>(1)) << c.name;
    const Names opened = s.files.PathsOf(Op::kOpenForRead);
    EXPECT_EQ(std::count(opened.begin(), opened.end(), kArchive), 1)
        << c.name << ": the archive is opened once";
    EXPECT_FALSE(replaced.empty()) << c.name;
    EXPECT_TRUE(std::none_of(replaced.begin(), replaced.end(), [](bool b) { return b; }))
        << c.name << ": the archive could be written during the install";
    EXPECT_EQ(s.files.OpenFiles(), 0) << c.name << ": the archive is let go at the end";
  }
}

// A bound build that cannot hold its archive (another program has it open for writing) checks
// nothing, so it installs nothing, and never opens the archive again by name afterwards.
TEST(InstallBoundToItsArchive, AnArchiveItCannotHoldIsNotInstalled) {
  FreshSystem s;
  AddEarlierInstallation(s);
  const std::string own = GameArchive();
  s.files.AddFile(kArchive, own);
  s.platform.archivePin = HexDigest(FakeHashApi::Digest(own));
  s.form.Created();
  const auto filesBefore = s.files.Paths();
  const std::string recordBefore = s.registry.Dump();
  s.files.ClearCalls();
  s.registry.ClearLog();
  s.files.Refuse(Op::kOpenForRead, kArchive);
  s.form.Click(s.form.imgInstalar1);

  EXPECT_EQ(s.ui.messages, Names{texts::kArchiveUnchecked});
  EXPECT_TRUE(std::any_of(s.log.events.begin(), s.log.events.end(), [](const std::string& line) {
    return line.find("no se pudo abrir y retener") != std::string::npos;
  })) << ::testing::PrintToString(s.log.events);
  ExpectNothingChanged(s, filesBefore, recordBefore, "an archive it cannot hold");
  const Names opened = s.files.PathsOf(Op::kOpenForRead);
  EXPECT_EQ(std::count(opened.begin(), opened.end(), kArchive), 1) << "the archive is asked for once";
  EXPECT_EQ(s.files.OpenFiles(), 0);
}

// A refusal known only once the game is unpacked beside the earlier one puts the record back as the
// install found it, whatever it held: the mark "Installed" = 0 came before the extraction.
TEST(InstallBoundToItsArchive, ARefusalPutsTheRecordBackAsItWas) {
  const std::string own = GameArchive();
  const std::string other = ZipBuilder().Add("quillfen.exe", "MZ otro juego").Bytes();
  struct Case {
    const char* name;
    std::function<void(FakeRegistry&)> arrange;
  };
  const Case cases[] = {
      // The 32-bit view's key is there on every 64-bit Windows.
      {"no record at all", [](FakeRegistry& r) { r.AddKey("HKLM\\SOFTWARE\\WOW6432Node"); }},
      {"only the maker key", [](FakeRegistry& r) { r.PutText(kMakerKey, "Path", kTarnwickFolder); }},
      {"an install cut off",
       [](FakeRegistry& r) {
         r.PutDword(kGameKey, "Installed", 0);
         r.PutText(kGameKey, "Path", kInstallFolder);
       }},
      {"a game key without \"Installed\"",
       [](FakeRegistry& r) { r.PutText(kGameKey, "Path", kInstallFolder); }},
      {"\"Installed\" as the text 1", [](FakeRegistry& r) { r.PutText(kGameKey, "Installed", "1"); }},
      {"\"Installed\" as 8 bytes of REG_DWORD",
       [](FakeRegistry& r) {
         r.PutValue(kGameKey, "Installed", kRegDword, {1, 0, 0, 0, 0, 0, 0, 0});
       }},
  };
  for (const Case& c : cases) {
    FreshSystem s;
    s.files.AddFile(kInstallFolder + "\\quillfen.exe", "MZ old game");
    c.arrange(s.registry);
    s.files.AddFile(kArchive, other);
    s.platform.archivePin = HexDigest(FakeHashApi::Digest(own));
    s.form.Created();
    const auto filesBefore = s.files.Paths();
    const std::string recordBefore = s.registry.Dump();
    s.files.ClearCalls();
    s.form.Click(s.form.imgInstalar1);
    EXPECT_EQ(s.ui.messages, Names{texts::kArchiveNotTheDistributions}) << c.name;
    EXPECT_EQ(s.registry.Dump(), recordBefore) << c.name;
    EXPECT_EQ(s.files.Paths(), filesBefore) << c.name;
    EXPECT_TRUE(s.files.PathsOf(Op::kRename).empty()) << c.name;
  }
}

// The check runs beside the extraction, and the swap waits for its verdict: the extraction reports
// while the hash is not over, and when the earlier folder is first renamed the digest is taken and
// the record says "not installed".
TEST(InstallBoundToItsArchive, TheHashRunsBesideTheExtractionAndTheSwapWaitsForIt) {
  FreshSystem s;
  AddEarlierInstallation(s);
  s.registry.PutText(kGameKey, "Installed", "1");  // a damaged record, which offers Install
  const std::string own = GameArchive();
  s.platform.archivePin = HexDigest(FakeHashApi::Digest(own));
  // The hash takes its first piece only once the extraction has reported: were it run before the
  // extraction, it would wait here in vain.
  std::atomic<bool> extractionReported{false}, waitedInVain{false};
  s.hashes.onUpdate = [&] {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!extractionReported && std::chrono::steady_clock::now() < deadline) std::this_thread::yield();
    waitedInVain = !extractionReported;
  };
  s.ui.onProcessMessages = [&] { extractionReported = true; };
  std::optional<int> digestsAtSwap;
  std::optional<std::uint32_t> recordAtSwap;
  s.files.beforeChange = [&](Op op, const std::string& path) {
    if (op == Op::kRename && path == kInstallFolder && !digestsAtSwap) {
      digestsAtSwap = s.hashes.finished.load();
      recordAtSwap = s.registry.Dword(kGameKey, "Installed");
    }
  };
  s.ClickInstall();
  s.files.beforeChange = nullptr;
  EXPECT_FALSE(waitedInVain) << "the hash ran before the extraction";
  EXPECT_TRUE(s.ui.messages.empty()) << ::testing::PrintToString(s.ui.messages);
  EXPECT_EQ(digestsAtSwap, std::optional<int>(1)) << "the earlier folder was renamed before the verdict";
  EXPECT_EQ(recordAtSwap, std::optional<std::uint32_t>(0))
      << "the record did not say \"not installed\" at the swap";
  EXPECT_EQ(s.files.Content(kInstallFolder + "\\quillfen.exe"), std::optional<std::string>("MZ game"));
  EXPECT_EQ(s.registry.Dword(kGameKey, "Installed"), 1u);
  // The log keeps the check's line, with its own time.
  EXPECT_TRUE(std::any_of(s.log.events.begin(), s.log.events.end(), [](const std::string& line) {
    return line.find("es el archivo de esta distribución (SHA-256 ") != std::string::npos &&
           line.find(" ms)") != std::string::npos;
  })) << ::testing::PrintToString(s.log.events);
}

// An archive that is not the distribution's is told as such, and only so, whatever else is wrong
// with it: the verdict comes before what the look at the archive, the drive or the extraction finds.
TEST(InstallBoundToItsArchive, ARefusedArchiveIsToldAsSuchWhateverElseIsWrongWithIt) {
  const std::string own = GameArchive();
  struct Case {
    const char* name;
    std::string archive;
    std::function<void(FreshSystem&)> arrange;
  };
  std::string broken = own;
  broken[broken.find("MZ game") + 1] ^= 0x01;  // a stored entry's byte: its CRC no longer holds
  const Case cases[] = {
      {"no ZIP archive at all", std::string(5000, 'x'), [](FreshSystem&) {}},
      {"an archive cut short", own.substr(0, own.size() / 2), [](FreshSystem&) {}},
      {"an entry whose CRC does not hold", broken, [](FreshSystem&) {}},
      {"an archive without the game", ZipBuilder().Add("leeme.htm", "hola").Bytes(), [](FreshSystem&) {}},
      {"a drive too small for it", ZipBuilder().Add("quillfen.exe", std::string(4096, 'g')).Bytes(),
       [](FreshSystem& s) { s.files.SetFreeSpace("C:", 100); }},
  };
  for (const Case& c : cases) {
    FreshSystem s;
    AddEarlierInstallation(s);
    s.files.AddFile(kArchive, c.archive);
    c.arrange(s);
    s.platform.archivePin = HexDigest(FakeHashApi::Digest(own));
    s.form.Created();
    const auto filesBefore = s.files.Paths();
    const std::string recordBefore = s.registry.Dump();
    s.form.Click(s.form.imgInstalar1);
    EXPECT_EQ(s.ui.messages, Names{texts::kArchiveNotTheDistributions}) << c.name;
    EXPECT_EQ(s.files.Paths(), filesBefore) << c.name;
    EXPECT_EQ(s.registry.Dump(), recordBefore) << c.name;
    EXPECT_EQ(VisibleElements(s.form), (Names{"CoolForm1", "imgInstalar1", "imgSalir1"})) << c.name;
  }
}

TEST(InstallReadsItsArchive, ThroughOneOpenFileAndItsDirectoryOnce) {
  // Larger than the end of a file the directory's reader looks in, so that its reads start past 0
  // and end at the file's end, where no hash or extraction read of this archive ends.
  std::string noise(100000, '\0');
  for (std::size_t i = 0; i < noise.size(); ++i) noise[i] = static_cast<char>((i * 7919u) >> 5);
  const std::string archive = ZipBuilder().Add("quillfen.exe", "MZ game").Add("datos.bin", noise).Bytes();
  for (const bool bound : {false, true}) {
    const char* name = bound ? "a build with a pin" : "a build with none";
    FreshSystem s;
    s.files.AddFile(kArchive, archive);
    if (bound) s.platform.archivePin = HexDigest(FakeHashApi::Digest(archive));
    int directoryReads = 0;
    s.files.onRead = [&](std::uint64_t offset, std::size_t count, std::uint64_t size) {
      if (offset > 0 && offset + count == size) ++directoryReads;
    };
    s.ClickInstall();
    s.files.onRead = nullptr;
    EXPECT_EQ(s.files.Content(kInstallFolder + "\\quillfen.exe"), std::optional<std::string>("MZ game"))
        << name;
    EXPECT_EQ(directoryReads, 1) << name << ": the directory is read once per install";
    const Names opened = s.files.PathsOf(Op::kOpenForRead);
    EXPECT_EQ(std::count(opened.begin(), opened.end(), kArchive), 1)
        << name << ": the archive is opened once";
    EXPECT_EQ(s.files.OpenFiles(), 0) << name << ": the archive is let go at the end";
  }
}

TEST(InstallOverAnEarlierOne, TooSmallADriveIsToldBeforeAnythingIsDeleted) {
  constexpr std::uint64_t kMb = 1024 * 1024;
  struct Case {
    const char* name;
    std::size_t earlierBytes;                // what the saved game of the earlier installation holds
    std::optional<std::uint64_t> freeBytes;  // on C:
    std::string message;                     // empty: the install goes ahead
  };
  const Case cases[] = {
      {"2.5 MB free, 11 bytes to replace", 0, 5 * kMb / 2,
       "No hay espacio suficiente en el disco: el juego necesita 3 MB y quedan 2 MB libres."},
      {"2.5 MB free, 0.2 MB to replace", kMb / 5, 5 * kMb / 2,
       "No hay espacio suficiente en el disco: el juego necesita 3 MB y quedan 2 MB libres."},
      // The earlier installation stays until the new one is whole: its room is not counted.
      {"2.5 MB free, 1 MB to replace", kMb, 5 * kMb / 2,
       "No hay espacio suficiente en el disco: el juego necesita 3 MB y quedan 2 MB libres."},
      {"3.5 MB free, 1 MB to replace", kMb, 7 * kMb / 2, ""},
      {"no room at all", 0, 0,
       "No hay espacio suficiente en el disco: el juego necesita 3 MB y quedan 0 MB libres."},
      {"exactly the room the game needs", 0, 3 * kMb, ""},
      {"a byte short of it", 0, 3 * kMb - 1,
       "No hay espacio suficiente en el disco: el juego necesita 3 MB y quedan 2 MB libres."},
      {"free space that cannot be told", 0, std::nullopt, ""},
  };
  // 3 MB of game, which deflate packs into a few KB.
  const std::string bigGame = ZipBuilder()
                                  .Add("quillfen.exe", "MZ game")
                                  .Add("datos/mundo.dat", std::string(3 * kMb - 7, 'm'), true)
                                  .Bytes();
  for (const auto& c : cases) {
    FreshSystem s;
    s.files.AddFile(kArchive, bigGame);
    AddEarlierInstallation(s, c.earlierBytes);  // 11 bytes of game, then the saved game
    s.files.SetFreeSpace("C:", c.freeBytes);
    s.form.Created();
    const auto filesBefore = s.files.Paths();
    const std::string recordBefore = s.registry.Dump();
    s.files.ClearCalls();
    s.registry.ClearLog();
    s.form.Click(s.form.imgInstalar1);
    if (c.message.empty()) {
      EXPECT_TRUE(s.ui.messages.empty()) << c.name << ": " << ::testing::PrintToString(s.ui.messages);
      EXPECT_EQ(s.registry.Dword(kGameKey, "Installed"), 1u) << c.name;
      EXPECT_EQ(s.files.Content(kInstallFolder + "\\quillfen.exe"), "MZ game") << c.name;
      continue;
    }
    EXPECT_EQ(s.ui.messages, (Names{c.message})) << c.name;
    ExpectNothingChanged(s, filesBefore, recordBefore, c.name);
  }
}

TEST(InstallFailedExtraction, IsNoInstallation) {
  struct Case {
    const char* name;
    std::string archive;
    Names firstMessages;  // what the archive component said first
    Names lastMessages;   // and what the install said last
  };
  std::string flipped = GameArchive();
  flipped[flipped.find("MZ game")] ^= 0x01;  // a stored entry's data no longer matches its CRC
  const Case cases[] = {
      {"a damaged entry", flipped, {}, {}},
      {"an empty archive", ZipBuilder().Bytes(), {}, {"El archivo quillfen.zip no contiene el juego."}},
      {"an archive without quillfen.exe",
       ZipBuilder().Add("leeme.htm", "<html/>").Add("datos/", "").Bytes(),
       {},
       {"El archivo quillfen.zip no contiene el juego."}},
      {"quillfen.exe only as a folder",
       ZipBuilder().Add("quillfen.exe/", "").Add("leeme.htm", "x").Bytes(),
       {},
       {"El archivo quillfen.zip no contiene el juego."}},
  };
  for (const auto& c : cases) {
    FreshSystem s;
    s.files.AddFile(kInstallFolder + "\\viejo.txt", "stale");
    s.files.AddFile(kArchive, c.archive);
    s.ClickInstall();
    ASSERT_FALSE(s.ui.messages.empty()) << c.name;
    for (std::size_t i = 0; i < c.firstMessages.size(); ++i)
      EXPECT_EQ(s.ui.messages.at(i), c.firstMessages[i]) << c.name;
    if (!c.lastMessages.empty()) {
      EXPECT_EQ(Names(s.ui.messages.end() - c.lastMessages.size(), s.ui.messages.end()), c.lastMessages)
          << c.name << ": " << ::testing::PrintToString(s.ui.messages);
    }
    EXPECT_TRUE(s.ui.errorReports.empty()) << c.name;
    EXPECT_EQ(s.registry.Dword(kGameKey, "Installed"), 0u) << c.name;
    EXPECT_FALSE(s.registry.FindValue(kGameKey, "Path").has_value()) << c.name;
    EXPECT_FALSE(s.registry.FindValue(kMakerKey, "Date").has_value()) << c.name;
    EXPECT_TRUE(s.links.objects.empty()) << c.name;
    // The earlier installation is as it was, and nothing of the new one is left beside it.
    EXPECT_EQ(s.files.Content(kInstallFolder + "\\viejo.txt"), "stale") << c.name;
    EXPECT_EQ(TarnwickFolderNames(s.files), Names{"Quillfen"}) << c.name << "\n" << s.files.Dump();
    EXPECT_EQ(s.files.CurrentFolder(), "C:\\dist") << c.name;
    EXPECT_EQ(VisibleElements(s.form), (Names{"CoolForm1", "imgInstalar1", "imgSalir1"})) << c.name;
    EXPECT_EQ(s.form.ControlAt(240, 90), &s.form.imgInstalar1) << c.name;
    EXPECT_EQ(s.registry.OpenHandleCount(), 0) << c.name;
  }
}

TEST_F(InstallTest, AnErrorThrownDuringTheExtractionStillGivesBackTheFolderAndRemovesTheTemporaryOne) {
  form.Created();
  ui.onProcessMessages = [&] {
    if (!files.PathsOf(Op::kCreateForWrite).empty()) throw std::runtime_error("sin memoria");
  };
  form.Click(form.imgInstalar1);
  EXPECT_EQ(files.CurrentFolder(), "C:\\dist");
  EXPECT_FALSE(files.Exists(kInstallFolder + "\\Temp")) << files.Dump();
  EXPECT_NE(registry.Dword(kGameKey, "Installed"), 1u);
  EXPECT_EQ(registry.OpenHandleCount(), 0);
  EXPECT_EQ(host.busyReasons.back(), "");
}

TEST(BusySequence, TheWindowDoesNotCloseWhileASequenceRuns) {
  struct Case {
    const char* name;
    bool installedFirst;
    const char* reason;
  };
  const Case cases[] = {
      {"install", false, "Instalando Quillfen…"},
      {"uninstall", true, "Desinstalando Quillfen…"},
  };
  for (const auto& c : cases) {
    FreshSystem s;
    if (c.installedFirst) s.ClickInstall();
    s.host.busyReasons.clear();
    Names refusals;
    // A close asked for (Alt+F4, the taskbar) whenever the sequence lets messages run or shows a box.
    auto askToClose = [&] {
      refusals.push_back(std::string(s.form.BusyReason()) + (s.form.CloseRequested() ? " closed" : " kept"));
    };
    s.ui.onProcessMessages = askToClose;
    s.ui.onShowMessage = [&](const std::string&) { askToClose(); };
    s.form.Click(*s.form.ControlAt(240, 90));
    ASSERT_FALSE(refusals.empty()) << c.name;
    for (const std::string& r : refusals) EXPECT_EQ(r, std::string(c.reason) + " kept") << c.name;
    EXPECT_EQ(s.host.busyReasons, (Names{c.reason, ""})) << c.name;
    // The uninstall closes the window itself at its end, once; the install leaves it open.
    EXPECT_EQ(s.host.closeCalls, c.installedFirst ? 1 : 0) << c.name;
    s.ui.onProcessMessages = nullptr;
    s.ui.onShowMessage = nullptr;
  }
}

TEST_F(InstallTest, WhenIdleACloseIsExit) {
  form.Created();
  EXPECT_TRUE(form.CloseRequested());
  EXPECT_EQ(host.closeCalls, 1);
  EXPECT_TRUE(host.busyReasons.empty());
}

TEST_F(InstallTest, AClickQueuedWhileBusyRunsAtTheFinalPump) {
  form.Created();
  // What a click at the Exit place would reach each time messages run.
  Names reached;
  bool clicked = false;
  ui.onProcessMessages = [&] {
    TControl* target = form.ControlAt(320, 130);
    reached.push_back(target->Name());
    if (!clicked && target == &form.imgSalir1) {
      clicked = true;
      EXPECT_EQ(registry.Dword(kGameKey, "Installed"), 1u) << "the record is written before the pump";
      form.Click(*target);
    }
  };
  form.Click(form.imgInstalar1);
  ASSERT_GE(reached.size(), 2u);
  EXPECT_EQ(reached.back(), "imgSalir1");
  EXPECT_TRUE(
      std::all_of(reached.begin(), reached.end() - 1, [](const std::string& n) { return n == "CoolForm1"; }))
      << "no live button while the archive is unpacked: " << ::testing::PrintToString(reached);
  EXPECT_EQ(host.closeCalls, 1);
  EXPECT_EQ(registry.OpenHandleCount(), 0);
}

TEST_F(InstallTest, KeysQueuedWhileBusyReachOnlyWhatIsLiveAtThePump) {
  form.Created();
  // Each time messages run, a keyboard user presses Tab, Space, Enter and Esc while no button is
  // live, and Esc once one is: only the final pump, after the installed look is back, has one.
  std::vector<std::string> reached;
  ui.onProcessMessages = [&] {
    if (!form.TabOrder().empty()) {
      reached.push_back(form.KeyDown(Key::Escape) ? "Esc reached Exit" : "Esc reached nothing");
      return;
    }
    std::string turn;
    for (Key key : {Key::Tab, Key::Space, Key::Enter, Key::Escape}) turn += form.KeyDown(key) ? "+" : "-";
    reached.push_back(turn);
  };
  // A keyboard user's install: Enter on the focused Install button.
  ASSERT_EQ(form.Focused(), &form.imgInstalar1);
  form.KeyDown(Key::Enter);
  ASSERT_GE(reached.size(), 2u);
  EXPECT_TRUE(
      std::all_of(reached.begin(), reached.end() - 1, [](const std::string& t) { return t == "----"; }))
      << "no key reaches anything while the archive is unpacked: " << ::testing::PrintToString(reached);
  EXPECT_EQ(reached.back(), "Esc reached Exit");
  EXPECT_EQ(registry.Dword(kGameKey, "Installed"), 1u);
  EXPECT_EQ(host.closeCalls, 1);
}

TEST_F(InstallTest, InstallThenUninstallInTheSameRunRemovesTheFolder) {
  ClickInstall();
  form.Click(*form.ControlAt(240, 90));  // Uninstall now stands there
  EXPECT_EQ(ui.messages, (Names{"El juego ha sido desinstalado"}));
  EXPECT_FALSE(files.Exists(kInstallFolder)) << files.Dump();
  EXPECT_FALSE(files.Exists(kMenuFolder));
  EXPECT_FALSE(files.Exists(kDesktop + "\\Quillfen.lnk"));
  EXPECT_FALSE(registry.KeyExists(kGameKey));
  EXPECT_TRUE(registry.KeyExists(kMakerKey));
}

}  // namespace
}  // namespace qf

namespace qf {
namespace {

// The archive's own "Temp" folder and a file named "temp" are the game's, like any other entry; the
// extraction's temporary folder is elsewhere and leaves nothing behind.
TEST(InstallTempEntries, InstallLikeAnyOtherAndStay) {
  struct Case {
    const char* name;
    std::string archive;
    std::vector<std::pair<std::string, std::string>> installed;  // below the installation folder
  };
  const Case cases[] = {
      {"a Temp folder with a saved game and a sub-folder",
       ZipBuilder()
           .Add("quillfen.exe", "MZ")
           .Add("Temp/partida.sav", "p1")
           .Add("Temp/sub/x.txt", "x", true)
           .Bytes(),
       {{"\\Temp\\partida.sav", "p1"}, {"\\Temp\\sub\\x.txt", "x"}}},
      {"a file named temp",
       ZipBuilder().Add("quillfen.exe", "MZ").Add("temp", "t").Bytes(),
       {{"\\temp", "t"}}},
  };
  for (const Case& c : cases) {
    FreshSystem t;
    t.files.AddFile(kArchive, c.archive);
    t.ClickInstall();
    EXPECT_EQ(t.ui.messages, Names{}) << c.name;
    for (const auto& [inside, content] : c.installed)
      EXPECT_EQ(t.files.Content(kInstallFolder + inside), content) << c.name << ": " << inside << "\n"
                                                                   << t.files.Dump();
    EXPECT_EQ(t.registry.Dword(kGameKey, "Installed"), 1u) << c.name;
    Names underTemp;
    for (const auto& p : t.files.Paths())
      if (p.rfind(kTempRoot + "\\", 0) == 0 && p != kTempRoot + "\\") underTemp.push_back(p);
    EXPECT_EQ(underTemp, Names{}) << c.name;
  }
}

TEST_F(InstallTest, AFolderLinkOfTheEarlierInstallationGoesAsALink) {
  files.AddDrive("D:");
  files.AddFile("D:\\Fuera\\mío.txt", "mine");
  files.AddFile(kInstallFolder + "\\datos\\mío.txt", "mine");  // D:\Fuera, seen through the link
  files.SetAttributes(kInstallFolder + "\\datos", kAttrDirectory | kAttrReparsePoint);
  ClickInstall();
  EXPECT_EQ(files.Content("D:\\Fuera\\mío.txt"), "mine");
  EXPECT_FALSE(files.Exists(kInstallFolder + "\\datos\\mío.txt")) << files.Dump();
  EXPECT_EQ(files.Attributes(kInstallFolder + "\\datos") & kAttrReparsePoint, 0u);
  EXPECT_EQ(files.Content(kInstallFolder + "\\datos\\niveles\\nivel1.txt"), std::string(5000, 'n'));
  // Nothing was deleted through the link: the one file removed is the swap's note beside the game.
  EXPECT_EQ(files.PathsOf(Op::kRemoveFile), Names{kTarnwickFolder + "\\~Quillfen-swap"});
}

}  // namespace
}  // namespace qf

namespace qf {
namespace {

// An earlier installation whose record says "not installed", and a new archive: Install replaces it.
struct Reinstall : FreshSystem {
  Reinstall() {
    AddEarlierInstallation(*this);
    form.Created();
    filesBefore = files.Paths();
    recordBefore = registry.Dump();
    files.ClearCalls();
  }
  void ExpectEarlierGameAsItWas(const std::string& name) {
    EXPECT_EQ(files.Paths(), filesBefore) << name << "\n" << files.Dump();
    EXPECT_EQ(files.Content(kInstallFolder + "\\quillfen.exe"), "MZ old game") << name;
    EXPECT_EQ(files.Content(kInstallFolder + "\\datos\\partidas\\partida1.sav"), std::string(100, 's'))
        << name;
  }
  std::vector<std::string> filesBefore;
  std::string recordBefore;
};

TEST(InstallOverAnEarlierOne, WhatKeepsTheSwapFromHappeningKeepsTheEarlierGame) {
  struct Case {
    const char* name;
    std::function<void(FakeFileSystem&)> arrange;
  };
  const Case cases[] = {
      {"a file of the earlier game held by another program",
       [](FakeFileSystem& f) { f.Hold(kInstallFolder + "\\datos\\partidas\\partida1.sav"); }},
      {"the earlier folder refused a rename",
       [](FakeFileSystem& f) { f.Refuse(Op::kRename, kInstallFolder); }},
      {"the new folder refused a rename",
       [](FakeFileSystem& f) {
         f.beforeChange = [&f](Op op, const std::string& path) {
           if (op == Op::kRename && path.find("~Quillfen-new-") != std::string::npos)
             f.Refuse(Op::kRename, path);
         };
       }},
  };
  for (const auto& c : cases) {
    Reinstall s;
    c.arrange(s.files);
    s.form.Click(s.form.imgInstalar1);
    EXPECT_EQ(s.ui.messages, (Names{"Quillfen está en uso. Ciérrelo y vuelva a intentarlo."})) << c.name;
    EXPECT_TRUE(s.ui.errorReports.empty()) << c.name;
    s.ExpectEarlierGameAsItWas(c.name);
    EXPECT_EQ(s.registry.Dword(kGameKey, "Installed"), 0u) << c.name;
    EXPECT_TRUE(s.links.objects.empty()) << c.name;
    EXPECT_EQ(VisibleElements(s.form), (Names{"CoolForm1", "imgInstalar1", "imgSalir1"})) << c.name;
    EXPECT_EQ(s.registry.OpenHandleCount(), 0) << c.name;
  }
}

// The process dies at a step of the replacement (an exception thrown there stands for it); the
// next start finds one whole game in the installation folder and nothing of the run beside it, and
// an install then gives exactly the new archive's tree.
TEST(InstallKilled, TheNextStartFindsAWholeGame) {
  struct Case {
    const char* name;
    std::function<void(Reinstall&)> killAt;
    const char* gameAfterRestart;  // quillfen.exe's content then
  };
  const auto dies = [] { throw std::runtime_error("killed"); };
  const Case cases[] = {
      // The archive component catches what its events throw, so the death while unpacking comes
      // once the game is unpacked; a half-unpacked staging folder is one of the recovery's cases.
      {"once unpacked",
       [dies](Reinstall& s) {
         s.log.onWrite = [dies](const std::string& event) {
           if (event.find("extracción completa") != std::string::npos) dies();
         };
       },
       "MZ old game"},
      {"before the earlier folder moves aside",
       [dies](Reinstall& s) {
         s.files.beforeChange = [dies](Op op, const std::string&) {
           if (op == Op::kRename) dies();
         };
       },
       "MZ old game"},
      {"between the two renames",
       [dies](Reinstall& s) {
         s.files.beforeChange = [dies](Op op, const std::string& path) {
           if (op == Op::kRename && path.find("~Quillfen-new-") != std::string::npos) dies();
         };
       },
       "MZ old game"},
      {"while the earlier game is deleted",
       [dies](Reinstall& s) {
         s.files.beforeChange = [dies](Op op, const std::string& path) {
           if (op == Op::kRemoveFile && path.find("partida1.sav") != std::string::npos) dies();
         };
       },
       "MZ game"},
  };
  for (const auto& c : cases) {
    Reinstall s;
    c.killAt(s);
    s.form.Click(s.form.imgInstalar1);
    ASSERT_EQ(s.ui.errorReports.size(), 1u) << c.name;  // the default error report stands for the death
    s.files.beforeChange = nullptr;
    s.log.onWrite = nullptr;
    s.ui.errorReports.clear();
    s.ui.messages.clear();

    TForm1 restarted(s.host, s.platform);
    restarted.Created();
    EXPECT_EQ(s.files.Content(kInstallFolder + "\\quillfen.exe"), c.gameAfterRestart) << c.name;
    EXPECT_EQ(TarnwickFolderNames(s.files), Names{"Quillfen"}) << c.name << "\n" << s.files.Dump();
    EXPECT_TRUE(s.log.Mentions("restos de una ejecución interrumpida")) << c.name;

    ASSERT_TRUE(restarted.imgInstalar1.Visible()) << c.name;
    restarted.Click(restarted.imgInstalar1);
    EXPECT_TRUE(s.ui.messages.empty()) << c.name << ": " << ::testing::PrintToString(s.ui.messages);
    EXPECT_EQ(s.files.Content(kInstallFolder + "\\quillfen.exe"), "MZ game") << c.name;
    EXPECT_FALSE(s.files.Exists(kInstallFolder + "\\datos\\partidas\\partida1.sav")) << c.name;
    EXPECT_EQ(TarnwickFolderNames(s.files), Names{"Quillfen"}) << c.name;
    EXPECT_EQ(s.registry.Dword(kGameKey, "Installed"), 1u) << c.name;
  }
}

TEST(InstallKilled, AFirstInstallKilledLeavesNothingBesideTheGameAfterTheNextStart) {
  FreshSystem s;  // no record yet: the folder is the one an install would take
  s.files.AddFile(kTarnwickFolder + "\\~Quillfen-new-0000C0DE\\quillfen.exe", "half a game");
  s.form.Created();
  EXPECT_EQ(TarnwickFolderNames(s.files), Names{}) << s.files.Dump();
  EXPECT_TRUE(s.form.imgInstalar1.Visible());
}

}  // namespace
}  // namespace qf

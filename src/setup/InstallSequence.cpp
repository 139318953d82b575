#include <string>

#include "setup/ExtractionTempFolder.h"
#include "setup/GameFolderGuard.h"
#include "setup/LogTexts.h"
#include "setup/RecordKeys.h"
#include "setup/Routines.h"
#include "setup/Settings.h"
#include "setup/TForm1.h"
#include "setup/Texts.h"
#include "setup/UninstallEntry.h"
#include "setup/UserFolderPath.h"
#include "toolkit/ScopeGuard.h"
#include "toolkit/TRegistry.h"

namespace qf {

namespace {

// The folder of the running program, with its trailing backslash.
std::string FolderOf(const std::string& fileName) {
  const auto slash = fileName.find_last_of("\\/");
  return slash == std::string::npos ? std::string() : fileName.substr(0, slash + 1);
}

bool IsFile(FileSystem& files, const std::string& path) {
  const std::uint32_t attributes = files.Attributes(path);
  return attributes != kInvalidAttributes && !IsFolderAttributes(attributes);
}

constexpr const char* kMenuBelowPrograms = "Tarnwick\\Quillfen";

struct Shortcut {
  std::string linkFile, target, workingFolder, description, failureMessage;
};

}  // namespace

void TForm1::imgInstalar1Click(TControl&) {
  SetBusyReason(texts::kBusyInstalling);
  ScopeExit idle([this] { SetBusyReason(""); });
  const std::string exeFolder = FolderOf(platform_.exeFileName);
  EnterInstallBusyLook();
  RevealGauge();
  ShowInfoLabel();

  // One accessor for every registry step; released on the way out, whatever happens.
  TRegistry registry(platform_.registry);
  registry.SetRootKey(kHkeyLocalMachine);
  SetInfoText(texts::kSearchingFolders);

  registry.OpenKey(keys::kCurrentVersion, false);
  const std::string programFilesFolder =
      ExpandEnvRefs(platform_.environment, registry.ReadString("ProgramFilesPath"));
  registry.CloseKey();

  registry.SetRootKey(kHkeyCurrentUser);
  registry.OpenKey(keys::kShellFolders, false);
  const std::string programsFolder = ExpandEnvRefs(platform_.environment, registry.ReadString("Programs"));
  const std::string desktopFolder = ExpandEnvRefs(platform_.environment, registry.ReadString("Desktop"));
  registry.CloseKey();
  SetInfoText(texts::kFoldersFound);
  platform_.log.Write(logtexts::FoldersFound(programFilesFolder, programsFolder, desktopFolder));

  const std::string installFolder = programFilesFolder + "\\Tarnwick\\Quillfen";
  const std::string menuFolder = programsFolder + "\\" + kMenuBelowPrograms;

  // What can be seen to fail now (the archive, the room on the drive) is told before anything is
  // replaced: the earlier installation and its record stay as they were, and Install is offered again.
  if (!ReadyToReplace(exeFolder + "quillfen.zip", installFolder)) {
    platform_.log.Write(logtexts::NotStarted(installFolder));
    LeaveInstallBusyLookUnfinished();
    return;
  }

  // From here until the last registry step, an interrupted install leaves the record saying
  // that the game is not installed.
  registry.SetRootKey(keys::kRecordRoot);
  registry.OpenKey(keys::kGame, true);
  registry.WriteBool("Installed", false);
  registry.CloseKey();

  // Replace any earlier installation, files the user added to it included.
  ShowStageLabel(texts::kUpdatingFolders);
  SetStageText(texts::kUpdatingFolders);
  DeleteGameFolder(platform_.files, platform_.ui, installFolder);
  // Outside the game, so that the archive's own "Temp" entries install like any other.
  const std::string tempFolder = MakeExtractionTempFolder(platform_.files);
  platform_.log.Write(logtexts::ReplacingFolder(installFolder, tempFolder));
  CreateFolderPath(platform_.files, installFolder);

  SetStageText(texts::kInstallingGame);
  platform_.log.Write(logtexts::Extracting(exeFolder + "quillfen.zip", installFolder));
  const std::uint64_t extractionStart = platform_.clock.Milliseconds();
  bool extracted = false;
  {
    // The extraction makes the installation folder the current one; take it back, or an
    // uninstall in this same run could not remove that folder. Then the temporary folder goes.
    // Both happen however the extraction ends, an error thrown from inside it included.
    const std::string currentFolder = platform_.files.CurrentFolder();
    ScopeExit cleanUp([&] {
      platform_.files.SetCurrentFolder(currentFolder);
      DeleteFolder(platform_.files, platform_.ui, tempFolder);
    });
    ZipMaster1.TempDir = tempFolder;
    ZipMaster1.SetZipFilename(exeFolder + "quillfen.zip");
    ZipMaster1.ExtrBaseDir = installFolder;
    extracted = ZipMaster1.RunExtraction();
  }
  platform_.taskbar.Clear();
  platform_.log.Write(logtexts::Extracted(extracted, FilesDone, DoneBytes, TotalBytes,
                                          platform_.clock.Milliseconds() - extractionStart));

  // A whole archive without the game in it (an empty one, say) is no installation either.
  if (extracted && !IsFile(platform_.files, installFolder + "\\quillfen.exe")) {
    platform_.ui.ShowMessage(texts::kArchiveLacksGame);
    extracted = false;
  }
  if (!extracted) {
    // The archive component has told the user what went wrong. A partial game is no
    // installation: take it away, leave the record at "not installed", and offer Install again.
    platform_.log.Write(logtexts::Unfinished(installFolder));
    DeleteGameFolder(platform_.files, platform_.ui, installFolder);
    LeaveInstallBusyLookUnfinished();
    return;
  }

  LeaveInstallBusyLook();

  platform_.log.Write(logtexts::MakingShortcuts(menuFolder, desktopFolder));
  // Under the user's Programs, where another program may have put a link to elsewhere: the
  // menu's links go only into folders that are plain, made by an install.
  const bool menuReady = MakeUserFolderPath(platform_.files, programsFolder, kMenuBelowPrograms);
  const std::string game = installFolder + "\\quillfen.exe";
  const Shortcut shortcuts[] = {
      {menuFolder + "\\Jugar.lnk", game, installFolder, "Jugar Quillfen", texts::kShortcutGameFailed},
      {desktopFolder + "\\Quillfen.lnk", game, installFolder, "Jugar Quillfen",
       texts::kShortcutDesktopFailed},
      {menuFolder + "\\Ayuda.lnk", installFolder + "\\leeme.htm", installFolder, "Ayuda del juego",
       texts::kShortcutHelpFailed},
      {menuFolder + "\\visitar " + kMakerSiteHost + ".lnk", kMakerSiteUrl, "",
       std::string("Visitar ") + kMakerSiteHost, texts::kShortcutSiteFailed + std::string(kMakerSiteHost)},
      {menuFolder + "\\visitar " + kSecondSiteHost + ".lnk", kSecondSiteUrl, "",
       std::string("Visitar ") + kSecondSiteHost, texts::kShortcutSiteFailed + std::string(kSecondSiteHost)},
  };
  for (const Shortcut& shortcut : shortcuts) {
    const bool inMenu = shortcut.linkFile.compare(0, menuFolder.size() + 1, menuFolder + "\\") == 0;
    if ((inMenu && !menuReady) || !CreateShortcut(platform_.links, shortcut.workingFolder, shortcut.target,
                                                  shortcut.linkFile, shortcut.description)) {
      platform_.ui.ShowMessage(shortcut.failureMessage);
    }
  }

  registry.SetRootKey(keys::kRecordRoot);
  registry.OpenKey(keys::kMaker, true);
  registry.WriteString("Path", programFilesFolder + "\\Tarnwick");
  registry.WriteString("Date", platform_.clock.ShortDateText());
  registry.CloseKey();

  registry.OpenKey(keys::kGame, true);
  registry.WriteBool("Installed", true);
  registry.WriteString("Path", installFolder);
  registry.WriteString("ProgramPath", menuFolder);
  registry.WriteString("Date", platform_.clock.ShortDateText());
  registry.CloseKey();
  RegisterWithSettings(platform_, registry, installFolder, TotalBytes);
  platform_.log.Write(logtexts::kInstallFinished);

  // A click queued on Uninstall or Exit meanwhile runs here.
  platform_.ui.ProcessMessages();
}

}  // namespace qf

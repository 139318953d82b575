#include <string>

#include "setup/RecordKeys.h"
#include "setup/Routines.h"
#include "setup/Settings.h"
#include "setup/TForm1.h"
#include "setup/Texts.h"
#include "toolkit/ScopeGuard.h"
#include "toolkit/TRegistry.h"

namespace qf {

namespace {

// The folder of the running program, with its trailing backslash.
std::string FolderOf(const std::string& fileName) {
  const auto slash = fileName.find_last_of("\\/");
  return slash == std::string::npos ? std::string() : fileName.substr(0, slash + 1);
}

struct Shortcut {
  std::string linkFile, target, workingFolder, description, failureMessage;
};

}  // namespace

void TForm1::imgInstalar1Click(TControl&) {
  const std::string exeFolder = FolderOf(platform_.exeFileName);
  EnterInstallBusyLook();
  RevealGauge();
  ShowInfoLabel();

  // One accessor for every registry step; released on the way out, whatever happens.
  TRegistry registry(platform_.registry);
  registry.SetRootKey(kHkeyLocalMachine);
  SetInfoText(texts::kSearchingFolders);

  // From here until the last registry step, an interrupted install leaves the record saying
  // that the game is not installed.
  registry.OpenKey(keys::kGame, true);
  registry.WriteBool("Installed", false);
  registry.CloseKey();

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

  const std::string installFolder = programFilesFolder + "\\Tarnwick\\Quillfen";
  const std::string tempFolder = installFolder + "\\Temp";
  const std::string menuFolder = programsFolder + "\\Tarnwick\\Quillfen";

  // Replace any earlier installation, files the user added to it included.
  ShowStageLabel(texts::kUpdatingFolders);
  SetStageText(texts::kUpdatingFolders);
  DeleteFolder(platform_.files, platform_.ui, installFolder);
  CreateFolderPath(platform_.files, tempFolder);
  CreateFolderPath(platform_.files, installFolder);

  SetStageText(texts::kInstallingGame);
  ZipMaster1.TempDir = tempFolder;
  ZipMaster1.SetZipFilename(exeFolder + "quillfen.zip");
  ZipMaster1.ExtrBaseDir = installFolder;
  // The extraction makes the installation folder the current one; take it back, or an
  // uninstall in this same run could not remove that folder.
  bool extracted = false;
  {
    const ScopeExit giveBackFolder(
        [this, folder = platform_.files.CurrentFolder()] { platform_.files.SetCurrentFolder(folder); });
    extracted = ZipMaster1.RunExtraction();
  }
  DeleteFolder(platform_.files, platform_.ui, tempFolder);

  if (!extracted) {
    // The archive component has told the user what went wrong. A partial game is no
    // installation: take it away, leave the record at "not installed", and offer Install again.
    DeleteFolder(platform_.files, platform_.ui, installFolder);
    LeaveInstallBusyLookUnfinished();
    return;
  }

  LeaveInstallBusyLook();

  CreateFolderPath(platform_.files, menuFolder);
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
    if (!CreateShortcut(platform_.links, shortcut.workingFolder, shortcut.target, shortcut.linkFile,
                        shortcut.description)) {
      platform_.ui.ShowMessage(shortcut.failureMessage);
    }
  }

  registry.SetRootKey(kHkeyLocalMachine);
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

  // A click queued on Uninstall or Exit meanwhile runs here.
  platform_.ui.ProcessMessages();
}

}  // namespace qf

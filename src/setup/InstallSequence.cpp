#include <string>

#include "platform/PathText.h"
#include "setup/ExtractionTempFolder.h"
#include "setup/GameFolderGuard.h"
#include "setup/GameShortcuts.h"
#include "setup/InstallationRecord.h"
#include "setup/LogTexts.h"
#include "setup/Routines.h"
#include "setup/SystemFolders.h"
#include "setup/TForm1.h"
#include "setup/Texts.h"
#include "setup/UninstallEntry.h"
#include "setup/UserFolderPath.h"
#include "toolkit/ScopeGuard.h"
#include "toolkit/TRegistry.h"

namespace qf {

namespace {

bool IsFile(FileSystem& files, const std::string& path) {
  const std::uint32_t attributes = files.Attributes(path);
  return attributes != kInvalidAttributes && !IsFolderAttributes(attributes);
}

// The game's menu folder, below the user's Programs.
constexpr const char* kMenuBelowPrograms = "Tarnwick\\Quillfen";

}  // namespace

// The install's steps in their order; each writes its line to the log.
void TForm1::imgInstalar1Click(TControl&) {
  SetBusyReason(texts::kBusyInstalling);
  ScopeExit idle([this] { SetBusyReason(""); });
  platform_.log.Write(logtexts::InstallStarted(FolderOf(platform_.exeFileName)));
  const std::string archive = FolderWithSeparatorOf(platform_.exeFileName) + "quillfen.zip";
  EnterInstallBusyLook();
  RevealGauge();
  ShowInfoLabel();

  // One accessor for every registry step; released on the way out, whatever happens.
  TRegistry registry(platform_.registry);
  InstallationRecord record(registry);
  SetInfoText(texts::kSearchingFolders);
  const InstallFolders system = ReadInstallFolders(registry, platform_.environment);
  SetInfoText(texts::kFoldersFound);
  platform_.log.Write(logtexts::FoldersFound(system.programFiles, system.programs, system.desktop));
  const std::string installFolder = system.programFiles + "\\Tarnwick\\Quillfen";
  const std::string menuFolder = JoinPath(system.programs, kMenuBelowPrograms);

  // What can be seen to fail now (the archive, the room on the drive) is told before anything is
  // replaced: the earlier installation and its record stay as they were, and Install is offered again.
  if (!ReadyToReplace(archive, installFolder)) {
    platform_.log.Write(logtexts::NotStarted(installFolder));
    LeaveInstallBusyLookUnfinished();
    return;
  }

  // From here until the installation is recorded, an interrupted install leaves the record saying
  // that the game is not installed.
  record.MarkNotInstalled();
  const std::string tempFolder = ClearGameFolder(installFolder);
  if (!UnpackGame(archive, installFolder, tempFolder)) {
    // The user has been told what went wrong. A partial game is no installation: take it away,
    // leave the record at "not installed", and offer Install again.
    platform_.log.Write(logtexts::Unfinished(installFolder));
    DeleteGameFolder(platform_.files, platform_.ui, installFolder);
    LeaveInstallBusyLookUnfinished();
    return;
  }
  LeaveInstallBusyLook();

  MakeShortcuts(installFolder, menuFolder, system.desktop);

  record.RecordInstallation({system.programFiles + "\\Tarnwick", installFolder, menuFolder}, platform_.clock);
  platform_.log.Write(logtexts::Recorded(record::kGameKey));
  RegisterWithSettings(platform_, record, installFolder, TotalBytes);
  platform_.log.Write(logtexts::kInstallFinished);

  // A click queued on Uninstall or Exit meanwhile runs here.
  platform_.ui.ProcessMessages();
}

std::string TForm1::ClearGameFolder(const std::string& installFolder) {
  // Replace any earlier installation, files the user added to it included.
  ShowStageLabel(texts::kUpdatingFolders);
  SetStageText(texts::kUpdatingFolders);
  DeleteGameFolder(platform_.files, platform_.ui, installFolder);
  // Outside the game, so that the archive's own "Temp" entries install like any other.
  const std::string tempFolder = MakeExtractionTempFolder(platform_.files);
  platform_.log.Write(logtexts::ReplacingFolder(installFolder, tempFolder));
  CreateFolderPath(platform_.files, installFolder);
  return tempFolder;
}

bool TForm1::UnpackGame(const std::string& archive, const std::string& installFolder,
                        const std::string& tempFolder) {
  SetStageText(texts::kInstallingGame);
  platform_.log.Write(logtexts::Extracting(archive, installFolder));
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
    ZipMaster1.SetZipFilename(archive);
    ZipMaster1.ExtrBaseDir = installFolder;
    extracted = ZipMaster1.RunExtraction();
  }
  platform_.taskbar.Clear();
  platform_.log.Write(logtexts::Extracted(extracted, FilesDone, DoneBytes, TotalBytes,
                                          platform_.clock.Milliseconds() - extractionStart));

  // A whole archive without the game in it (an empty one, say) is no installation either.
  if (extracted && !IsFile(platform_.files, installFolder + "\\quillfen.exe")) {
    platform_.ui.ShowMessage(texts::kArchiveLacksGame);
    return false;
  }
  return extracted;
}

void TForm1::MakeShortcuts(const std::string& installFolder, const std::string& menuFolder,
                           const std::string& desktopFolder) {
  platform_.log.Write(logtexts::MakingShortcuts(menuFolder, desktopFolder));
  // Under the user's Programs, where another program may have put a link to elsewhere: the
  // menu's links go only into folders that are plain, made by an install.
  const bool menuReady = MakeUserFolderPath(platform_.files, FolderOf(FolderOf(menuFolder)), kMenuBelowPrograms);
  for (const Shortcut& shortcut : GameShortcuts(installFolder, menuFolder, desktopFolder)) {
    if ((shortcut.place == ShortcutPlace::kMenu && !menuReady) ||
        !CreateShortcut(platform_.links, shortcut.workingFolder, shortcut.target, shortcut.linkFile,
                        shortcut.description)) {
      platform_.ui.ShowMessage(shortcut.failureMessage);
    }
  }
}

}  // namespace qf

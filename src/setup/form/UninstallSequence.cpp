#include <exception>
#include <optional>
#include <string>

#include "platform/PathText.h"
#include "setup/form/TForm1.h"
#include "setup/places/GameFolderGuard.h"
#include "setup/places/GameRemoval.h"
#include "setup/places/GameShortcuts.h"
#include "setup/places/StagedInstall.h"
#include "setup/places/UserFolderRemoval.h"
#include "setup/places/UserSideFolder.h"
#include "setup/record/InstallationRecord.h"
#include "setup/record/SystemFolders.h"
#include "setup/texts/LogTexts.h"
#include "setup/texts/Texts.h"
#include "toolkit/ScopeGuard.h"
#include "toolkit/TRegistry.h"

namespace qf {

// The uninstall's steps in their order; each writes its line to the log.
void TForm1::imgDesinstalar1Click(TControl&) {
  SetBusyReason(texts::kBusyUninstalling);
  ScopeExit idle([this] { SetBusyReason(""); });
  platform_.log.Write(logtexts::kUninstallStarted);
  EnterUninstallBusyLook();
  TRegistry registry(platform_.registry);
  InstallationRecord record(registry);

  // The game's folders and its record. What fails here is told, and the rest still runs.
  std::exception_ptr escaped;
  try {
    if (!DeleteRecordedFolders(record)) {
      // Nothing was deleted, the record included: back to Uninstall, for a try once it is closed.
      platform_.ui.ShowMessage(texts::kGameInUse);
      LeaveUninstallBusyLookUnfinished();
      return;
    }
    const InstallationRecord::Forgotten forgotten = record.Forget();
    platform_.log.Write(logtexts::KeysDeleted(forgotten.gameKey, forgotten.settingsEntry));
    if (!forgotten.gameKey) platform_.ui.ShowMessage(texts::kRegistryUpdateFailed);
  } catch (...) {
    escaped = std::current_exception();
  }

  // Runs in every case. The maker key and its values stay.
  DeleteDesktopShortcut(registry);

  if (escaped) std::rethrow_exception(escaped);
  platform_.log.Write(logtexts::kUninstallFinished);
  platform_.ui.ShowMessage(texts::kUninstalled, MessageKind::kSuccess);
  Close();
}

bool TForm1::DeleteRecordedFolders(InstallationRecord& record) {
  try {
    const std::optional<RecordedFolders> folders = record.Folders();
    if (!folders) return true;
    platform_.log.Write(logtexts::DeletingFolders(folders->game, folders->menu));
    // The game's folder first, whole or not at all: a file of it held by another program would stay
    // behind a removed record for good. A missing value is empty text, which deletes nothing.
    GameRemoval removal = GameRemoval::kRemoved;
    // Only below the machine's own program-files folder: a record naming a folder that users may
    // write, or climbing out with "..", is refused as a folder that is no game's.
    if (!folders->game.empty() && !BelowProgramFiles(folders->game)) {
      platform_.log.Write(logtexts::GameFolderNotUnderProgramFiles(folders->game));
      removal = GameRemoval::kNotGameFolder;
    } else if (!folders->game.empty()) {
      std::string heldFile;
      // Run from inside it (the hand-over to a temporary copy failed): its own file cannot go now.
      removal = IsAtOrBelow(FolderOf(platform_.exeFileName), platform_.files.FullPath(folders->game))
                    ? RemoveGameFolderInPlace(platform_.files, platform_.ui, folders->game,
                                              platform_.exeFileName, heldFile)
                    : RemoveGameFolder(platform_.files, platform_.ui, folders->game, heldFile,
                                       RandomNameParts(platform_.random));
      if (removal == GameRemoval::kInUse) {
        platform_.log.Write(logtexts::InUse(folders->game, heldFile));
        return false;
      }
    }
    // A value that names no game folder is refused like a failed deletion, and the rest of the
    // record is not trusted either.
    // The menu folder is the user's: only the install's own names in it go (UserFolderRemoval.h).
    const auto menuRemoved = [this](const std::string& folder) {
      if (folder.empty()) return true;
      // The user's Programs folder, which the record's menu folder lies in.
      const std::string programs = FolderOf(FolderOf(platform_.files.FullPath(folder)));
      const std::string refusal =
          UserSideFolderRefusal(platform_.files, platform_.machineEnvironment, programs);
      if (!refusal.empty()) {
        platform_.log.Write(logtexts::UserSideFolderRefused("programas", programs, refusal));
        return false;
      }
      const UserFolderRemoval menu = RemoveGameMenu(platform_.files, folder);
      if (!menu.stoppedAt.empty()) platform_.log.Write(logtexts::UserFolderNotEntered(menu.stoppedAt));
      for (const std::string& name : menu.notDeleted)
        platform_.ui.ShowMessage(texts::kCannotDeleteFile + name);
      return menu.recognised;
    };
    if (removal == GameRemoval::kNotGameFolder || !menuRemoved(folders->menu)) {
      platform_.ui.ShowMessage(texts::kUninstallFailed);
    }
  } catch (...) {
    platform_.ui.ShowMessage(texts::kUninstallFailed);
  }
  return true;
}

void TForm1::DeleteDesktopShortcut(TRegistry& registry) {
  // The Start menu's shortcuts went with the game's menu folder; the desktop's is the one left.
  const std::string desktopFolder = ReadDesktopFolder(registry, platform_.environment);
  const std::string refusal =
      UserSideFolderRefusal(platform_.files, platform_.machineEnvironment, desktopFolder);
  if (!refusal.empty()) {
    platform_.log.Write(logtexts::UserSideFolderRefused("escritorio", desktopFolder, refusal));
    return;
  }
  for (const Shortcut& shortcut : GameShortcuts("", "", desktopFolder)) {
    if (shortcut.place == ShortcutPlace::kDesktop)
      platform_.log.Write(logtexts::DesktopShortcut(shortcut.linkFile));
  }
  const UserFolderRemoval removal = RemoveDesktopShortcut(platform_.files, desktopFolder);
  if (!removal.stoppedAt.empty()) platform_.log.Write(logtexts::UserFolderNotEntered(removal.stoppedAt));
}

bool TForm1::BelowProgramFiles(const std::string& folder) {
  // The system's folders first; the machine's ProgramFilesPath, where an install may have put the
  // game instead, is read only when they do not hold it.
  if (IsBelowProgramFiles(platform_.files, folder,
                          MachineProgramFilesFolders(platform_.machineEnvironment, "")))
    return true;
  TRegistry registry(platform_.registry);
  const std::string programFilesPath = ReadProgramFilesFolder(registry, platform_.machineEnvironment);
  return IsBelowProgramFiles(platform_.files, folder, {programFilesPath});
}

}  // namespace qf

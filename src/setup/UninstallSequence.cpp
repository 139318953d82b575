#include <exception>
#include <string>

#include "setup/GameFolderGuard.h"
#include "setup/LogTexts.h"
#include "setup/RecordKeys.h"
#include "setup/Routines.h"
#include "setup/StagedInstall.h"
#include "setup/TForm1.h"
#include "setup/Texts.h"
#include "toolkit/ScopeGuard.h"
#include "setup/UninstallEntry.h"
#include "toolkit/TRegistry.h"

namespace qf {

void TForm1::imgDesinstalar1Click(TControl&) {
  SetBusyReason(texts::kBusyUninstalling);
  ScopeExit idle([this] { SetBusyReason(""); });
  EnterUninstallBusyLook();
  TRegistry registry(platform_.registry);

  // The game's folders and its record. What fails here is told, and the rest still runs.
  std::exception_ptr escaped;
  try {
    registry.SetRootKey(keys::kRecordRoot);
    if (registry.OpenKey(keys::kGame, false)) {
      try {
        const std::string gameFolder = registry.ReadString("Path");
        const std::string menuFolder = registry.ReadString("ProgramPath");
        // A file of the game held by another program would stay behind a removed record for good:
        // then nothing is deleted, and the user may try again once that program is closed.
        const std::string heldFile = GameFileInUse(platform_.files, gameFolder);
        if (!heldFile.empty()) {
          platform_.log.Write(logtexts::InUse(gameFolder, heldFile));
          registry.CloseKey();
          platform_.ui.ShowMessage(texts::kGameInUse);
          LeaveUninstallBusyLookUnfinished();
          return;
        }
        platform_.log.Write(logtexts::DeletingFolders(gameFolder, menuFolder));
        // A value that names no game folder is refused like a failed deletion, and the rest of the
        // record is not trusted either. A missing value is empty text, which deletes nothing.
        const auto removed = [this](const std::string& folder) {
          return folder.empty() || DeleteGameFolder(platform_.files, platform_.ui, folder);
        };
        if (!removed(gameFolder) || !removed(menuFolder)) platform_.ui.ShowMessage(texts::kUninstallFailed);
      } catch (...) {
        platform_.ui.ShowMessage(texts::kUninstallFailed);
      }
      registry.CloseKey();
    }
    const bool gameKeyDeleted = registry.DeleteKey(keys::kGame);
    platform_.log.Write(logtexts::KeysDeleted(gameKeyDeleted, DeleteUninstallEntry(registry)));
    if (!gameKeyDeleted) platform_.ui.ShowMessage(texts::kRegistryUpdateFailed);
  } catch (...) {
    escaped = std::current_exception();
  }

  // Runs in every case. The maker key and its values stay.
  registry.CloseKey();
  registry.SetRootKey(kHkeyCurrentUser);
  registry.OpenKey(keys::kShellFolders, false);
  const std::string desktopFolder = ExpandEnvRefs(platform_.environment, registry.ReadString("Desktop"));
  const std::string desktopShortcut = desktopFolder + "\\Quillfen.lnk";
  if (platform_.files.Attributes(desktopShortcut) != kInvalidAttributes)
    platform_.files.RemoveFile(desktopShortcut);
  registry.CloseKey();

  if (escaped) std::rethrow_exception(escaped);
  platform_.log.Write(logtexts::kUninstallFinished);
  platform_.ui.ShowMessage(texts::kUninstalled);
  Close();
}

}  // namespace qf

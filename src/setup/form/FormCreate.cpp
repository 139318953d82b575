#include "setup/form/TForm1.h"
#include "setup/places/GameLayout.h"
#include "setup/places/StagedInstall.h"
#include "setup/record/InstallationRecord.h"
#include "setup/record/SystemFolders.h"
#include "toolkit/TRegistry.h"

namespace qf {

// Installed or not: the game key's "Installed" flag decides which button the window offers.
void TForm1::FormCreate() {
  TRegistry registry(platform_.registry);
  InstallationRecord record(registry);
  const RecordState state = record.State();
  switch (state) {
    case RecordState::kInstalled:
      ShowInstalledLook();
      break;
    case RecordState::kDamaged:
      ShowNotInstalledLook();  // the record cannot be read: offer Install
      break;
    case RecordState::kAbsent:
    case RecordState::kUnderWay:
      break;
  }
  // A run killed while it replaced the game may have left it beside its folder, or moved aside. A
  // first install that was killed has no record yet: then beside the folder an install would take.
  std::string gameFolder = state == RecordState::kAbsent ? std::string() : record.GameFolder();
  if (gameFolder.empty()) {
    const std::string programFiles = ReadProgramFilesFolder(registry, platform_.environment);
    if (!programFiles.empty()) gameFolder = GameFolderIn(programFiles);
  }
  LogRecovery(platform_.log, gameFolder, RecoverInterruptedReplacement(platform_.files, gameFolder));
}

}  // namespace qf

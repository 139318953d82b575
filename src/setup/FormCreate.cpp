#include "setup/TForm1.h"
#include "setup/RecordKeys.h"
#include "setup/Routines.h"
#include "setup/StagedInstall.h"
#include "toolkit/TRegistry.h"

namespace qf {

// Installed or not: the game key's "Installed" flag decides which button the window offers.
void TForm1::FormCreate() {
  TRegistry registry(platform_.registry);
  registry.SetRootKey(keys::kRecordRoot);
  std::string gameFolder;
  if (registry.OpenKey(keys::kGame, false)) {
    try {
      if (registry.ReadBool("Installed")) ShowInstalledLook();
    } catch (...) {
      // Missing, or not a number: the record is damaged, so offer Install.
      ShowNotInstalledLook();
    }
    try {
      gameFolder = registry.ReadString("Path");
    } catch (...) {
      // Not a text: no folder to look beside.
    }
    registry.CloseKey();
  }
  // A run killed while it replaced the game may have left it beside its folder, or moved aside.
  if (gameFolder.empty()) gameFolder = SystemGameFolder(registry);
  LogRecovery(platform_.log, gameFolder, RecoverInterruptedReplacement(platform_.files, gameFolder));
}

// Where an install would put the game: a first install that was killed has no record of it yet.
std::string TForm1::SystemGameFolder(TRegistry& registry) {
  registry.SetRootKey(kHkeyLocalMachine);
  if (!registry.OpenKey(keys::kCurrentVersion, false)) return {};
  std::string programFiles;
  try {
    programFiles = ExpandEnvRefs(platform_.environment, registry.ReadString("ProgramFilesPath"));
  } catch (...) {
    // Not a text: no folder to look in.
  }
  registry.CloseKey();
  return programFiles.empty() ? std::string() : programFiles + "\\Tarnwick\\Quillfen";
}

}  // namespace qf

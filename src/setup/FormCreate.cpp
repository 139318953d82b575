#include "setup/TForm1.h"
#include "setup/RecordKeys.h"
#include "setup/StagedInstall.h"
#include "toolkit/TRegistry.h"

namespace qf {

// Installed or not: the game key's "Installed" flag decides which button the window offers.
void TForm1::FormCreate() {
  TRegistry registry(platform_.registry);
  registry.SetRootKey(keys::kRecordRoot);
  if (!registry.OpenKey(keys::kGame, false)) return;
  try {
    if (registry.ReadBool("Installed")) ShowInstalledLook();
  } catch (...) {
    // Missing, or not a number: the record is damaged, so offer Install.
    ShowNotInstalledLook();
  }
  // A run killed while it replaced the game may have left it beside its folder, or moved aside.
  std::string gameFolder;
  try {
    gameFolder = registry.ReadString("Path");
  } catch (...) {
    // Not a text: no folder to look beside.
  }
  registry.CloseKey();
  LogRecovery(platform_.log, gameFolder, RecoverInterruptedReplacement(platform_.files, gameFolder));
}

}  // namespace qf

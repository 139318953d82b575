#include "setup/TForm1.h"
#include "setup/RecordKeys.h"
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
  registry.CloseKey();
}

}  // namespace qf

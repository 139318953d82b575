#include "setup/InstallationRecord.h"
#include "setup/TForm1.h"
#include "toolkit/TRegistry.h"

namespace qf {

// Installed or not: the game key's "Installed" flag decides which button the window offers.
void TForm1::FormCreate() {
  TRegistry registry(platform_.registry);
  switch (InstallationRecord(registry).State()) {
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
}

}  // namespace qf

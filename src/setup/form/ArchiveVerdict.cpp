#include "setup/form/ArchiveCheckBeside.h"
#include "setup/form/TForm1.h"
#include "setup/texts/LogTexts.h"
#include "setup/texts/Texts.h"

namespace qf {

void TForm1::StartArchiveCheck(const std::string& archive) {
  // The archive is given to the component once; the hash, the check and the extraction read
  // through the file it holds.
  archiveCheck_.reset();
  ZipMaster1.HoldArchive(archive);
  checkedArchive_ = archive;
  verdictLogged_ = refusalTold_ = false;
  std::shared_ptr<InputFile> held = ZipMaster1.SharedHeldArchive();
  // Bound, and the archive could not be held: nothing is checked, so nothing is installed, and
  // nothing opens it by name afterwards.
  archiveNotHeld_ = !platform_.archivePin.empty() && !held;
  if (platform_.archivePin.empty() || !held) return;
  archiveCheck_ =
      std::make_unique<ArchiveCheckBeside>(platform_.hashes, std::move(held), platform_.archivePin);
}

void TForm1::EndArchiveCheck() { archiveCheck_.reset(); }

void TForm1::LogArchiveBinding() {
  if (platform_.archivePin.empty()) platform_.log.Write(logtexts::ArchiveNotBound(checkedArchive_));
}

bool TForm1::ArchiveRefused() {
  if (archiveNotHeld_) {
    if (!verdictLogged_) platform_.log.Write(logtexts::ArchiveNotHeld(checkedArchive_));
    verdictLogged_ = true;
    return true;
  }
  if (!archiveCheck_) return false;
  const PinCheck verdict = archiveCheck_->Verdict(platform_.ui);
  const std::string& pin = platform_.archivePin;
  if (!verdictLogged_) {
    verdictLogged_ = true;
    switch (verdict) {
      case PinCheck::kNoPin:
      case PinCheck::kMatches:
        platform_.log.Write(logtexts::ArchiveBound(checkedArchive_, pin, archiveCheck_->Milliseconds()));
        break;
      case PinCheck::kDiffers:
        platform_.log.Write(logtexts::ArchiveNotTheBoundOne(checkedArchive_, pin));
        break;
      case PinCheck::kUnchecked:
        platform_.log.Write(logtexts::ArchiveUnchecked(checkedArchive_));
        break;
    }
  }
  return verdict == PinCheck::kDiffers || verdict == PinCheck::kUnchecked;
}

void TForm1::TellArchiveRefused() {
  if (refusalTold_ || !ArchiveRefused()) return;
  refusalTold_ = true;
  platform_.ui.ShowMessage(archiveCheck_ && archiveCheck_->Verdict(platform_.ui) == PinCheck::kDiffers
                               ? texts::kArchiveNotTheDistributions
                               : texts::kArchiveUnchecked);
}

}  // namespace qf

#include "setup/form/InstallChecks.h"

#include "setup/form/ArchivePin.h"
#include "setup/form/TForm1.h"
#include "setup/routines/FolderTree.h"
#include "setup/texts/LogTexts.h"
#include "setup/texts/Texts.h"

namespace qf {

namespace {
constexpr std::uint64_t kMb = 1024 * 1024;
}  // namespace

std::uint64_t FolderSize(FileSystem& files, const std::string& folder) {
  std::uint64_t total = 0;
  FolderWalk walk;
  walk.file = [&total](const std::string&, const FolderEntry& entry) {
    // A link to a file frees nothing of its target either.
    if ((entry.attributes & kAttrReparsePoint) == 0) total += entry.size;
  };
  WalkFolderTree(files, folder, walk);
  return total;
}

std::string NoSpaceMessage(std::uint64_t gameBytes, std::optional<std::uint64_t> freeBytes) {
  if (!freeBytes || gameBytes <= *freeBytes) return {};
  return texts::NoSpaceOnDisk((gameBytes + kMb - 1) / kMb, *freeBytes / kMb);
}

bool TForm1::ReadyToReplace(const std::string& installFolder) {
  // The component tells what is wrong with the archive itself, as the extraction would.
  if (!ZipMaster1.CheckArchive()) return false;
  const auto gameBytes = static_cast<std::uint64_t>(ZipMaster1.ArchiveTotalBytes());
  // The earlier installation stays until the new one is complete: the whole game must fit beside it.
  const std::string noSpace = NoSpaceMessage(gameBytes, platform_.files.FreeSpace(installFolder));
  if (noSpace.empty()) return true;
  platform_.ui.ShowMessage(noSpace);
  return false;
}

bool TForm1::ArchiveIsTheDistributions(const std::string& archive) {
  // The archive is given to the component once; the hash, the check and the extraction read
  // through the file it holds.
  InputFile* held = ZipMaster1.HoldArchive(archive);
  const std::string& pin = platform_.archivePin;
  if (pin.empty()) {
    platform_.log.Write(logtexts::ArchiveNotBound(archive));
    return true;
  }
  if (!held) return true;
  const std::uint64_t start = platform_.clock.Milliseconds();
  // A large archive takes seconds: the window stays responsive meanwhile (its buttons are greyed).
  switch (
      CheckArchivePin(platform_.hashes, *held, pin, [this] { platform_.ui.ProcessMessagesWhileBusy(); })) {
    case PinCheck::kNoPin:
    case PinCheck::kMatches:
      platform_.log.Write(logtexts::ArchiveBound(archive, pin, platform_.clock.Milliseconds() - start));
      return true;
    case PinCheck::kDiffers:
      platform_.log.Write(logtexts::ArchiveNotTheBoundOne(archive, pin));
      platform_.ui.ShowMessage(texts::kArchiveNotTheDistributions);
      return false;
    case PinCheck::kUnchecked:
      break;
  }
  platform_.log.Write(logtexts::ArchiveUnchecked(archive));
  platform_.ui.ShowMessage(texts::kArchiveUnchecked);
  return false;
}

}  // namespace qf

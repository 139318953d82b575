#include "setup/form/InstallChecks.h"

#include <vector>

#include "platform/PathText.h"
#include "setup/form/TForm1.h"
#include "setup/routines/FolderTree.h"
#include "setup/texts/LogTexts.h"
#include "setup/texts/Texts.h"
#include "toolkit/ScopeGuard.h"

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

std::string ChangeableStagingParent(FileSystem& files, const std::string& installFolder) {
  // The nearest folder that is there: one made for the install takes its access list from it.
  std::string folder = FolderOf(installFolder);
  while (!folder.empty() && files.Attributes(folder) == kInvalidAttributes) {
    const std::string above = FolderOf(folder);
    if (above == folder) break;
    folder = above;
  }
  if (folder.empty()) return {};
  return files.UsersCanChange(folder).value_or(false) ? folder : std::string();
}

std::string NoSpaceMessage(std::uint64_t gameBytes, std::optional<std::uint64_t> freeBytes) {
  if (!freeBytes || gameBytes <= *freeBytes) return {};
  return texts::NoSpaceOnDisk((gameBytes + kMb - 1) / kMb, *freeBytes / kMb);
}

InstallPreparation::Stop TForm1::LookBeforeReplacing(const std::string& installFolder,
                                                     InstallPreparation& prepared) {
  using Stop = InstallPreparation::Stop;
  if (archiveNotHeld_) return Stop::kArchiveNotHeld;
  // The component tells what is wrong with the archive itself, as the extraction would; its boxes
  // are held back and their texts kept (with Unattended it shows none and passes each text on), to
  // be shown once the gauge is open, as it would have shown them, unless the archive is refused.
  if (!CheckArchiveQuietly(prepared.archiveTold)) return Stop::kArchive;
  // The game is staged and swapped in beside the installation folder: a folder there that other
  // users' programs may change could have the game, and what the elevated run deletes, replaced.
  const std::string changeable = ChangeableStagingParent(platform_.files, installFolder);
  if (!changeable.empty()) {
    platform_.log.Write(logtexts::StagingParentChangeable(changeable));
    prepared.message = texts::InstallFolderNotProtected(changeable);
    return Stop::kChangeableParent;
  }
  const auto gameBytes = static_cast<std::uint64_t>(ZipMaster1.ArchiveTotalBytes());
  // The earlier installation stays until the new one is complete: the whole game must fit beside it.
  prepared.message = NoSpaceMessage(gameBytes, platform_.files.FreeSpace(installFolder));
  return prepared.message.empty() ? Stop::kNone : Stop::kNoSpace;
}

bool TForm1::CheckArchiveQuietly(std::vector<InstallPreparation::Told>& told) {
  const bool unattended = ZipMaster1.Unattended;
  const TMessageEvent onMessage = ZipMaster1.OnMessage;
  ZipMaster1.Unattended = true;
  ZipMaster1.OnMessage = [&told](TZipMaster&, std::int32_t code, const std::string& text) {
    told.push_back({code, text});
  };
  const ScopeExit restore([&] {
    ZipMaster1.Unattended = unattended;
    ZipMaster1.OnMessage = onMessage;
  });
  return ZipMaster1.CheckArchive();
}

void TForm1::TellWhyNotReady(const InstallPreparation& prepared) {
  using Stop = InstallPreparation::Stop;
  switch (prepared.stop) {
    case Stop::kNone:
      return;
    case Stop::kArchiveNotHeld:
      TellArchiveRefused();
      return;
    case Stop::kArchive:
      // An archive that is not the distribution's is told as such, whatever else is wrong with it.
      if (ArchiveRefused()) {
        TellArchiveRefused();
        return;
      }
      for (const InstallPreparation::Told& t : prepared.archiveTold) {
        if (!ZipMaster1.Unattended) platform_.ui.ShowMessage(t.text);
        if (ZipMaster1.OnMessage) ZipMaster1.OnMessage(ZipMaster1, t.code, t.text);
      }
      return;
    case Stop::kChangeableParent:
      platform_.ui.ShowMessage(prepared.message);
      return;
    case Stop::kNoSpace:
      if (ArchiveRefused()) {
        TellArchiveRefused();  // the room an archive that is not the distribution's would need is no matter
      } else {
        platform_.ui.ShowMessage(prepared.message);
      }
      return;
    case Stop::kNoStagingFolder:
      if (!ArchiveRefused()) platform_.ui.ShowMessage(prepared.message);
      return;
  }
}

}  // namespace qf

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

bool TForm1::ReadyToReplace(const std::string& installFolder) {
  // The component tells what is wrong with the archive itself, as the extraction would.
  if (!CheckArchiveAfterVerdict()) return false;
  // The game is staged and swapped in beside the installation folder: a folder there that other
  // users' programs may change could have the game, and what the elevated run deletes, replaced.
  const std::string changeable = ChangeableStagingParent(platform_.files, installFolder);
  if (!changeable.empty()) {
    platform_.log.Write(logtexts::StagingParentChangeable(changeable));
    platform_.ui.ShowMessage(texts::InstallFolderNotProtected(changeable));
    return false;
  }
  const auto gameBytes = static_cast<std::uint64_t>(ZipMaster1.ArchiveTotalBytes());
  // The earlier installation stays until the new one is complete: the whole game must fit beside it.
  const std::string noSpace = NoSpaceMessage(gameBytes, platform_.files.FreeSpace(installFolder));
  if (noSpace.empty()) return true;
  if (ArchiveRefused()) {
    TellArchiveRefused();  // the room an archive that is not the distribution's would need is no matter
  } else {
    platform_.ui.ShowMessage(noSpace);
  }
  return false;
}

bool TForm1::CheckArchiveAfterVerdict() {
  if (archiveNotHeld_) {
    TellArchiveRefused();
    return false;
  }
  if (!archiveCheck_) return ZipMaster1.CheckArchive();
  // The component's boxes are held back and their texts kept (with Unattended it shows none and
  // passes each text on), then shown as it would have shown them unless the archive is refused.
  struct Told {
    std::int32_t code;
    std::string text;
  };
  std::vector<Told> told;
  const bool unattended = ZipMaster1.Unattended;
  const TMessageEvent onMessage = ZipMaster1.OnMessage;
  ZipMaster1.Unattended = true;
  ZipMaster1.OnMessage = [&told](TZipMaster&, std::int32_t code, const std::string& text) {
    told.push_back({code, text});
  };
  bool readable = false;
  {
    const ScopeExit restore([&] {
      ZipMaster1.Unattended = unattended;
      ZipMaster1.OnMessage = onMessage;
    });
    readable = ZipMaster1.CheckArchive();
  }
  if (readable) return true;
  if (ArchiveRefused()) {
    TellArchiveRefused();
    return false;
  }
  for (const Told& t : told) {
    if (!unattended) platform_.ui.ShowMessage(t.text);
    if (onMessage) onMessage(ZipMaster1, t.code, t.text);
  }
  return false;
}

}  // namespace qf

#include "setup/InstallChecks.h"

#include "setup/FolderTree.h"
#include "setup/TForm1.h"
#include "setup/Texts.h"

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

bool TForm1::ReadyToReplace(const std::string& archive, const std::string& installFolder) {
  // The component tells what is wrong with the archive itself, as the extraction would.
  if (!ZipMaster1.CheckArchive(archive)) return false;
  const auto gameBytes = static_cast<std::uint64_t>(ZipMaster1.ArchiveTotalBytes());
  // The earlier installation stays until the new one is complete: the whole game must fit beside it.
  const std::string noSpace = NoSpaceMessage(gameBytes, platform_.files.FreeSpace(installFolder));
  if (noSpace.empty()) return true;
  platform_.ui.ShowMessage(noSpace);
  return false;
}

}  // namespace qf

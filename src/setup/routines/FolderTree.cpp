#include "setup/routines/FolderTree.h"

#include "toolkit/ScopeGuard.h"

namespace qf {

void WalkFolderTree(FileSystem& files, const std::string& folder, const FolderWalk& walk) {
  const ScopeExit leave([&] {
    if (walk.leave) walk.leave(folder);
  });
  // Declared after the guard, so the listing is closed before the folder is left.
  const auto listing = files.ListFolder(folder + "\\*.*");
  if (!listing) return;
  FolderEntry entry;
  while (listing->Next(entry)) {
    if (entry.name == "." || entry.name == "..") continue;
    const std::string path = folder + "\\" + entry.name;
    if ((entry.attributes & kAttrDirectory) == 0) {
      if (walk.file) walk.file(path, entry);
    } else if ((entry.attributes & kAttrReparsePoint) != 0) {
      if (walk.link) walk.link(path, entry);
    } else {
      WalkFolderTree(files, path, walk);
    }
  }
}

}  // namespace qf

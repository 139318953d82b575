#include "setup/routines/FolderTree.h"
#include "setup/routines/Routines.h"
#include "setup/texts/Texts.h"

namespace qf {

void DeleteFolder(FileSystem& files, Ui& ui, const std::string& folder) {
  // Never a whole drive: not "", "C:", nor anything ending in "\" ("C:\", "D:\Juegos\").
  if (folder.empty()) return;
  if (folder.size() == 2 && CharFromRight(folder, 1) == ':') return;
  if (CharFromRight(folder, 1) == '\\') return;

  FolderWalk walk;
  walk.file = [&](const std::string& path, const FolderEntry& entry) {
    // Read-only files fail here on purpose: the user decides, nothing is forced.
    if (!files.RemoveFile(path)) ui.ShowMessage(texts::kCannotDeleteFile + entry.name);
  };
  // A junction is removed as a link; what it points at is not ours to delete.
  walk.link = [&](const std::string& path, const FolderEntry&) { files.RemoveFolder(path); };
  // Each folder goes once its walk ends, whichever way it ends; the removal fails, silently, when
  // anything stayed inside.
  walk.leave = [&](const std::string& walked) { files.RemoveFolder(walked); };
  WalkFolderTree(files, folder, walk);
}

}  // namespace qf

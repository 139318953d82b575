#include "setup/Routines.h"
#include "setup/Texts.h"
#include "toolkit/ScopeGuard.h"

namespace qf {

namespace {

bool IsDotEntry(const std::string& name) { return name == "." || name == ".."; }

}  // namespace

void DeleteFolder(FileSystem& files, Ui& ui, const std::string& folder) {
  // Never a whole drive: not "", "C:", nor anything ending in "\" ("C:\", "D:\Juegos\").
  if (folder.empty()) return;
  if (folder.size() == 2 && CharFromRight(folder, 1) == ':') return;
  if (CharFromRight(folder, 1) == '\\') return;

  // The folder itself goes when DeleteFolder leaves, whichever way it leaves; the removal fails,
  // silently, when anything stayed inside.
  const ScopeExit removeFolder([&] { files.RemoveFolder(folder); });
  // Declared after the guard, so the listing is closed before the folder is removed.
  const auto listing = files.ListFolder(folder + "\\*.*");
  if (!listing) return;
  FolderEntry entry;
  while (listing->Next(entry)) {
    const std::string path = folder + "\\" + entry.name;
    if ((entry.attributes & kAttrDirectory) != 0) {
      if (IsDotEntry(entry.name)) continue;
      // A junction is removed as a link; what it points at is not ours to delete.
      if ((entry.attributes & kAttrReparsePoint) != 0) {
        files.RemoveFolder(path);
      } else {
        DeleteFolder(files, ui, path);
      }
    } else if (!files.RemoveFile(path)) {
      // Read-only files fail here on purpose: the user decides, nothing is forced.
      ui.ShowMessage(texts::kCannotDeleteFile + entry.name);
    }
  }
}

}  // namespace qf

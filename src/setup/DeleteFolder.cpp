#include "setup/Routines.h"
#include "setup/Texts.h"

namespace qf {

namespace {

// Removes the folder itself when DeleteFolder leaves, whichever way it leaves; the removal fails,
// silently, when anything stayed inside.
class RemoveWhenDone {
 public:
  RemoveWhenDone(FileSystem& files, const std::string& folder) : files_(files), folder_(folder) {}
  ~RemoveWhenDone() { files_.RemoveFolder(folder_); }
  RemoveWhenDone(const RemoveWhenDone&) = delete;
  RemoveWhenDone& operator=(const RemoveWhenDone&) = delete;

 private:
  FileSystem& files_;
  const std::string& folder_;
};

bool IsDotEntry(const std::string& name) { return name == "." || name == ".."; }

}  // namespace

void DeleteFolder(FileSystem& files, Ui& ui, const std::string& folder) {
  // Never a whole drive: not "", "C:", nor anything ending in "\" ("C:\", "D:\Juegos\").
  if (folder.empty()) return;
  if (folder.size() == 2 && CharFromRight(folder, 1) == ':') return;
  if (CharFromRight(folder, 1) == '\\') return;

  const RemoveWhenDone removeFolder(files, folder);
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

#include "setup/places/GameFolderGuard.h"

#include "platform/PathText.h"
#include "setup/places/GameLayout.h"
#include "setup/routines/Routines.h"

namespace qf {

bool IsGameFolder(const std::string& fullPath) {
  const std::size_t root = PathRootLength(fullPath);
  if (root == 0) return false;
  // Past the root there must be more than its separator: "C:\" and "\\server\share\" are roots.
  if (fullPath.size() <= root + 1) return false;
  // The end must lie wholly past the root, so that "\\Tarnwick\Quillfen", a share, is no game folder.
  const std::string end = kGameFolderEnd;
  return fullPath.size() - end.size() >= root && EndsWithNoCase(fullPath, end);
}

bool DeleteGameFolder(FileSystem& files, Ui& ui, const std::string& folder) {
  // A relative or drive-rooted value would mean whatever the current folder makes of it.
  if (!IsAbsolutePath(WithBackslashes(folder))) return false;
  const std::string fullPath = files.FullPath(folder);
  if (!IsGameFolder(fullPath)) return false;
  const std::uint32_t attributes = files.Attributes(fullPath);
  if (attributes != kInvalidAttributes && (attributes & kAttrDirectory) != 0 &&
      (attributes & kAttrReparsePoint) != 0) {
    files.RemoveFolder(fullPath);  // the link goes; what it points at is not the game's
    return true;
  }
  DeleteFolder(files, ui, fullPath);
  return true;
}

}  // namespace qf

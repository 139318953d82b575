#include "setup/GameFolderGuard.h"

#include <algorithm>

#include "setup/Routines.h"

namespace qf {

namespace {

constexpr const char* kGameFolderEnd = "\\tarnwick\\quillfen";

bool EndsWithNoCase(const std::string& text, const std::string& lowerEnd) {
  if (text.size() < lowerEnd.size()) return false;
  const std::size_t start = text.size() - lowerEnd.size();
  for (std::size_t i = 0; i < lowerEnd.size(); ++i) {
    char c = text[start + i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != lowerEnd[i]) return false;
  }
  return true;
}

bool IsLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

// The length of the path's root without its separator ("C:" of "C:\x", "\\server\share" of
// "\\server\share\x"), or 0 when the path is not absolute.
std::size_t RootLength(const std::string& path) {
  if (path.size() >= 3 && IsLetter(path[0]) && path[1] == ':' && path[2] == '\\') return 2;
  if (path.size() < 3 || path[0] != '\\' || path[1] != '\\') return 0;
  if (path[2] == '?' || path[2] == '.') return 0;  // "\\?\", "\\.\" and the like: device paths
  const std::size_t serverEnd = path.find('\\', 2);
  if (serverEnd == std::string::npos || serverEnd == 2) return 0;  // no share
  const std::size_t shareEnd = path.find('\\', serverEnd + 1);
  if (shareEnd == serverEnd + 1) return 0;  // an empty share name
  return shareEnd == std::string::npos ? path.size() : shareEnd;
}

}  // namespace

bool IsGameFolder(const std::string& fullPath) {
  const std::size_t root = RootLength(fullPath);
  if (root == 0) return false;
  // Past the root there must be more than its separator: "C:\" and "\\server\share\" are roots.
  if (fullPath.size() <= root + 1) return false;
  // The end must lie wholly past the root, so that "\\Tarnwick\Quillfen", a share, is no game folder.
  const std::string end = kGameFolderEnd;
  return fullPath.size() - end.size() >= root && EndsWithNoCase(fullPath, end);
}

bool DeleteGameFolder(FileSystem& files, Ui& ui, const std::string& folder) {
  // A relative or drive-rooted value would mean whatever the current folder makes of it.
  std::string given = folder;
  std::replace(given.begin(), given.end(), '/', '\\');
  if (RootLength(given) == 0) return false;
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

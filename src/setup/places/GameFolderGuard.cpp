#include "setup/places/GameFolderGuard.h"

#include "platform/PathText.h"
#include "setup/places/GameLayout.h"
#include "setup/routines/Routines.h"
#include "toolkit/zip/EntryName.h"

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

std::string GameFolderFullPath(FileSystem& files, const std::string& folder) {
  if (!IsAbsolutePath(WithBackslashes(folder))) return {};
  const std::string fullPath = files.FullPath(folder);
  return IsGameFolder(fullPath) ? fullPath : std::string();
}

bool DeleteGameFolder(FileSystem& files, Ui& ui, const std::string& folder) {
  const std::string fullPath = GameFolderFullPath(files, folder);
  if (fullPath.empty()) return false;
  const std::uint32_t attributes = files.Attributes(fullPath);
  if (attributes != kInvalidAttributes && (attributes & kAttrDirectory) != 0 &&
      (attributes & kAttrReparsePoint) != 0) {
    files.RemoveFolder(fullPath);  // the link goes; what it points at is not the game's
    return true;
  }
  DeleteFolder(files, ui, fullPath);
  return true;
}

std::vector<std::string> MachineProgramFilesFolders(Environment& machineEnvironment,
                                                    const std::string& programFilesPath) {
  std::vector<std::string> folders;
  if (!programFilesPath.empty()) folders.push_back(programFilesPath);
  for (const char* name : {"ProgramFiles", "ProgramFiles(x86)", "ProgramW6432"}) {
    if (const auto value = machineEnvironment.Lookup(name); value && !value->empty())
      folders.push_back(*value);
  }
  return folders;
}

std::string FullFolderPath(FileSystem& files, const std::string& path) {
  const std::string text = WithBackslashes(path);
  if (!IsAbsolutePath(text)) return {};
  std::string full = files.FullPath(text);
  if (!IsAbsolutePath(full)) return {};
  while (full.size() > PathRootLength(full) + 1 && full.back() == '\\') full.pop_back();
  return full;
}

bool IsBelowProgramFiles(FileSystem& files, const std::string& folder,
                         const std::vector<std::string>& programFilesFolders) {
  // Without any trailing separator, a root's too: what lies below follows one.
  const auto fullKey = [&files](const std::string& path) {
    std::string key = SamePathKey(FullFolderPath(files, path));
    while (!key.empty() && key.back() == '\\') key.pop_back();
    return key;
  };
  const std::string key = fullKey(folder);
  if (key.empty()) return false;
  for (const std::string& programFiles : programFilesFolders) {
    const std::string root = fullKey(programFiles);
    if (!root.empty() && key.size() > root.size() + 1 && key.compare(0, root.size(), root) == 0 &&
        key[root.size()] == '\\')
      return true;
  }
  return false;
}

}  // namespace qf

#include "platform/PathText.h"
#include "setup/routines/Routines.h"

namespace qf {

namespace {

bool FolderExists(FileSystem& files, const std::string& path) {
  return IsFolderAttributes(files.Attributes(path));
}

}  // namespace

bool CreateFolderPath(FileSystem& files, const std::string& folder) {
  if (folder.empty()) return false;
  std::string path = folder;
  if (path.back() == '\\') path.pop_back();
  // Stops the climb at a drive ("C:"), a lone "\" and anything already there.
  if (path.size() < 3 || FolderExists(files, path)) return true;
  // Up to and including the separator before the last name, or the drive of "C:name".
  const std::string parent = FolderWithSeparatorOf(path);
  if (parent == path) return true;
  return CreateFolderPath(files, parent) && files.MakeFolder(path);
}

}  // namespace qf

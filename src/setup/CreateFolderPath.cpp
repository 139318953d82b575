#include "setup/Routines.h"

namespace qf {

namespace {

bool FolderExists(FileSystem& files, const std::string& path) {
  return IsFolderAttributes(files.Attributes(path));
}

// The path up to and including its last "\" or ":"; empty when it has neither.
std::string ParentOf(const std::string& path) {
  const auto last = path.find_last_of("\\:");
  return last == std::string::npos ? std::string() : path.substr(0, last + 1);
}

}  // namespace

bool CreateFolderPath(FileSystem& files, const std::string& folder) {
  if (folder.empty()) return false;
  std::string path = folder;
  if (path.back() == '\\') path.pop_back();
  // Stops the climb at a drive ("C:"), a lone "\" and anything already there.
  if (path.size() < 3 || FolderExists(files, path)) return true;
  const std::string parent = ParentOf(path);
  if (parent == path) return true;
  return CreateFolderPath(files, parent) && files.MakeFolder(path);
}

}  // namespace qf

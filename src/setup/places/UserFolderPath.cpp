#include "setup/places/UserFolderPath.h"

namespace qf {

bool MakeUserFolderPath(FileSystem& files, const std::string& base, const std::string& below) {
  if (base.empty() || below.empty() || !IsFolderAttributes(files.Attributes(base))) return false;
  std::string path = base;
  while (!path.empty() && path.back() == '\\') path.pop_back();
  std::size_t start = 0;
  while (start <= below.size()) {
    std::size_t end = below.find('\\', start);
    if (end == std::string::npos) end = below.size();
    const std::string name = below.substr(start, end - start);
    start = end + 1;
    if (name.empty()) continue;
    if (name == "." || name == "..") return false;
    path += "\\" + name;
    WriteFailure failure = WriteFailure::kNone;
    if (files.MakeNewFolder(path, FileSystem::NewFolderAccess::kInherited, failure)) continue;
    // There already (an earlier install's): only a plain folder will do.
    const std::uint32_t attributes = files.Attributes(path);
    if (!IsFolderAttributes(attributes) || (attributes & kAttrReparsePoint) != 0 || !files.IsPlain(path)) {
      return false;
    }
  }
  return true;
}

}  // namespace qf

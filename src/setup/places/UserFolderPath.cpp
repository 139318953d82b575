#include "setup/places/UserFolderPath.h"

namespace qf {

std::vector<std::unique_ptr<HeldFolder>> HoldUserFolderPath(FileSystem& files, const std::string& base,
                                                            const std::string& below) {
  std::vector<std::unique_ptr<HeldFolder>> chain;
  if (base.empty() || below.empty() || !IsFolderAttributes(files.Attributes(base))) return {};
  std::string root = base;
  while (root.size() > 3 && root.back() == '\\') root.pop_back();
  std::unique_ptr<HeldFolder> level = files.HoldFolder(root);
  if (!level) return {};
  std::size_t start = 0;
  while (start <= below.size()) {
    std::size_t end = below.find('\\', start);
    if (end == std::string::npos) end = below.size();
    const std::string name = below.substr(start, end - start);
    start = end + 1;
    if (name.empty()) continue;
    if (name == "." || name == "..") return {};
    WriteFailure failure = WriteFailure::kNone;
    std::unique_ptr<HeldFolder> next = level->MakeFolder(name, NewFolderAccess::kInherited, failure);
    // There already (an earlier install's): only a plain folder will do.
    if (!next) next = level->OpenFolder(name);
    if (!next) return {};
    chain.push_back(std::move(level));
    level = std::move(next);
  }
  chain.push_back(std::move(level));
  return chain;
}

bool MakeUserFolderPath(FileSystem& files, const std::string& base, const std::string& below) {
  return !HoldUserFolderPath(files, base, below).empty();
}

}  // namespace qf

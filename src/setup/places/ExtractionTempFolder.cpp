#include "setup/places/ExtractionTempFolder.h"

namespace qf {

std::string MakeExtractionTempFolder(FileSystem& files, const std::function<std::string()>& nextName) {
  std::string parent = files.TempFolder();
  if (parent.empty()) return {};  // never the current folder instead
  if (parent.back() != '\\') parent += '\\';
  return NewName(
      kTempFolderTries,
      [&](int) {
        const std::string name = nextName();
        return name.empty() ? std::string() : parent + name;
      },
      [&](const std::string& folder) { return files.MakeFolder(folder) ? NameTry::kMade : NameTry::kTaken; });
}

std::string MakeExtractionTempFolder(FileSystem& files, RandomSource& random) {
  return MakeExtractionTempFolder(files, [&random] {
    const std::string part = RandomHex(random, 8, true);
    return part.empty() ? std::string() : "Quillfen-" + part;
  });
}

}  // namespace qf

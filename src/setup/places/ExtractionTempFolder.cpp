#include "setup/places/ExtractionTempFolder.h"

#include <cstdio>
#include <random>

namespace qf {

std::string MakeExtractionTempFolder(FileSystem& files, const std::function<std::string()>& nextName) {
  std::string parent = files.TempFolder();
  if (parent.empty()) return {};  // never the current folder instead
  if (parent.back() != '\\') parent += '\\';
  for (int attempt = 0; attempt < kTempFolderTries; ++attempt) {
    const std::string folder = parent + nextName();
    if (files.MakeFolder(folder)) return folder;
  }
  return {};
}

std::string MakeExtractionTempFolder(FileSystem& files) {
  std::random_device seed;
  std::mt19937 random(seed());
  return MakeExtractionTempFolder(files, [&random] {
    char name[32];
    std::snprintf(name, sizeof name, "Quillfen-%08X", static_cast<unsigned>(random()));
    return std::string(name);
  });
}

}  // namespace qf

#include "setup/start/Relaunch.h"

#include <algorithm>
#include <cctype>
#include <cstdio>

#include "platform/PathText.h"
#include "setup/record/UninstallEntry.h"

namespace qf {

namespace {

constexpr const char* kCopyFolderPrefix = "Quillfen-setup-";
constexpr std::size_t kCopyFolderDigits = 16;

}  // namespace

bool RunsInsideGameFolder(const std::string& exeFileName, const std::string& gameFolder) {
  return IsAtOrBelow(FolderOf(ComparablePath(exeFileName)), gameFolder);
}

std::string TemporaryCopyFolderName(std::uint64_t random) {
  char digits[17];
  std::snprintf(digits, sizeof digits, "%016llx", static_cast<unsigned long long>(random));
  return kCopyFolderPrefix + std::string(digits);
}

bool IsTemporaryCopy(const std::string& exeFileName, const std::string& userTempFolder) {
  const std::string file = ComparablePath(exeFileName);
  const std::string folder = FolderOf(file);
  const std::string temp = ComparablePath(userTempFolder);
  if (temp.empty() || FileNameOf(file) != kSetupCopyName || FolderOf(folder) != temp) return false;
  const std::string folderName = FileNameOf(folder);
  const std::string prefix = LowerAscii(kCopyFolderPrefix);
  if (folderName.size() != prefix.size() + kCopyFolderDigits ||
      folderName.compare(0, prefix.size(), prefix) != 0) {
    return false;
  }
  return std::all_of(folderName.begin() + static_cast<std::ptrdiff_t>(prefix.size()), folderName.end(),
                     [](char c) { return std::isxdigit(static_cast<unsigned char>(c)) != 0; });
}

}  // namespace qf

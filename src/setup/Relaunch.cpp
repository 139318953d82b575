#include "setup/Relaunch.h"

#include <algorithm>
#include <cctype>
#include <cstdio>

#include "setup/RecordKeys.h"
#include "setup/UninstallEntry.h"
#include "toolkit/TRegistry.h"

namespace qf {

namespace {

constexpr const char* kCopyFolderPrefix = "Quillfen-setup-";
constexpr std::size_t kCopyFolderDigits = 16;

// Lower case, "\" only, no trailing "\".
std::string Normal(std::string path) {
  for (char& c : path) c = c == '/' ? '\\' : static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  while (!path.empty() && path.back() == '\\') path.pop_back();
  return path;
}

std::string FolderOf(const std::string& path) {
  const auto slash = path.find_last_of('\\');
  return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

std::string NameOf(const std::string& path) {
  const auto slash = path.find_last_of('\\');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string Lower(std::string text) {
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

}  // namespace

std::string RecordedGameFolder(RegistryApi& api) {
  TRegistry registry(api);
  registry.SetRootKey(kGameKeyRoot);
  if (!registry.OpenKey(keys::kGame, false)) return {};
  try {
    return registry.ReadString("Path");
  } catch (...) {
    return {};  // not a text: no folder to compare with
  }
}

bool RunsInsideGameFolder(const std::string& exeFileName, const std::string& gameFolder) {
  const std::string game = Normal(gameFolder);
  const std::string folder = FolderOf(Normal(exeFileName));
  if (game.empty() || folder.empty()) return false;
  return folder == game || (folder.size() > game.size() && folder.compare(0, game.size(), game) == 0 &&
                            folder[game.size()] == '\\');
}

std::string TemporaryCopyFolderName(std::uint64_t random) {
  char digits[17];
  std::snprintf(digits, sizeof digits, "%016llx", static_cast<unsigned long long>(random));
  return kCopyFolderPrefix + std::string(digits);
}

bool IsTemporaryCopy(const std::string& exeFileName, const std::string& userTempFolder) {
  const std::string file = Normal(exeFileName);
  const std::string folder = FolderOf(file);
  const std::string temp = Normal(userTempFolder);
  if (temp.empty() || NameOf(file) != kSetupCopyName || FolderOf(folder) != temp) return false;
  const std::string folderName = NameOf(folder);
  const std::string prefix = Lower(kCopyFolderPrefix);
  if (folderName.size() != prefix.size() + kCopyFolderDigits ||
      folderName.compare(0, prefix.size(), prefix) != 0) {
    return false;
  }
  return std::all_of(folderName.begin() + static_cast<std::ptrdiff_t>(prefix.size()), folderName.end(),
                     [](char c) { return std::isxdigit(static_cast<unsigned char>(c)) != 0; });
}

}  // namespace qf

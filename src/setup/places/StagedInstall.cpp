#include "setup/places/StagedInstall.h"

#include <vector>

#include "platform/NullUi.h"
#include "platform/PathText.h"
#include "setup/places/GameFolderGuard.h"
#include "setup/routines/FolderTree.h"
#include "setup/routines/Routines.h"
#include "setup/texts/LogTexts.h"

namespace qf {

namespace {

bool IsLink(std::uint32_t attributes) {
  return attributes != kInvalidAttributes && (attributes & kAttrReparsePoint) != 0;
}

}  // namespace

std::function<std::string()> RandomNameParts(RandomSource& random) {
  return [&random] { return RandomHex(random, 8, true); };
}

bool IsStagedFolder(const std::string& fullPath) {
  const std::string name = FileNameOf(fullPath);
  if (!StartsWithNoCase(name, kStagingPrefix) && !StartsWithNoCase(name, kAsidePrefix)) return false;
  const std::string parent = FolderOf(fullPath);
  return !parent.empty() && IsGameFolder(parent + "\\" + kGameFolderName);
}

std::string MakeStagingFolder(FileSystem& files, const std::string& installFolder,
                              const std::function<std::string()>& nextName) {
  const std::string parent = FolderOf(installFolder);
  if (parent.empty()) return {};
  return NewName(
      kStagedNameTries,
      [&](int) {
        const std::string part = nextName();
        return part.empty() ? std::string() : JoinPath(parent, kStagingPrefix + part);
      },
      [&](const std::string& folder) { return files.MakeFolder(folder) ? NameTry::kMade : NameTry::kTaken; });
}

std::string FindFileInUse(FileSystem& files, const std::string& folder) {
  std::string held;
  FolderWalk walk;
  walk.file = [&](const std::string& path, const FolderEntry&) {
    if (held.empty() && files.InUse(path)) held = path;
  };
  WalkFolderTree(files, folder, walk);
  return held;
}

std::string GameFileInUse(FileSystem& files, const std::string& gameFolder) {
  if (gameFolder.empty()) return {};
  const std::string fullPath = files.FullPath(gameFolder);
  if (!IsGameFolder(fullPath) || IsLink(files.Attributes(fullPath))) return {};
  return FindFileInUse(files, fullPath);
}

SwapOutcome SwapIn(FileSystem& files, const std::string& staging, const std::string& installFolder,
                   std::string& aside, const std::function<std::string()>& nextName) {
  aside.clear();
  const std::uint32_t earlier = files.Attributes(installFolder);
  if (earlier != kInvalidAttributes) {
    // A link in the game's place is renamed as a link; what it points at is not looked into.
    if (!IsLink(earlier) && !FindFileInUse(files, installFolder).empty()) return SwapOutcome::kInUse;
    const std::string parent = FolderOf(installFolder);
    aside = NewName(
        kStagedNameTries,
        [&](int) {
          const std::string part = nextName();
          return part.empty() ? std::string() : parent + "\\" + kAsidePrefix + part;
        },
        [&](const std::string& name) {
          if (files.Rename(installFolder, name)) return NameTry::kMade;
          // Not a taken name: the system keeps the folder (a program runs from it, on Windows).
          return files.Attributes(name) == kInvalidAttributes ? NameTry::kStop : NameTry::kTaken;
        });
    if (aside.empty()) return SwapOutcome::kInUse;
  }
  if (files.Rename(staging, installFolder)) return SwapOutcome::kSwapped;
  // The staging folder is held (a virus scanner reading the new files, say): put the earlier
  // installation back where it was.
  if (!aside.empty() && files.Rename(aside, installFolder)) aside.clear();
  return SwapOutcome::kInUse;
}

void DeleteStagedFolder(FileSystem& files, Ui& ui, const std::string& folder) {
  const std::string fullPath = files.FullPath(folder);
  if (!IsStagedFolder(fullPath)) return;
  const std::uint32_t attributes = files.Attributes(fullPath);
  if (attributes == kInvalidAttributes) return;
  if (IsLink(attributes)) {
    files.RemoveFolder(fullPath);  // the link goes; what it points at is not the game's
    return;
  }
  DeleteFolder(files, ui, fullPath);
}

Recovery RecoverInterruptedReplacement(FileSystem& files, const std::string& installFolder) {
  Recovery recovery;
  if (installFolder.empty()) return recovery;
  const std::string install = files.FullPath(installFolder);
  if (!IsGameFolder(install)) return recovery;
  const std::string parent = FolderOf(install);
  std::vector<std::string> staged, aside;
  if (const auto listing = files.ListFolder(parent + "\\" + kStagedPattern)) {
    FolderEntry entry;
    while (listing->Next(entry)) {
      if ((entry.attributes & kAttrDirectory) == 0) continue;
      const std::string path = parent + "\\" + entry.name;
      if (StartsWithNoCase(entry.name, kStagingPrefix)) staged.push_back(path);
      if (StartsWithNoCase(entry.name, kAsidePrefix)) aside.push_back(path);
    }
  }
  if (staged.empty() && aside.empty()) return recovery;

  // Without an installation folder, the moved-aside one is the last whole game: it goes back.
  if (!aside.empty() && files.Attributes(install) == kInvalidAttributes &&
      files.Rename(aside.front(), install)) {
    recovery.restored = true;
    aside.erase(aside.begin());
  }
  // Leftovers go without a word: they are the installer's own, and what stays is tried next time.
  NullUi quiet;
  for (const auto* group : {&staged, &aside}) {
    for (const std::string& folder : *group) {
      DeleteStagedFolder(files, quiet, folder);
      ++(files.Attributes(folder) == kInvalidAttributes ? recovery.removed : recovery.left);
    }
  }
  return recovery;
}

void LogRecovery(Log& log, const std::string& installFolder, const Recovery& recovery) {
  if (recovery.restored || recovery.removed > 0 || recovery.left > 0)
    log.Write(logtexts::Recovered(installFolder, recovery.restored, recovery.removed, recovery.left));
}

}  // namespace qf

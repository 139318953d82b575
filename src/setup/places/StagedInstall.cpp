#include "setup/places/StagedInstall.h"

#include <algorithm>
#include <vector>

#include "platform/NullUi.h"
#include "platform/PathText.h"
#include "setup/places/GameFolderGuard.h"
#include "setup/places/SwapNote.h"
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

std::string FindFileInUse(FileSystem& files, const std::string& folder, const std::string& except) {
  std::string held;
  FolderWalk walk;
  walk.file = [&](const std::string& path, const FolderEntry&) {
    if (held.empty() && (except.empty() || !SamePath(path, except)) && files.InUse(path)) held = path;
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

namespace {

// Gives `folder` a new moved-aside name beside it, trying fresh names while a name is taken;
// `beforeRename` runs with each name before its rename and may veto it. Empty text when the folder
// was not renamed: the system refused (not a taken name), or no name would do.
std::string RenameAside(FileSystem& files, const std::string& folder,
                        const std::function<std::string()>& nextName,
                        const std::function<bool(const std::string& name)>& beforeRename) {
  const std::string parent = FolderOf(folder);
  return NewName(
      kStagedNameTries,
      [&](int) {
        const std::string part = nextName();
        return part.empty() ? std::string() : parent + "\\" + kAsidePrefix + part;
      },
      [&](const std::string& path) {
        if (files.Attributes(path) != kInvalidAttributes) return NameTry::kTaken;
        if (beforeRename && !beforeRename(FileNameOf(path))) return NameTry::kStop;
        if (files.Rename(folder, path)) return NameTry::kMade;
        // Not a taken name: the system keeps the folder (a program runs from it, a file is open in it).
        return files.Attributes(path) == kInvalidAttributes ? NameTry::kStop : NameTry::kTaken;
      });
}

}  // namespace

SwapOutcome SwapIn(FileSystem& files, const std::string& staging, const std::string& installFolder,
                   std::string& aside, const std::function<std::string()>& nextName) {
  aside.clear();
  const std::string parent = FolderOf(installFolder);
  const std::uint32_t earlier = files.Attributes(installFolder);
  if (earlier == kInvalidAttributes) {
    // A first install: nothing earlier to keep, but the new files are on the disk before their name is.
    files.FlushVolume(parent);
    return files.Rename(staging, installFolder) ? SwapOutcome::kSwapped : SwapOutcome::kInUse;
  }
  // A link in the game's place is renamed as a link; what it points at is not looked into.
  if (!IsLink(earlier) && !FindFileInUse(files, installFolder).empty()) return SwapOutcome::kInUse;
  // Before the first rename: the note says which folder is the earlier game, and the new game's
  // data and the note are on the disk.
  const std::string moved = RenameAside(files, installFolder, nextName, [&](const std::string& name) {
    if (!WriteSwapNote(files, parent, name)) return false;
    files.FlushVolume(parent);
    return true;
  });
  if (moved.empty()) {
    RemoveSwapNote(files, parent);
    return SwapOutcome::kInUse;
  }
  if (files.Rename(staging, installFolder)) {
    // The earlier game goes only once nothing names it as the one to put back.
    if (RemoveSwapNote(files, parent)) aside = moved;
    return SwapOutcome::kSwapped;
  }
  // The staging folder is held (a virus scanner reading the new files, say): put the earlier
  // installation back where it was. Refused too: the note stays, and the next start puts it back.
  if (files.Rename(moved, installFolder)) RemoveSwapNote(files, parent);
  return SwapOutcome::kInUse;
}

std::string MoveAside(FileSystem& files, const std::string& folder,
                      const std::function<std::string()>& nextName) {
  return RenameAside(files, folder, nextName, nullptr);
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

Recovery RecoverInterruptedReplacement(FileSystem& files, const std::string& installFolder, bool recorded) {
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
  const bool noteThere = files.Attributes(parent + "\\" + kSwapNoteName) != kInvalidAttributes;
  const std::string noted = noteThere ? ReadSwapNote(files, parent) : std::string();
  const auto isNoted = [&](const std::string& path) {
    return !noted.empty() && SamePath(FileNameOf(path), noted);
  };
  if (staged.empty() && aside.empty() && !noteThere) return recovery;

  if (recorded && files.Attributes(install) == kInvalidAttributes) {
    const auto whole = std::find_if(aside.begin(), aside.end(), isNoted);
    if (whole == aside.end()) {
      // No folder is known to hold the whole earlier game: what was moved aside stays until a game
      // folder is in place again, or the game is uninstalled.
      recovery.kept = static_cast<int>(aside.size());
      aside.clear();
    } else if (files.Rename(*whole, install)) {
      recovery.restored = true;
      aside.erase(whole);
    } else {
      // Tried again at the next start, with everything as it is now.
      recovery.waiting = true;
      return recovery;
    }
  }
  // The note goes first: the folder it names stays whole while the note is there.
  if (!RemoveSwapNote(files, parent)) {
    const auto whole = std::find_if(aside.begin(), aside.end(), isNoted);
    if (whole != aside.end()) {
      aside.erase(whole);
      ++recovery.left;
    }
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
  if (recovery.waiting) {
    log.Write(logtexts::RecoveryWaiting(installFolder));
  } else if (recovery.restored || recovery.removed > 0 || recovery.left > 0 || recovery.kept > 0) {
    log.Write(logtexts::Recovered(installFolder, recovery.restored, recovery.removed, recovery.left,
                                  recovery.kept));
  }
}

}  // namespace qf

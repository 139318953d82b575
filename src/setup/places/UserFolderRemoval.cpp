#include "setup/places/UserFolderRemoval.h"

#include <memory>

#include "platform/PathText.h"
#include "setup/places/GameFolderGuard.h"
#include "setup/places/GameLayout.h"
#include "setup/places/GameShortcuts.h"

namespace qf {

namespace {

bool IsWebTarget(const std::string& target) {
  return StartsWithNoCase(target, "http://") || StartsWithNoCase(target, "https://");
}

// The level at `path` could not be held: gone already (nothing to do), or no plain folder there.
bool Missing(FileSystem& files, const std::string& path) {
  return files.Attributes(path) == kInvalidAttributes;
}

}  // namespace

std::vector<std::string> MenuShortcutNames() {
  std::vector<std::string> names;
  for (const Shortcut& shortcut : GameShortcuts("", "", "")) {
    if (shortcut.place != ShortcutPlace::kMenu) continue;
    std::string name = FileNameOf(shortcut.linkFile);
    // A web address is saved as an Internet Shortcut (CreateShortcut).
    if (IsWebTarget(shortcut.target) && EndsWithNoCase(name, ".lnk"))
      name.replace(name.size() - 4, 4, ".url");
    names.push_back(name);
  }
  return names;
}

UserFolderRemoval RemoveGameMenu(FileSystem& files, const std::string& menuFolder) {
  UserFolderRemoval removal;
  const std::string full = menuFolder.empty() ? std::string() : files.FullPath(menuFolder);
  if (!IsAbsolutePath(WithBackslashes(menuFolder)) || !IsGameFolder(full)) {
    removal.recognised = false;
    return removal;
  }
  const std::string& gamePath = full;
  const std::string makerPath = FolderOf(gamePath);
  const std::string programs = FolderOf(makerPath);
  const std::string makerName = FileNameOf(makerPath);
  const std::string gameName = FileNameOf(gamePath);

  const std::unique_ptr<HeldFolder> base = files.HoldFolder(programs);
  if (!base) {
    if (!Missing(files, programs)) removal.stoppedAt = programs;
    return removal;
  }
  std::unique_ptr<HeldFolder> maker = base->OpenFolder(makerName);
  if (!maker) {
    if (!Missing(files, makerPath)) removal.stoppedAt = makerPath;
    return removal;
  }
  {
    const std::unique_ptr<HeldFolder> game = maker->OpenFolder(gameName);
    if (!game) {
      if (!Missing(files, gamePath)) removal.stoppedAt = gamePath;
      return removal;
    }
    for (const std::string& name : MenuShortcutNames()) {
      if (!game->RemoveFile(name) && !Missing(files, gamePath + "\\" + name))
        removal.notDeleted.push_back(name);
    }
  }
  // Each goes only when nothing else is left in it (the system refuses a folder that holds anything).
  maker->RemoveFolder(gameName);
  maker.reset();
  base->RemoveFolder(makerName);
  return removal;
}

UserFolderRemoval RemoveDesktopShortcut(FileSystem& files, const std::string& desktopFolder) {
  UserFolderRemoval removal;
  if (desktopFolder.empty() || !IsAbsolutePath(WithBackslashes(desktopFolder))) {
    removal.recognised = false;
    return removal;
  }
  const std::unique_ptr<HeldFolder> desktop = files.HoldFolder(desktopFolder);
  if (!desktop) {
    if (!Missing(files, desktopFolder)) removal.stoppedAt = desktopFolder;
    return removal;
  }
  for (const Shortcut& shortcut : GameShortcuts("", "", desktopFolder)) {
    if (shortcut.place == ShortcutPlace::kDesktop) desktop->RemoveFile(FileNameOf(shortcut.linkFile));
  }
  return removal;
}

}  // namespace qf

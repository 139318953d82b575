#pragma once
// What an install made in the user's own folders goes at the uninstall, and nothing else: in the
// game's menu folder below the user's Programs its four shortcuts, then the menu folder and the
// maker's folder above it when nothing else is left in them; on the desktop its shortcut. Those
// folders are the user's, so any program of the user may have renamed a level and put a link or a
// junction to another folder at its name. Each level is therefore held and checked from the user's
// folder down (FileSystem::HoldFolder, HeldFolder::OpenFolder), and each name is deleted from the
// held folder above it: a level that is no plain folder there stops the removal at that level, and
// nothing below it, nor what it leads to, is touched.

#include <string>
#include <vector>

#include "platform/FileSystem.h"

namespace qf {

struct UserFolderRemoval {
  bool recognised = true;  // the recorded folder is a game menu folder (it ends in the game's folders)
  std::string stoppedAt;   // the first level that was there but no plain folder: nothing below it went
  std::vector<std::string> notDeleted;  // the install's names that are there and would not go (read-only)
};

// The shortcut files the install makes in the menu folder, by name ("Jugar.lnk", "visitar ... .url").
std::vector<std::string> MenuShortcutNames();

// Removes the menu folder the record names (`menuFolder`, "<Programs>\Tarnwick\Quillfen"). Levels
// or names that are not there count as gone.
UserFolderRemoval RemoveGameMenu(FileSystem& files, const std::string& menuFolder);

// Removes the desktop's shortcut from `desktopFolder` (the user's desktop as the system names it).
UserFolderRemoval RemoveDesktopShortcut(FileSystem& files, const std::string& desktopFolder);

}  // namespace qf

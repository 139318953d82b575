#pragma once
// The game's shortcuts, as one table: the install makes them in its order, and the uninstall reads
// it for the one it removes by itself (those in the Start menu go with the game's menu folder).

#include <string>
#include <vector>

namespace qf {

enum class ShortcutPlace { kMenu, kDesktop };

struct Shortcut {
  ShortcutPlace place;
  std::string linkFile;
  std::string target;  // a file, or a web address (made as an Internet Shortcut)
  std::string workingFolder;
  std::string description;
  std::string failureMessage;  // told when it cannot be made
};

// The game and its help in the Start menu's game folder and the game on the desktop, then the two
// web sites, in the order the install makes them. Each link's file depends only on its own folder,
// so a caller that needs the desktop's alone may leave the other folders empty.
std::vector<Shortcut> GameShortcuts(const std::string& installFolder, const std::string& menuFolder,
                                    const std::string& desktopFolder);

}  // namespace qf

#pragma once
// Only the game's own folders are ever removed as a tree. Both folders that the install records end
// in "\Tarnwick\Quillfen"; the record is outside input (anyone with administrator rights, or a broken
// tool, may have changed it), so a path that is not one of them is never handed to DeleteFolder.

#include <string>

#include "platform/FileSystem.h"
#include "platform/Ui.h"

namespace qf {

// True when a full path (FileSystem::FullPath) names a game folder: it is absolute ("X:\..." or
// "\\server\share\..."), is not a drive or share root, and ends in "\Tarnwick\Quillfen" whatever
// the case. Device paths ("\\?\", "\\.\") are never one: the install writes none.
bool IsGameFolder(const std::string& fullPath);

// Deletes the tree at `folder`, itself absolute, when its full path is a game folder: with DeleteFolder, or,
// when the folder itself is a link or junction, by removing the link alone. False, and nothing touched, when
// it is not a game folder.
bool DeleteGameFolder(FileSystem& files, Ui& ui, const std::string& folder);

}  // namespace qf

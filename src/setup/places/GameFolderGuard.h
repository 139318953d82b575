#pragma once
// Only the game's own folders are ever removed as a tree. Both folders that the install records end
// in "\Tarnwick\Quillfen"; the record is outside input (anyone with administrator rights, or a broken
// tool, may have changed it), so a path that is not one of them is never handed to DeleteFolder.

#include <string>
#include <vector>

#include "platform/Environment.h"
#include "platform/FileSystem.h"
#include "platform/Ui.h"

namespace qf {

// True when a full path (FileSystem::FullPath) names a game folder: it is absolute ("X:\..." or
// "\\server\share\..."), is not a drive or share root, and ends in "\Tarnwick\Quillfen" whatever
// the case. Device paths ("\\?\", "\\.\") are never one: the install writes none.
bool IsGameFolder(const std::string& fullPath);

// The full path of `folder`, itself absolute (a record's value), when it is a game folder; empty text
// otherwise. A relative or drive-rooted value would mean whatever the current folder makes of it.
std::string GameFolderFullPath(FileSystem& files, const std::string& folder);

// Deletes the tree at `folder`, itself absolute, when its full path is a game folder: with DeleteFolder, or,
// when the folder itself is a link or junction, by removing the link alone. False, and nothing touched, when
// it is not a game folder.
bool DeleteGameFolder(FileSystem& files, Ui& ui, const std::string& folder);

// The full form of `path`, itself absolute (a drive and its root, or "\\server\share"), without a
// trailing separator past its root (FileSystem::FullPath: no "..", nothing relative); empty text
// for a relative or drive-rooted value, which would mean whatever the current folder makes of it.
std::string FullFolderPath(FileSystem& files, const std::string& path);

// The machine's own program-files folders, below which alone a recorded game folder is deleted:
// the system's, in both views (ProgramFiles, ProgramFiles(x86), ProgramW6432 of the machine's
// environment), and `programFilesPath`, the machine's ProgramFilesPath the install took (empty: none).
std::vector<std::string> MachineProgramFilesFolders(Environment& machineEnvironment,
                                                    const std::string& programFilesPath);

// True when `folder`, made full (FileSystem::FullPath: no "..", nothing relative), lies below one of
// `programFilesFolders`, each made full too; compared as Windows compares names, whatever the case
// and the trailing dots and blanks of each name (SamePathKey).
bool IsBelowProgramFiles(FileSystem& files, const std::string& folder,
                         const std::vector<std::string>& programFilesFolders);

}  // namespace qf

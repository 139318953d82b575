#pragma once
// The uninstall's removal of the game's folder, whole or not at all. The folder is first renamed
// aside in one step, which the system refuses while another program has a file of it open; only
// the folder so moved is then deleted, and a read-only file in it is named and stays where the game
// was, as ever.
// When the uninstall runs from inside the game's folder (the hand-over to a temporary copy failed),
// the folder cannot be renamed: everything but the running program's own file is deleted where
// it is, and the system removes that file and the folders holding it at the next restart.

#include <functional>
#include <string>

#include "platform/FileSystem.h"
#include "platform/Ui.h"
#include "setup/places/StagedInstall.h"

namespace qf {

enum class GameRemoval {
  kRemoved,        // the folder is gone (or was not there), but for the files DeleteFolder named
  kNotGameFolder,  // the path names no game folder: nothing was touched
  kInUse,          // another program holds a file of it, or the system refused the rename: nothing
                   // was deleted; `heldFile` names the file when one was seen
};

// Removes the game folder `folder` (absolute, as the record gives it): renamed aside, then deleted.
GameRemoval RemoveGameFolder(FileSystem& files, Ui& ui, const std::string& folder, std::string& heldFile,
                             const std::function<std::string()>& nextName);

// The same from inside: `ownFile`, the running program's file in that folder, is left out, and it
// and each folder from its own up to the game folder are removed at the next restart.
GameRemoval RemoveGameFolderInPlace(FileSystem& files, Ui& ui, const std::string& folder,
                                    const std::string& ownFile, std::string& heldFile);

}  // namespace qf

#pragma once
// The installer's copy in the game's folder cannot remove that folder while it runs from it, so
// it hands over to a copy of itself in the user's temporary folder, which removes itself when it
// ends.

#include <string>

namespace qf {

// Copies the running program `exeFileName` to `copyFile` (its folder made first) and starts the
// copy, in its own folder, with no command line. True when it runs; false leaves nothing behind.
bool StartCopy(const std::string& exeFileName, const std::string& copyFile);

enum class CopyRemoval { kRemoved, kAtRestart, kLeft };

// For a temporary copy at its end: deletes the file and its folder if the system lets it now
// (kRemoved), else has them deleted at the next restart (kAtRestart); kLeft when the system
// refuses that too, and the copy stays in the temporary folder.
CopyRemoval RemoveRunningCopy(const std::string& exeFileName);

}  // namespace qf

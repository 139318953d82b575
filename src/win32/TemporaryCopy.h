#pragma once
// The installer's copy in the game's folder cannot remove that folder while it runs from it, so
// it hands over to a copy of itself in the user's temporary folder, which removes itself when it
// ends.

#include <string>

namespace qf {

// Starts the copy already made at `copyFile` (StartTemporaryCopy makes and holds it), in its
// folder `copyFolder`, with no command line, and lets it take the foreground. True when it runs.
bool StartCopy(const std::string& copyFile, const std::string& copyFolder);

enum class CopyRemoval { kRemoved, kAtRestart, kLeft };

// For a temporary copy at its end: deletes the file and its folder if the system lets it now
// (kRemoved), else has them deleted at the next restart (kAtRestart); kLeft when the system
// refuses that too, and the copy stays in the temporary folder.
CopyRemoval RemoveRunningCopy(const std::string& exeFileName);

}  // namespace qf

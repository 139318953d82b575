#pragma once
// The installer's copy in the game's folder cannot remove that folder while it runs from it, so
// it hands over to a copy of itself in the user's temporary folder, which removes itself when it
// ends.

#include <string>

namespace qf {

// Starts the copy already made at `copyFile` (StartTemporaryCopy makes and holds it), in its
// folder `copyFolder`, with no command line, and lets it take the foreground. True when it runs.
bool StartCopy(const std::string& copyFile, const std::string& copyFolder);

enum class CopyRemoval { kRemoved, kLeft };

// For a temporary copy at its end: deletes the file and its folder if the system lets it now
// (kRemoved), each from the held folder above it; kLeft when it does not (Windows keeps a running
// program's file), and the copy stays in the temporary folder. Nothing is scheduled for the next
// restart by name, as another program could put anything at that name meanwhile.
CopyRemoval RemoveRunningCopy(const std::string& exeFileName);

}  // namespace qf

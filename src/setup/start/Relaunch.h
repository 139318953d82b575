#pragma once
// Where the installer runs from decides what it does first. The copy in the game's folder (the
// one Settings › Apps starts) hands over to a copy of itself under the user's temporary folder,
// so that the uninstall can remove the game's folder; that copy removes itself when it ends.

#include <cstdint>
#include <string>

// The game's folder to compare with is the record's (RecordedGameFolder).
#include "setup/record/InstallationRecord.h"

namespace qf {

// True when the program file lies in `gameFolder` or below it. Windows paths, compared without
// regard to case, "/" or a trailing "\". An empty game folder holds nothing.
bool RunsInsideGameFolder(const std::string& exeFileName, const std::string& gameFolder);

// The name of a temporary copy's folder under the user's temporary folder, from 64 random bits:
// "Quillfen-setup-" and 16 hexadecimal digits, so that no other program can guess it.
std::string TemporaryCopyFolderName(std::uint64_t random);

// True when the program file is such a copy (its folder named as above, right under the user's
// temporary folder): it removes itself when it ends. Nothing else is ever removed so, wherever
// the program is started from and whatever its name.
bool IsTemporaryCopy(const std::string& exeFileName, const std::string& userTempFolder);

}  // namespace qf

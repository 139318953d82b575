#pragma once
// The archive component's temporary folder: a new folder of this run's own under the user's
// temporary folder, so that nothing the game's archive holds (its own "Temp" folder, a file named
// "temp") meets it, and removing it never touches the game.

#include <functional>
#include <string>

#include "platform/FileSystem.h"
#include "platform/NewName.h"
#include "platform/RandomSource.h"

namespace qf {

// Makes the folder and gives its path; empty when none could be made. A name that exists already
// is never taken, as it may be another program's folder or a link planted there: names are tried
// until MakeFolder makes one, at most kTempFolderTries of them: "Quillfen-" and eight random
// hexadecimal digits of `random`.
std::string MakeExtractionTempFolder(FileSystem& files, RandomSource& random);
// The same with the names given by `nextName` (tests), each a bare folder name.
std::string MakeExtractionTempFolder(FileSystem& files, const std::function<std::string()>& nextName);

inline constexpr int kTempFolderTries = kNewNameTries;

}  // namespace qf

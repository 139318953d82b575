#pragma once
// Where the game lives, the one place that spells it: the maker's folder and the game's below the
// system's program-files folder, the game's menu folder below the user's Programs, the names of the
// staging and moved-aside folders beside the game's, and the end every game folder has (the guard's
// test). Everything else derives its folders from here.

#include <string>

#include "platform/PathText.h"

namespace qf {

#define QF_MAKER_FOLDER "Tarnwick"
#define QF_GAME_FOLDER "Quillfen"

inline constexpr const char* kMakerFolderName = QF_MAKER_FOLDER;
inline constexpr const char* kGameFolderName = QF_GAME_FOLDER;
// The maker's and the game's folder, below Program Files and below Programs alike.
inline constexpr const char* kMakerAndGame = QF_MAKER_FOLDER "\\" QF_GAME_FOLDER;
// Every game folder ends so, whatever the case (GameFolderGuard.h).
inline constexpr const char* kGameFolderEnd = "\\" QF_MAKER_FOLDER "\\" QF_GAME_FOLDER;
// Beside the game's folder (StagedInstall.h): a staging folder, an earlier installation moved aside,
// and the pattern that lists both.
inline constexpr const char* kStagingPrefix = "~" QF_GAME_FOLDER "-new-";
inline constexpr const char* kAsidePrefix = "~" QF_GAME_FOLDER "-old-";
inline constexpr const char* kStagedPattern = "~" QF_GAME_FOLDER "-*";

#undef QF_MAKER_FOLDER
#undef QF_GAME_FOLDER

// The folders an install uses and records, ready-made from the ones the system reports.
struct GamePlaces {
  std::string makerFolder;  // <program files>\Tarnwick
  std::string gameFolder;   // <program files>\Tarnwick\Quillfen
  std::string menuFolder;   // <programs>\Tarnwick\Quillfen (one separator, whatever Programs ends in)
};

// The game's folder below the program-files folder, as the install writes it: appended as it is.
inline std::string GameFolderIn(const std::string& programFiles) { return programFiles + kGameFolderEnd; }

inline GamePlaces GamePlacesFor(const std::string& programFiles, const std::string& programs) {
  return {programFiles + "\\" + kMakerFolderName, GameFolderIn(programFiles),
          JoinPath(programs, kMakerAndGame)};
}

}  // namespace qf

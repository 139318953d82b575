#pragma once
// The game's folder is replaced as a whole. The archive is unpacked into a staging folder beside the
// installation folder (in the same parent, so on the same drive), and only a complete game is swapped
// in: the earlier folder is renamed aside, the staging folder takes its name, and then the earlier
// one is deleted. Until the first rename the earlier installation is exactly as it was.
//
// Names, all in the parent of the installation folder I (".../Tarnwick"; GameLayout.h spells them):
//   N  "~Quillfen-new-XXXXXXXX"  a staging folder: the new game, whole or not
//   O  "~Quillfen-old-XXXXXXXX"  an earlier installation moved aside
//
// What a run that dies (killed, power lost) can leave, and what RecoverInterruptedReplacement makes
// of it at the next start:
//   I  -  N   died while unpacking, or before the swap     I is whole: N goes
//   -  -  N   the same on a first install                  N goes
//   -  O  N   died between the two renames                 O is renamed back to I, then N goes
//   -  O  -   (the same, N already gone)                   O is renamed back to I
//   I  O  -   died while O was deleted, or O kept a file   I is the new game, whole: O goes
//   I  O  N   (N of a later try)                           O and N go
// With no N and no O there is nothing to do. Deleting a leftover is quiet: what cannot go now is
// tried again at the next start.

#include <functional>
#include <string>

#include "platform/FileSystem.h"
#include "platform/Log.h"
#include "platform/NewName.h"
#include "platform/RandomSource.h"
#include "platform/Ui.h"
#include "setup/places/GameLayout.h"

namespace qf {

// A taken name is tried again with another random part, this many times in all.
inline constexpr int kStagedNameTries = kNewNameTries;

// Eight random hexadecimal digits of `random` each call: the part after a prefix.
std::function<std::string()> RandomNameParts(RandomSource& random);

// True when a full path is a staging or moved-aside folder of a game folder: its name starts with
// one of the two prefixes (whatever the case) and it lies where the game folder lies.
bool IsStagedFolder(const std::string& fullPath);

// Makes a new staging folder beside `installFolder` (its parent must exist); empty text when none
// could be made. The name is new: a folder that is already there is never used.
std::string MakeStagingFolder(FileSystem& files, const std::string& installFolder,
                              const std::function<std::string()>& nextName);

// The first file of the folder's tree that another program holds (FileSystem::InUse), or empty
// text. Links and junctions are not entered: what lies behind them is not deleted with the game.
std::string FindFileInUse(FileSystem& files, const std::string& folder);

// FindFileInUse for a folder the record names, when it is a game folder and no link; else empty.
std::string GameFileInUse(FileSystem& files, const std::string& gameFolder);

enum class SwapOutcome {
  kSwapped,  // the staging folder is the installation folder; `aside` names the earlier one, if any
  kInUse,    // a file of the earlier installation is held, or the system refused a rename: all is
             // as it was before the call, the staging folder included
};

// Puts the complete game in `staging` in place of `installFolder`, as described above.
SwapOutcome SwapIn(FileSystem& files, const std::string& staging, const std::string& installFolder,
                   std::string& aside, const std::function<std::string()>& nextName);

// Deletes a staging or moved-aside folder with DeleteFolder (so a file that cannot go is named in its
// message); a folder that is a link goes as a link; any other path is left alone.
void DeleteStagedFolder(FileSystem& files, Ui& ui, const std::string& folder);

struct Recovery {
  bool restored = false;  // an earlier installation was renamed back into place
  int removed = 0;        // leftover folders deleted whole
  int left = 0;           // leftover folders that kept something
};

// Brings the game's folder back to one of the whole states above; nothing when `installFolder` is
// not a game folder (the record it comes from is outside input).
Recovery RecoverInterruptedReplacement(FileSystem& files, const std::string& installFolder);
// Writes a line when the recovery found anything.
void LogRecovery(Log& log, const std::string& installFolder, const Recovery& recovery);

}  // namespace qf

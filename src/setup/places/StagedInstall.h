#pragma once
// The game's folder is replaced as a whole. The archive is unpacked into a staging folder beside the
// installation folder (in the same parent, so on the same drive), and only a complete game is swapped
// in: the earlier folder is renamed aside, the staging folder takes its name, and then the earlier
// one is deleted. Until the first rename the earlier installation is exactly as it was.
//
// Names, all in the parent of the installation folder I (".../Tarnwick"; GameLayout.h spells them):
//   N  "~Quillfen-new-XXXXXXXX"  a staging folder: the new game, whole or not, never the only copy
//   O  "~Quillfen-old-XXXXXXXX"  a folder moved aside, by a swap or by an uninstall
//   M  "~Quillfen-swap"          the swap's note (SwapNote.h): names the one O that holds the whole
//                                earlier game, from before the first rename until the swap is over
// Before the first rename the new game's data and M are flushed to the disk, and every rename is
// written through, so a power cut leaves one of the states below with every file whole.
//
// What a run that dies can leave, and what RecoverInterruptedReplacement makes of it at the next
// start. R: the game key is there (an installation recorded or under way). Deleting is quiet, and
// what cannot go now is tried again at the next start.
//   R    I    M names O   what it does
//   any  yes  any         I is whole (the earlier game before the first rename, or the new one after
//                         the second): M goes, then every O and N
//   yes  -    yes         O is renamed back to I, then M and every other O and N go; the rename
//                         refused: nothing changes, and the next start tries again
//   yes  -    no          no folder is known to hold the whole game: every O stays (none is deleted
//                         while no game folder is in place), M and every N go
//   no   -    any         no installation (an uninstall ran): M, every O and every N go, and
//                         nothing is put in the game's place
// With no N, no O and no M there is nothing to do.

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
// text; `except` (a full path), the running program's own file, is not asked about. Links and
// junctions are not entered: what lies behind them is not deleted with the game.
std::string FindFileInUse(FileSystem& files, const std::string& folder, const std::string& except = {});

// FindFileInUse for a folder the record names, when it is a game folder and no link; else empty.
std::string GameFileInUse(FileSystem& files, const std::string& gameFolder);

enum class SwapOutcome {
  kSwapped,  // the staging folder is the installation folder; `aside` names the earlier one, if any
  kInUse,    // a file of the earlier installation is held, or the system refused a rename: all is
             // as it was before the call, the staging folder included
};

// Puts the complete game in `staging` in place of `installFolder`, as described above. `aside`
// names the earlier game's folder once nothing names it as the one to put back (else it is left
// whole for the next start).
SwapOutcome SwapIn(FileSystem& files, const std::string& staging, const std::string& installFolder,
                   std::string& aside, const std::function<std::string()>& nextName);

// Renames `folder` to a new moved-aside name beside it in one step; the new path, or empty text when
// the system refused (a file of it open, a program running from it) or no new name could be had.
std::string MoveAside(FileSystem& files, const std::string& folder,
                      const std::function<std::string()>& nextName);

// Deletes a staging or moved-aside folder with DeleteFolder (so a file that cannot go is named in its
// message); a folder that is a link goes as a link; any other path is left alone.
void DeleteStagedFolder(FileSystem& files, Ui& ui, const std::string& folder);

struct Recovery {
  bool restored = false;  // an earlier installation was renamed back into place
  bool waiting = false;   // it could not be renamed back now: everything stays for the next start
  int removed = 0;        // leftover folders deleted whole
  int left = 0;           // leftover folders that kept something
  int kept = 0;           // folders moved aside kept while no game folder is in place
};

// Brings the game's folder back to one of the whole states above; nothing when `installFolder` is
// not a game folder (the record it comes from is outside input). `recorded`: the game key is there.
Recovery RecoverInterruptedReplacement(FileSystem& files, const std::string& installFolder, bool recorded);
// Writes a line when the recovery found anything.
void LogRecovery(Log& log, const std::string& installFolder, const Recovery& recovery);

}  // namespace qf

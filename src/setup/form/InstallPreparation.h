#pragma once
// What the install's steps that replace nothing found while the gauge opened: the system's folders,
// the recovery of a killed run, the checks before anything is replaced, the record marked "not
// installed", the staging folder made and the extraction begun into it. They run beside the
// window's thread (WorkBeside) and tell the user nothing; once the gauge is open, the window's
// thread shows what they found in the order the steps would have shown it.

#include <cstdint>
#include <exception>
#include <optional>
#include <string>
#include <vector>

#include "setup/places/GameLayout.h"
#include "setup/record/RecordBeforeMark.h"
#include "setup/record/SystemFolders.h"

namespace qf {

struct InstallPreparation {
  // Where the steps stopped, and so what the window tells once the gauge is open.
  enum class Stop {
    kNone,              // the extraction into the staging folder has begun
    kArchiveNotHeld,    // a bound build that could not hold its archive
    kArchive,           // the component cannot read the archive: `archiveTold`
    kChangeableParent,  // the staging folder's parent may be changed by other users: `message`
    kNoSpace,           // the drive has no room for the game: `message`
    kNoStagingFolder,   // no staging folder could be made: `message`
  };
  struct Told {  // what the archive component would have shown and passed on, in order
    std::int32_t code;
    std::string text;
  };

  InstallFolders system;
  GamePlaces places;
  Stop stop = Stop::kNone;
  std::vector<Told> archiveTold;
  std::string message;
  std::optional<RecordBeforeMark> recordBefore;  // with the archive's check: the record before its mark
  std::string stagingFolder;
  std::string currentFolder;          // the current folder before the extraction took the staging one
  bool stagingEntered = false;        // the staging folder was made the current one for the extraction
  std::uint64_t extractionStart = 0;  // the clock when the extraction began
  std::exception_ptr thrown;          // what a step raised: raised again on the window's thread
};

}  // namespace qf

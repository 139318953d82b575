#pragma once
// The hand-over's temporary copy, made so that no other program of the user can have the elevated
// installer start a program of its own instead: the copy goes into a folder made new under a name
// no one can guess (made for administrators alone when the installer runs elevated), is written as
// a new file, and is held open, unchangeable, from the check that it is the file written until it
// has started. A folder or file that is not what this run has just made is never used: another
// name is taken, and after kCopyFolderTries names nothing is started.

#include <functional>
#include <string>

#include "platform/FileSystem.h"
#include "platform/NewName.h"

namespace qf {

inline constexpr int kCopyFolderTries = kNewNameTries;

enum class HandOverResult {
  kStarted,    // the copy runs; `copyFile` names it
  kNoNewName,  // no name tried gave a new folder and file of this run's own: nothing was started
  kFailed,     // no temporary folder, or it takes nothing new (full, refused), or the program could
               // not be read or copied, or the copy would not start; nothing is left behind
};

struct HandOver {
  HandOverResult result = HandOverResult::kFailed;
  std::string copyFile;  // the last copy tried
};

// Copies `exeFileName` to `userTempFolder`\<nextFolderName()>\quillfen-setup.exe and calls
// `start(copyFile, copyFolder)` while the copy is held; start's answer says whether it runs. A
// copy that did not start is removed with its folder.
HandOver StartTemporaryCopy(
    FileSystem& files, const std::string& exeFileName, const std::string& userTempFolder,
    FileSystem::NewFolderAccess access, const std::function<std::string()>& nextFolderName,
    const std::function<bool(const std::string& copyFile, const std::string& copyFolder)>& start);

}  // namespace qf

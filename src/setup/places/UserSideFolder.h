#pragma once
// A folder that the user's side names (the user's Shell Folders values, the user's temporary folder)
// is one the elevated run acts in only where the user could do the same with the user's own rights:
// any program of the user may set those values, to the Windows folder, the all-users Startup folder
// or another user's folder as well as to the user's own. The file system asks the folder's access
// list for the user's token without the administrators' rights (FileSystem::UserMayChange); where
// that cannot be told (Wine), the folder must lie below the user's own profile folder, as the
// machine records it, and below neither the Windows folder nor a program-files folder.

#include <string>

#include "platform/Environment.h"
#include "platform/FileSystem.h"

namespace qf {

// Why the elevated run will not make, replace or delete anything in `folder`, for the log; empty
// text when it may. `folder` must be a full path (a drive and its root, or "\\server\share"): a
// relative one would mean whatever the current folder makes of it, and a device path ("\\?\",
// "\\.\") is no folder of the user's. `machineEnvironment` gives the machine's own values
// (Win32SystemEnvironment.h): USERPROFILE, SystemRoot and the program-files folders.
std::string UserSideFolderRefusal(FileSystem& files, Environment& machineEnvironment,
                                  const std::string& folder);

}  // namespace qf

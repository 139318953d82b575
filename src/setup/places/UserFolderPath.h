#pragma once
// A folder the installer keeps under one of the user's own folders (its Start-menu folder under
// the user's Programs), where any program of the user may have prepared a name before the
// installer comes. Each level below the user's folder is either made new by the installer or,
// when it is there already, a plain folder: a link or junction on the way is never entered.

#include <string>

#include "platform/FileSystem.h"

namespace qf {

// Makes `base` + "\" + `below` level by level ("Tarnwick\Quillfen"); `base` itself (the user's
// folder, wherever the user keeps it) must exist. True when every level is there at the end and
// none is a link, a junction or a file.
bool MakeUserFolderPath(FileSystem& files, const std::string& base, const std::string& below);

}  // namespace qf

#pragma once
// The folders the system keeps in the registry: the program-files folder and the user's Start-menu
// programs and desktop folders. Each value is read as stored, REG_SZ or REG_EXPAND_SZ alike, and its
// %NAME% references are expanded with ExpandEnvRefs. A missing value, or a key that does not open,
// gives empty text; a value of another type raises "Invalid data type for '<name>'". No key stays
// open when a read returns or raises.

#include <string>

#include "platform/Environment.h"
#include "toolkit/TRegistry.h"

namespace qf {

struct InstallFolders {
  std::string programFiles;  // "ProgramFilesPath" of the current-version key, in the program's own view
  std::string programs;      // "Programs" of the user's shell folders
  std::string desktop;       // "Desktop" of the user's shell folders
};

// The three, in that order; the two shell folders through one open of their key.
InstallFolders ReadInstallFolders(TRegistry& registry, Environment& environment);

// The program-files folder alone, for the start's look beside the folder an install would take.
std::string ReadProgramFilesFolder(TRegistry& registry, Environment& environment);

// The desktop folder alone, for the uninstall's desktop shortcut.
std::string ReadDesktopFolder(TRegistry& registry, Environment& environment);

}  // namespace qf

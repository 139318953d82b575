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
  // The ProgramFilesPath that was no full path once expanded, and so was set aside; empty when none.
  std::string programFilesSetAside;
};

// The three, in that order; the two shell folders through one open of their key. The two user's
// folders are expanded with `environment`, the program-files folder with `machineEnvironment`: the
// machine's values alone, as nothing the user sets may choose where the elevated run writes or
// deletes outside the user's own folders.
InstallFolders ReadInstallFolders(TRegistry& registry, Environment& environment,
                                  Environment& machineEnvironment);

// The program-files folder alone (with the machine's environment), for the start's look beside
// the folder an install would take. A value that is no full path once expanded (a drive and its
// root, or "\\server\share") is not used: the system's own program-files folder for this build's
// view (ProgramFiles of the machine's environment) is taken instead, and `setAside` gets the value.
std::string ReadProgramFilesFolder(TRegistry& registry, Environment& machineEnvironment,
                                   std::string* setAside = nullptr);

// The desktop folder alone, for the uninstall's desktop shortcut.
std::string ReadDesktopFolder(TRegistry& registry, Environment& environment);

}  // namespace qf

#pragma once
// The environment port on the machine's own values, never the user's. An elevated process's
// environment is built partly from the user's HKCU\Environment, where any program of the user may
// set a variable (ProgramFiles among them) that shadows the system's; the program-files folder,
// where the elevated run writes and deletes, is expanded with this one instead:
// - ProgramFiles, ProgramFiles(x86), ProgramW6432, CommonProgramFiles and their kin: the system's
//   known folders (SHGetKnownFolderPath, which reads the machine's values; in a 32-bit process on
//   64-bit Windows ProgramFiles is the x86 folder, as that process's own variable would be);
// - SystemRoot, windir and SystemDrive: the system's Windows folder;
// - USERPROFILE: the user's profile folder as the machine's profile list records it (HKLM's
//   ProfileList entry of the process's user, as GetUserProfileDirectory reads it), what a folder
//   of the user's side is held to where the user's rights cannot be asked (UserSideFolder.h);
// - any other name: the machine's variables in HKLM (the Session Manager's Environment key),
//   whose own references are expanded the same way, once.
//
// Wine builds an elevated process's environment as it builds any other (one user, no split
// tokens), so what it shows is the lookup's side only: a variable set in the process does not
// change what this gives.

#include "platform/Environment.h"

namespace qf {

class Win32SystemEnvironment : public Environment {
 public:
  std::optional<std::string> Lookup(const std::string& name) override;
};

}  // namespace qf

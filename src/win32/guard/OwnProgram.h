#pragma once
// The installer's own file, held from the start of the run to its end, for the copies it makes of
// itself (the one for Settings › Apps, the hand-over's). A running program's file can be renamed
// and another put at its name, so the copy is read from this handle and never by the name again.

#include <memory>
#include <string>

#include "platform/FileSystem.h"

namespace qf {

// Opens the file the system names for this process (GetModuleFileNameW) for reading, with writers
// and deleters (renames) shut out, and checks that it is the program that runs: its headers and
// every section that the loader does not write are, byte for byte, what the running image holds
// (the image's relocations applied to the file's bytes). Null when it cannot be had, `problem`
// saying why: the system refused it, or another file was at the name already.
enum class OwnProgramProblem { kNone, kNotOpened, kNotTheRunningProgram };
std::unique_ptr<HeldFile> HoldOwnProgram(OwnProgramProblem& problem);

}  // namespace qf

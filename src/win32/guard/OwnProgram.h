#pragma once
// The installer's own file, held from the start of the run to its end, for the copies it makes of
// itself (the one for Settings › Apps, the hand-over's). A running program's file can be renamed
// and another put at its name, so the copy is read from this handle and never by the name again.

#include <memory>
#include <string>

#include "platform/FileSystem.h"
#include "platform/ProgramImage.h"

namespace qf {

// Opens the file the system names for this process (GetModuleFileNameW) for reading, with writers
// and deleters (renames) shut out, and checks that it is the program that runs: every byte of it
// is what the loader mapped (CompareWithLoadedImage), against a copy of the image taken as the
// process started, before any code of the program ran (so before it wrote its own data). Null
// when it cannot be had, `problem` saying why: the system refused it, or the file at the name is
// another (`difference` then says where it differs).
enum class OwnProgramProblem { kNone, kNotOpened, kNotTheRunningProgram };
std::unique_ptr<HeldFile> HoldOwnProgram(OwnProgramProblem& problem, ImageComparison& difference);

}  // namespace qf

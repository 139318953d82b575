#pragma once
// Everything the installer's logic reaches outside itself, gathered in one place.

#include <string>

#include "platform/Clock.h"
#include "platform/Environment.h"
#include "platform/FileSystem.h"
#include "platform/HashApi.h"
#include "platform/Log.h"
#include "platform/RandomSource.h"
#include "platform/RegistryApi.h"
#include "platform/ShellLinks.h"
#include "platform/TaskbarProgress.h"
#include "platform/Ui.h"
#include "platform/WorkBeside.h"

namespace qf {

struct Platform {
  RegistryApi& registry;
  FileSystem& files;
  Environment& environment;  // the process's: for the user's own folders only
  // The machine's values alone, never the user's (Win32SystemEnvironment.h): what the program-files
  // folder, where the elevated run writes and deletes, is expanded with.
  Environment& machineEnvironment;
  ShellLinks& links;
  Ui& ui;
  Clock& clock;
  TaskbarProgress& taskbar;
  Log& log;
  HashApi& hashes;
  RandomSource& random;     // the random parts of the names the install makes
  std::string exeFileName;  // full path of the running installer, as the system reports it
  // The SHA-256 (64 hex digits) of the archive this build installs, recorded by make-dist.sh;
  // empty in a build that installs any archive.
  std::string archivePin = {};
  // The installer's own file, held (no one writes, deletes or renames it) and checked to be the
  // program that runs, from the start of the run to its end; what the copy for Settings › Apps is
  // read from. Null when it could not be had: then no copy is made.
  InputFile* ownProgram = nullptr;
  // Where the install's steps that replace nothing run while the gauge opens; null: on the
  // window's thread, before it opens.
  WorkBeside* beside = nullptr;
};

}  // namespace qf

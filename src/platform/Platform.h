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

namespace qf {

struct Platform {
  RegistryApi& registry;
  FileSystem& files;
  Environment& environment;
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
};

}  // namespace qf

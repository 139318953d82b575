#include "setup/record/SystemFolders.h"

#include <initializer_list>
#include <vector>

#include "platform/PathText.h"
#include "setup/routines/Routines.h"
#include "toolkit/ScopeGuard.h"

namespace qf {

namespace {

constexpr const char* kCurrentVersion = "\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion";
constexpr const char* kShellFolders =
    "\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders";

// Opens `key` under `root` without creation and reads the named values in order, each expanded.
std::vector<std::string> ReadExpanded(TRegistry& registry, Environment& environment, RegKey root,
                                      const char* key, std::initializer_list<const char*> names) {
  registry.SetRootKey(root);
  registry.OpenKey(key, false);  // not looked at: with no key open each read gives empty text
  const ScopeExit close([&registry] { registry.CloseKey(); });
  std::vector<std::string> values;
  for (const char* name : names) values.push_back(ExpandEnvRefs(environment, registry.ReadString(name)));
  return values;
}

}  // namespace

InstallFolders ReadInstallFolders(TRegistry& registry, Environment& environment,
                                  Environment& machineEnvironment) {
  std::string setAside;
  const std::string programFiles = ReadProgramFilesFolder(registry, machineEnvironment, &setAside);
  const auto shell =
      ReadExpanded(registry, environment, kHkeyCurrentUser, kShellFolders, {"Programs", "Desktop"});
  return {programFiles, shell[0], shell[1], setAside};
}

std::string ReadProgramFilesFolder(TRegistry& registry, Environment& environment, std::string* setAside) {
  std::string folder =
      ReadExpanded(registry, environment, kHkeyLocalMachine, kCurrentVersion, {"ProgramFilesPath"})[0];
  if (IsAbsolutePath(WithBackslashes(folder))) return folder;
  // "%QFROOT%\Progs" with QFROOT unknown to the machine is "\Progs": the drive the run started from.
  if (setAside != nullptr) *setAside = folder.empty() ? std::string("(vacío)") : folder;
  return environment.Lookup("ProgramFiles").value_or(std::string());
}

std::string ReadDesktopFolder(TRegistry& registry, Environment& environment) {
  return ReadExpanded(registry, environment, kHkeyCurrentUser, kShellFolders, {"Desktop"})[0];
}

}  // namespace qf

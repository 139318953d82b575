#include "setup/places/UserSideFolder.h"

#include <optional>

#include "platform/PathText.h"
#include "setup/places/GameFolderGuard.h"

namespace qf {

namespace {

std::string MachineFolder(FileSystem& files, Environment& machineEnvironment, const char* name) {
  const std::optional<std::string> value = machineEnvironment.Lookup(name);
  return value ? FullFolderPath(files, *value) : std::string();
}

}  // namespace

std::string UserSideFolderRefusal(FileSystem& files, Environment& machineEnvironment,
                                  const std::string& folder) {
  if (folder.empty()) return "no tiene valor";
  const std::string full = FullFolderPath(files, folder);
  if (full.empty()) return "no es una ruta completa (una unidad y su raíz, o \\\\servidor\\recurso)";
  if (const std::optional<bool> userMay = files.UserMayChange(full)) {
    return *userMay ? std::string() : "el usuario no podría cambiar esa carpeta con sus propios derechos";
  }
  // The access list cannot be asked: the user's own profile folder, and nothing of the system's in it.
  const std::string profile = MachineFolder(files, machineEnvironment, "USERPROFILE");
  if (profile.empty()) return "no se sabe cuál es la carpeta del perfil del usuario";
  if (SamePath(full, profile) || !IsAtOrBelow(full, profile))
    return "no está dentro de la carpeta del perfil del usuario \"" + profile + "\"";
  const std::string windows = MachineFolder(files, machineEnvironment, "SystemRoot");
  if (!windows.empty() && IsAtOrBelow(full, windows))
    return "está en la carpeta de Windows \"" + windows + "\"";
  for (const std::string& value : MachineProgramFilesFolders(machineEnvironment, "")) {
    const std::string programFiles = FullFolderPath(files, value);
    if (!programFiles.empty() && IsAtOrBelow(full, programFiles))
      return "está en la carpeta de archivos de programa \"" + programFiles + "\"";
  }
  return {};
}

}  // namespace qf

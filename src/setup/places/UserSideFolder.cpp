#include "setup/places/UserSideFolder.h"

#include <optional>

#include "platform/PathText.h"

namespace qf {

namespace {

// The full form of an absolute path, without a trailing separator past its root; empty otherwise.
std::string FullFolder(FileSystem& files, const std::string& path) {
  const std::string text = WithBackslashes(path);
  if (!IsAbsolutePath(text)) return {};
  std::string full = files.FullPath(text);
  if (!IsAbsolutePath(full)) return {};
  while (full.size() > PathRootLength(full) + 1 && full.back() == '\\') full.pop_back();
  return full;
}

std::string MachineFolder(FileSystem& files, Environment& machineEnvironment, const char* name) {
  const std::optional<std::string> value = machineEnvironment.Lookup(name);
  return value ? FullFolder(files, *value) : std::string();
}

}  // namespace

std::string UserSideFolderRefusal(FileSystem& files, Environment& machineEnvironment,
                                  const std::string& folder) {
  if (folder.empty()) return "no tiene valor";
  const std::string full = FullFolder(files, folder);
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
  for (const char* name : {"ProgramFiles", "ProgramFiles(x86)", "ProgramW6432"}) {
    const std::string programFiles = MachineFolder(files, machineEnvironment, name);
    if (!programFiles.empty() && IsAtOrBelow(full, programFiles))
      return "está en la carpeta de archivos de programa \"" + programFiles + "\"";
  }
  return {};
}

}  // namespace qf

#pragma once
// Where the installation record and the system's folder values live.

#include "platform/RegistryApi.h"

namespace qf::keys {

// The root of the Tarnwick keys: HKEY_LOCAL_MACHINE in its 32-bit view, where every 32-bit install
// of the game has kept its record, so the i686 and the x86_64 builds read and write the same one.
// The system's own folder values are read in the program's view, under kHkeyLocalMachine.
inline constexpr RegKey kRecordRoot = kHkeyLocalMachine32;

inline constexpr const char* kGame = "\\SOFTWARE\\Tarnwick\\Quillfen";
inline constexpr const char* kMaker = "\\SOFTWARE\\Tarnwick";
inline constexpr const char* kCurrentVersion = "\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion";
// The game's entry in Settings › Apps (Programs and Features), in the game key's registry view.
inline constexpr const char* kUninstall = "\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Quillfen";
inline constexpr const char* kShellFolders = "\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders";

}  // namespace qf::keys

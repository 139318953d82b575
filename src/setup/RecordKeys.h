#pragma once
// Where the installation record and the system's folder values live.

namespace qf::keys {

inline constexpr const char* kGame = "\\SOFTWARE\\Tarnwick\\Quillfen";
inline constexpr const char* kMaker = "\\SOFTWARE\\Tarnwick";
inline constexpr const char* kCurrentVersion = "\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion";
// The game's entry in Settings › Apps (Programs and Features), in the game key's registry view.
inline constexpr const char* kUninstall = "\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Quillfen";
inline constexpr const char* kShellFolders = "\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders";

}  // namespace qf::keys

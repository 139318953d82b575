#pragma once
// The registry keys the tests look at, spelt as FakeRegistry names them: the root, then the path.
// The installation record is in the 32-bit view, so the 64-bit view's names hold WOW6432Node.

namespace qf {

inline constexpr const char* kGameKey = "HKLM\\SOFTWARE\\WOW6432Node\\Tarnwick\\Quillfen";
inline constexpr const char* kMakerKey = "HKLM\\SOFTWARE\\WOW6432Node\\Tarnwick";
inline constexpr const char* kUninstallKey =
    "HKLM\\SOFTWARE\\WOW6432Node\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Quillfen";
inline constexpr const char* kCurrentVersion = "HKLM\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion";
inline constexpr const char* kShellFolders =
    "HKCU\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders";

}  // namespace qf

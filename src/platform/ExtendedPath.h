#pragma once
// Paths longer than the system's classic limit (MAX_PATH, 260 characters, less for a folder) reach
// the file system only in their extended-length form, "\\?\" and a full path, which the system
// takes as it is: no "/" read as "\", no "." or ".." taken out, no trailing dot or space dropped.
// So a long path is made full first (FileSystem::FullPath's rules), and then extended.

#include <cstddef>
#include <string>
#include <string_view>

namespace qf {

// From this many characters on a path goes in its extended form: CreateDirectory's own limit
// (MAX_PATH less room for an 8.3 name), the lowest of the calls a file system adapter makes.
inline constexpr std::size_t kLongPathLength = 248;

// The extended-length form of a full path: "C:\x" -> "\\?\C:\x", "\\server\share\x" ->
// "\\?\UNC\server\share\x". A path that is one already ("\\?\", "\\.\") and one that is not full
// ("x", "C:x", "\x") come back as they are.
std::string ExtendedLengthPath(std::string_view fullPath);

}  // namespace qf

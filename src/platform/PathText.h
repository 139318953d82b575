#pragma once
// Windows paths as text: taken apart, put together and compared without asking the file system.
// Letters compare without regard to case in ASCII only ("A"-"Z"); other letters compare as they are.
// Where a function takes "/" for "\" (Windows does), it says so.

#include <cstddef>
#include <string>
#include <string_view>

namespace qf {

// "\" or "/".
bool IsPathSeparator(char c);

// The last name: what follows the last "\" or "/", or the drive of a drive-relative "C:name".
//   "C:\a\setup.exe" -> "setup.exe"   "setup.exe" -> "setup.exe"   "C:\a\" -> ""   "C:x" -> "x"
std::string FileNameOf(std::string_view path);

// The folder that holds the last name, without the separator before it; empty when there is none.
//   "C:\a\setup.exe" -> "C:\a"   "C:\setup.exe" -> "C:"   "C:x" -> "C:"   "\x" -> ""   "x" -> ""
std::string FolderOf(std::string_view path);

// The same with that separator kept, so that a name can follow at once; empty when there is none.
//   "C:\a\setup.exe" -> "C:\a\"   "C:\setup.exe" -> "C:\"   "C:x" -> "C:"   "\x" -> "\"   "x" -> ""
std::string FolderWithSeparatorOf(std::string_view path);

// `folder`, its trailing "\" and "/" dropped, then "\" and `name`: one separator between them
// whatever the folder ends in. An empty folder gives "\" + name.
std::string JoinPath(std::string_view folder, std::string_view name);

// Every "/" made "\".
std::string WithBackslashes(std::string_view path);

// Lower case in ASCII only.
std::string LowerAscii(std::string_view text);
bool StartsWithNoCase(std::string_view text, std::string_view start);
bool EndsWithNoCase(std::string_view text, std::string_view end);

// The form two paths are compared in: lower case in ASCII, "\" only, no trailing "\".
std::string ComparablePath(std::string_view path);

// The same path: equal in their comparable forms ("C:\a\Setup.exe" and "c:/A/SETUP.EXE").
bool SamePath(std::string_view a, std::string_view b);

// True when `path` is `folder` itself or lies below it, compared in their comparable forms. An empty
// folder holds nothing, and "C:\a" does not hold "C:\ab".
bool IsAtOrBelow(std::string_view path, std::string_view folder);

// The length of an absolute path's root, without the separator after it: 2 for "C:\x" ("C:"), the
// length of "\\server\share" for "\\server\share\x" and for "\\server\share" itself. 0 when the path
// is not absolute: relative ("x"), drive-relative ("C:x"), rooted on the current drive ("\x"), a
// server with no share, and device paths ("\\?\", "\\.\"). "\" only, as full paths have it: fold
// outside text with WithBackslashes first.
std::size_t PathRootLength(std::string_view path);
bool IsAbsolutePath(std::string_view path);

}  // namespace qf

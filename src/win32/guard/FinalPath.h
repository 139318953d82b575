#pragma once
// Where an open handle really is: the system's own name for the file or folder it opened
// (GetFinalPathNameByHandleW), which no link or junction on the way can hide. A link at any level
// of the path, a folder renamed and replaced between two calls, a mapped drive or an object-manager
// link that leads elsewhere: each gives another final path than the one asked for.
//
// Wine cannot show the object-manager links (its object manager has no user-made links in the
// places Windows has them), nor DOS devices made per user; there the check rests on the Unix links
// and renames that a test can make.

#include <windows.h>

#include <string>

namespace qf {

// The full path with its short (8.3) names made long, as a final path spells it, without a
// trailing "\" (a drive root keeps its own: "C:\"). Empty text when there is no full path.
std::wstring LongFullPath(const std::wstring& path);

// The handle's final path in the same form ("\\?\" and "\\?\UNC\" taken off); empty when the
// system will not tell.
std::wstring FinalPathOf(HANDLE handle);

// True when the handle's final path is `expected` (a LongFullPath), whatever the case.
bool HandleIsAt(HANDLE handle, const std::wstring& expected);

}  // namespace qf

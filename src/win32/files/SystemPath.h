#pragma once
// The form in which the file-system adapter hands a path to the system: as it is while short, and,
// from kLongPathLength characters on, made full (GetFullPathNameW, which has no length limit) and
// then extended ("\\?\C:\..."), which the system takes past MAX_PATH in a program that declares
// itself long-path aware, as this one does in its manifest.

#include <string>

namespace qf {

std::wstring SystemPath(const std::string& path);

}  // namespace qf

#pragma once
// What GetFullPathNameW makes of the paths the installer may meet, as one table: natively it checks
// the fake file system, under Wine the Win32 adapter, so that the fake keeps to what Windows does.

#include <string>
#include <vector>

#include "platform/FileSystem.h"

namespace qf::testing {

struct FullPathCase {
  const char* path;
  const char* full;  // "@" stands for the current folder, "@D" for its drive ("C:")
};

inline const FullPathCase kFullPathCases[] = {
    {"C:\\a\\..", "C:\\"},
    {"C:\\a\\b\\..", "C:\\a"},
    {"R:/", "R:\\"},
    {"R:\\.", "R:\\"},
    {"R:\\sub\\..", "R:\\"},
    {"R:\\sub\\..\\..\\..", "R:\\"},
    {"R:/sub//x/./y", "R:\\sub\\x\\y"},
    {"C:\\Program Files\\Tarnwick\\Quillfen\\..", "C:\\Program Files\\Tarnwick"},
    {"C:\\Program Files\\Tarnwick\\Quillfen\\", "C:\\Program Files\\Tarnwick\\Quillfen\\"},
    {"C:\\Program Files\\Tarnwick\\Quillfen. .", "C:\\Program Files\\Tarnwick\\Quillfen"},
    {"\\\\server\\share", "\\\\server\\share"},
    {"\\\\server\\share\\..\\x", "\\\\server\\share\\x"},
    {"\\\\server\\share\\Tarnwick\\Quillfen", "\\\\server\\share\\Tarnwick\\Quillfen"},
    {".", "@"},
    {"Tarnwick\\Quillfen", "@\\Tarnwick\\Quillfen"},
    {"..\\x", "@..\\x"},  // "@.." is the current folder's parent
    {"\\Tarnwick\\Quillfen", "@D\\Tarnwick\\Quillfen"},
    {"Q:Tarnwick", "Q:\\Tarnwick"},  // a drive-relative path on a drive with no current folder
};

// One line per case whose full path differs, when `current` (no trailing "\") is the current folder
// and its parent is `parent`.
inline std::vector<std::string> CheckFullPaths(FileSystem& files, const std::string& current,
                                               const std::string& parent) {
  std::vector<std::string> failures;
  for (const FullPathCase& c : kFullPathCases) {
    std::string want = c.full;
    if (want.rfind("@..", 0) == 0) {
      want = parent + want.substr(3);
    } else if (want.rfind("@D", 0) == 0) {
      want = current.substr(0, 2) + want.substr(2);
    } else if (want.rfind("@", 0) == 0) {
      want = current + want.substr(1);
    }
    const std::string got = files.FullPath(c.path);
    if (got != want) failures.push_back(std::string(c.path) + " -> " + got + " (expected " + want + ")");
  }
  return failures;
}

}  // namespace qf::testing

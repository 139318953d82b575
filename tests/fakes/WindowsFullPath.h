#pragma once
// The rules GetFullPathNameW follows, as text alone, for the fake file system: what a path becomes
// before any file-system call sees it. Kept apart so that the rules can be read and tested alone.

#include <algorithm>
#include <cctype>
#include <string>

namespace qf::testing {

namespace detail {

inline bool IsDriveLetter(char c) { return std::isalpha(static_cast<unsigned char>(c)) != 0; }

// Where the root of a "\\server\share\..." path ends: after the share and its separator.
inline std::size_t UncRootEnd(const std::string& path) {
  std::size_t i = 2;
  while (i < path.size() && path[i] != '\\') ++i;  // server
  while (i < path.size() && path[i] == '\\') ++i;
  while (i < path.size() && path[i] != '\\') ++i;  // share
  while (i < path.size() && path[i] == '\\') ++i;
  return i;
}

// Merges repeated separators and takes "." and ".." out after the root (its first `mark`
// characters), never climbing above it; then drops trailing dots and spaces.
inline void Collapse(std::string& path, std::size_t mark) {
  std::string merged = path.substr(0, std::max<std::size_t>(1, mark));
  for (std::size_t i = merged.size(); i < path.size(); ++i) {
    if (path[i] != '\\' || merged.back() != '\\') merged += path[i];
  }
  path = merged;

  const auto at = [&path](std::size_t i) { return i < path.size() ? path[i] : '\0'; };
  std::size_t i = mark;
  while (i < path.size()) {
    if (path[i] == '.') {
      if (at(i + 1) == '\\') {  // ".\"
        path.erase(i, 2);
        continue;
      }
      if (at(i + 1) == '\0') {  // a final "."
        if (i > mark) --i;
        path.erase(i);
        continue;
      }
      if (at(i + 1) == '.' && (at(i + 2) == '\\' || at(i + 2) == '\0')) {  // "..\" or a final ".."
        const bool final = at(i + 2) == '\0';
        std::size_t start = i;
        if (start > mark) {
          --start;
          while (start > mark && path[start - 1] != '\\') --start;
          if (final && start > mark) --start;
        }
        if (final) {
          path.erase(start);
        } else {
          path.erase(start, i + 3 - start);
        }
        i = start;
        continue;
      }
    }
    while (i < path.size() && path[i] != '\\') ++i;
    if (i < path.size()) {
      if (i > mark && path[i - 1] == '.') {
        path.erase(i - 1, 1);  // a name's last dot goes: "a.\b" is "a\b"
      } else {
        ++i;
      }
    }
  }
  std::size_t end = path.size();
  while (end > mark && (path[end - 1] == ' ' || path[end - 1] == '.')) --end;
  path.erase(end);
}

}  // namespace detail

// `current` is the current folder as the system spells it ("C:\" or "C:\x\y"). Empty for an empty
// path, as GetFullPathNameW fails on one.
inline std::string WindowsFullPath(std::string path, const std::string& current) {
  if (path.empty()) return {};
  std::replace(path.begin(), path.end(), '/', '\\');
  const std::string currentDrive = current.substr(0, 2);
  const auto sameDrive = [&currentDrive](const std::string& drive) {
    return drive.size() == 2 && currentDrive.size() == 2 &&
           std::tolower(static_cast<unsigned char>(drive[0])) ==
               std::tolower(static_cast<unsigned char>(currentDrive[0]));
  };

  std::size_t mark = 3;
  if (path.size() >= 2 && path[0] == '\\' && path[1] == '\\') {
    if (path.size() >= 4 && (path[2] == '.' || path[2] == '?') && path[3] == '\\') {
      mark = 4;  // a device path: "\\.\" or "\\?\"
    } else {
      mark = detail::UncRootEnd(path);
    }
  } else if (path.size() >= 2 && path[1] == ':' && detail::IsDriveLetter(path[0])) {
    if (path.size() < 3 || path[2] != '\\') {
      // "D:x" is relative to D:'s current folder: the process's own when that is on D:, else the root.
      const std::string rest = path.substr(2);
      path = sameDrive(path.substr(0, 2)) ? current + "\\" + rest : path.substr(0, 2) + "\\" + rest;
    }
  } else if (path[0] == '\\') {
    path = currentDrive + path;  // rooted on the current drive
  } else {
    path = current + "\\" + path;
  }
  detail::Collapse(path, std::min(mark, path.size()));
  return path;
}

}  // namespace qf::testing

#pragma once
// A folder of the test's own under %TEMP%, removed with everything in it when the test ends
// (read-only files included). The helpers work with the raw W functions, so checks do not trust
// the adapter under test.

#include <windows.h>

#include <string>

#include "win32/Utf.h"

namespace qf::winetest {

inline bool RawExists(const std::string& path) {
  return GetFileAttributesW(Widen(path).c_str()) != INVALID_FILE_ATTRIBUTES;
}

inline DWORD RawAttributes(const std::string& path) { return GetFileAttributesW(Widen(path).c_str()); }

inline bool RawWriteFile(const std::string& path, const std::string& content) {
  const HANDLE file = CreateFileW(Widen(path).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                  FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  DWORD written = 0;
  const bool ok =
      WriteFile(file, content.data(), static_cast<DWORD>(content.size()), &written, nullptr) != 0 &&
      written == content.size();
  CloseHandle(file);
  return ok;
}

// The whole file; "<missing>" when it cannot be opened. Shares the write, as a viewer of a log
// that is still being written does.
inline std::string RawReadFile(const std::string& path) {
  const HANDLE file = CreateFileW(Widen(path).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                  nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return "<missing>";
  std::string content;
  char buffer[65536];
  DWORD got = 0;
  while (ReadFile(file, buffer, sizeof buffer, &got, nullptr) != 0 && got > 0) content.append(buffer, got);
  CloseHandle(file);
  return content;
}

inline void RawRemoveTree(const std::wstring& folder) {
  WIN32_FIND_DATAW entry;
  const HANDLE find = FindFirstFileW((folder + L"\\*").c_str(), &entry);
  if (find != INVALID_HANDLE_VALUE) {
    do {
      const std::wstring name = entry.cFileName;
      if (name == L"." || name == L"..") continue;
      const std::wstring path = folder + L"\\" + name;
      SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_NORMAL);
      if (entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
        RawRemoveTree(path);
      } else {
        DeleteFileW(path.c_str());
      }
    } while (FindNextFileW(find, &entry) != 0);
    FindClose(find);
  }
  SetFileAttributesW(folder.c_str(), FILE_ATTRIBUTE_NORMAL);
  RemoveDirectoryW(folder.c_str());
}

class ScratchFolder {
 public:
  explicit ScratchFolder(const std::string& tag) {
    wchar_t temp[MAX_PATH + 1];
    const DWORD length = GetTempPathW(MAX_PATH + 1, temp);
    std::wstring base(temp, length);
    if (!base.empty() && base.back() == L'\\') base.pop_back();
    static unsigned serial = 0;
    path_ = Narrow(base) + "\\qf-" + tag + "-" + std::to_string(GetCurrentProcessId()) + "-" +
            std::to_string(++serial);
    RawRemoveTree(Widen(path_));
    CreateDirectoryW(Widen(path_).c_str(), nullptr);
  }
  ~ScratchFolder() { RawRemoveTree(Widen(path_)); }
  ScratchFolder(const ScratchFolder&) = delete;
  ScratchFolder& operator=(const ScratchFolder&) = delete;

  // The folder, no trailing backslash; Path("a\\b") is a path inside it.
  const std::string& Path() const { return path_; }
  std::string Path(const std::string& inside) const { return path_ + "\\" + inside; }

 private:
  std::string path_;
};

}  // namespace qf::winetest

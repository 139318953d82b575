#pragma once
// Links as another program of the user makes them under Wine: Unix symbolic links, made from the
// Linux side by /bin/ln (Wine 8's CreateSymbolicLinkW says yes and makes nothing), and folders
// moved and removed from that side too (/bin/mv, /bin/rm), which Wine neither sees coming nor can
// refuse.

#include <windows.h>

#include <string>

#include "win32/Utf.h"

namespace qf::winetest {

// The Unix path Wine maps a Windows path to.
inline std::string UnixPath(const std::string& path) {
  using Mapper = char*(CDECL*)(LPCWSTR);
  const auto map =
      reinterpret_cast<Mapper>(GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "wine_get_unix_file_name"));
  if (map == nullptr) return {};
  char* unix = map(Widen(path).c_str());
  if (unix == nullptr) return {};
  std::string text = unix;
  HeapFree(GetProcessHeap(), 0, unix);
  return text;
}

inline bool NameListed(const std::string& path) {
  WIN32_FIND_DATAW entry;
  const HANDLE find = FindFirstFileW(Widen(path).c_str(), &entry);
  if (find == INVALID_HANDLE_VALUE) return false;
  FindClose(find);
  return true;
}

// Runs a Unix program (Wine starts one without waiting for it).
inline bool RunUnix(const wchar_t* program, const std::string& commandLine) {
  std::wstring line = Widen(commandLine);
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process{};
  if (CreateProcessW(program, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                     &process) == 0) {
    return false;
  }
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  return true;
}

// A Unix symbolic link at `link` to `target` (both Windows paths), made by /bin/ln; the name is
// awaited.
inline bool MakeUnixLink(const std::string& target, const std::string& link) {
  if (!RunUnix(L"Z:\\bin\\ln", "/bin/ln -s \"" + UnixPath(target) + "\" \"" + UnixPath(link) + "\""))
    return false;
  for (int wait = 0; wait < 100 && !NameListed(link); ++wait) Sleep(50);
  return NameListed(link);
}

// Renames `from` to `to` from the Unix side (both Windows paths; `to` must not exist yet).
inline bool UnixRename(const std::string& from, const std::string& to) {
  const std::string target = UnixPath(to);
  if (!RunUnix(L"Z:\\bin\\mv", "/bin/mv \"" + UnixPath(from) + "\" \"" + target + "\"")) return false;
  for (int wait = 0; wait < 100 && !NameListed(to); ++wait) Sleep(50);
  return NameListed(to) && !NameListed(from);
}

// Removes the folder with what it holds from the Unix side, never through a link in it.
inline void UnixRemoveTree(const std::string& folder) {
  const std::string unix = UnixPath(folder);
  if (unix.empty() || !RunUnix(L"Z:\\bin\\rm", "/bin/rm -rf \"" + unix + "\"")) return;
  for (int wait = 0; wait < 100 && NameListed(folder); ++wait) Sleep(50);
}

}  // namespace qf::winetest

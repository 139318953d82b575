#include "win32/guard/Win32SystemEnvironment.h"

#include <windows.h>
// After <windows.h>: the known folders.
#include <knownfolders.h>
#include <sddl.h>
#include <shlobj.h>

#include <cwctype>

#include "win32/GrowingBuffer.h"
#include "win32/ScopedHandle.h"
#include "win32/Utf.h"

namespace qf {

namespace {

bool SameName(const std::wstring& a, const wchar_t* b) {
  return CompareStringOrdinal(a.c_str(), -1, b, -1, TRUE) == CSTR_EQUAL;
}

// A known folder's path; nothing when the system has none (ProgramFiles(x86) on 32-bit Windows).
std::optional<std::string> KnownFolder(REFKNOWNFOLDERID id) {
  PWSTR path = nullptr;
  const HRESULT result = SHGetKnownFolderPath(id, KF_FLAG_DONT_VERIFY, nullptr, &path);
  std::optional<std::string> text;
  if (SUCCEEDED(result) && path != nullptr) text = Narrow(path);
  CoTaskMemFree(path);
  return text;
}

std::optional<std::string> WindowsFolder() {
  const auto folder =
      ReadGrowing([](wchar_t* buffer, DWORD size) { return GetSystemWindowsDirectoryW(buffer, size); });
  if (!folder) return std::nullopt;
  return Narrow(*folder);
}

// A value of the machine's variables, unexpanded; `expand` says whether it holds references.
std::optional<std::wstring> MachineVariable(const std::wstring& name, bool& expand) {
  constexpr const wchar_t* kKey = L"SYSTEM\\CurrentControlSet\\Control\\Session Manager\\Environment";
  DWORD type = 0;
  DWORD bytes = 0;
  if (RegGetValueW(HKEY_LOCAL_MACHINE, kKey, name.c_str(),
                   RRF_RT_REG_SZ | RRF_RT_REG_EXPAND_SZ | RRF_NOEXPAND, &type, nullptr,
                   &bytes) != ERROR_SUCCESS) {
    return std::nullopt;
  }
  std::wstring value(bytes / sizeof(wchar_t) + 1, L'\0');
  bytes = static_cast<DWORD>(value.size() * sizeof(wchar_t));
  if (RegGetValueW(HKEY_LOCAL_MACHINE, kKey, name.c_str(),
                   RRF_RT_REG_SZ | RRF_RT_REG_EXPAND_SZ | RRF_NOEXPAND, &type, value.data(),
                   &bytes) != ERROR_SUCCESS) {
    return std::nullopt;
  }
  value.resize(wcsnlen(value.c_str(), value.size()));
  expand = type == REG_EXPAND_SZ;
  return value;
}

std::optional<std::string> Fixed(const std::wstring& name);

// A value's references expanded once, from the fixed folders only: no loop, nothing of the user's.
std::string ExpandFixed(const std::string& text) {
  std::string out;
  for (std::size_t at = 0; at < text.size();) {
    const std::size_t open = text.find('%', at);
    const std::size_t close = open == std::string::npos ? std::string::npos : text.find('%', open + 1);
    if (close == std::string::npos) {
      out += text.substr(at);
      break;
    }
    out += text.substr(at, open - at);
    const auto inner = Fixed(Widen(text.substr(open + 1, close - open - 1)));
    out += inner ? *inner : text.substr(open, close - open + 1);
    at = close + 1;
  }
  return out;
}

// The user's profile folder as the machine's profile list records it for this process's user
// (what GetUserProfileDirectory reads, without loading a DLL that is no KnownDLL), not as the
// user's USERPROFILE says.
std::optional<std::string> ProfileFolder() {
  HANDLE opened = nullptr;
  if (OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &opened) == 0) return std::nullopt;
  const ScopedKernelHandle token(opened);
  alignas(TOKEN_USER) BYTE buffer[sizeof(TOKEN_USER) + SECURITY_MAX_SID_SIZE];
  DWORD size = 0;
  if (GetTokenInformation(token.Get(), TokenUser, buffer, sizeof buffer, &size) == 0) return std::nullopt;
  LPWSTR sid = nullptr;
  if (ConvertSidToStringSidW(reinterpret_cast<TOKEN_USER*>(buffer)->User.Sid, &sid) == 0) return std::nullopt;
  const ScopedLocalMemory sidText(sid);
  const std::wstring key =
      std::wstring(L"SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\ProfileList\\") + sid;
  constexpr DWORD kFlags = RRF_RT_REG_SZ | RRF_RT_REG_EXPAND_SZ | RRF_NOEXPAND | RRF_SUBKEY_WOW6464KEY;
  DWORD bytes = 0;
  if (RegGetValueW(HKEY_LOCAL_MACHINE, key.c_str(), L"ProfileImagePath", kFlags, nullptr, nullptr, &bytes) !=
      ERROR_SUCCESS) {
    return std::nullopt;
  }
  std::wstring value(bytes / sizeof(wchar_t) + 1, L'\0');
  bytes = static_cast<DWORD>(value.size() * sizeof(wchar_t));
  if (RegGetValueW(HKEY_LOCAL_MACHINE, key.c_str(), L"ProfileImagePath", kFlags, nullptr, value.data(),
                   &bytes) != ERROR_SUCCESS) {
    return std::nullopt;
  }
  value.resize(wcsnlen(value.c_str(), value.size()));
  if (value.empty()) return std::nullopt;
  return ExpandFixed(Narrow(value));
}

std::optional<std::string> Fixed(const std::wstring& name) {
  if (SameName(name, L"ProgramFiles")) return KnownFolder(FOLDERID_ProgramFiles);
  if (SameName(name, L"ProgramFiles(x86)")) return KnownFolder(FOLDERID_ProgramFilesX86);
  if (SameName(name, L"ProgramW6432")) return KnownFolder(FOLDERID_ProgramFilesX64);
  if (SameName(name, L"CommonProgramFiles")) return KnownFolder(FOLDERID_ProgramFilesCommon);
  if (SameName(name, L"CommonProgramFiles(x86)")) return KnownFolder(FOLDERID_ProgramFilesCommonX86);
  if (SameName(name, L"CommonProgramW6432")) return KnownFolder(FOLDERID_ProgramFilesCommonX64);
  if (SameName(name, L"SystemRoot") || SameName(name, L"windir")) return WindowsFolder();
  if (SameName(name, L"USERPROFILE")) return ProfileFolder();
  if (SameName(name, L"SystemDrive")) {
    const auto windows = WindowsFolder();
    if (windows && windows->size() >= 2) return windows->substr(0, 2);
    return std::nullopt;
  }
  return std::nullopt;
}

}  // namespace

std::optional<std::string> Win32SystemEnvironment::Lookup(const std::string& name) {
  const std::wstring wide = Widen(name);
  if (auto fixed = Fixed(wide)) return fixed;
  bool expand = false;
  const auto value = MachineVariable(wide, expand);
  if (!value) return std::nullopt;
  if (!expand) return Narrow(*value);
  return ExpandFixed(Narrow(*value));
}

}  // namespace qf

#include "win32/stores/Win32Registry.h"

#include <windows.h>

#include <algorithm>
#include <cstring>
#include <iterator>

#include "win32/ScopedHandle.h"
#include "win32/Utf.h"

namespace qf {

namespace {

// The port's root numbers are zero-extended; the system's predefined handles are sign-extended
// on 64-bit Windows, so they are mapped rather than cast.
HKEY ToHkey(RegKey key) {
  if (key == kHkeyCurrentUser) return HKEY_CURRENT_USER;
  if (key == kHkeyLocalMachine || key == kHkeyLocalMachine32) return HKEY_LOCAL_MACHINE;
  return reinterpret_cast<HKEY>(key);
}

bool IsRoot(RegKey key) {
  return key == kHkeyCurrentUser || key == kHkeyLocalMachine || key == kHkeyLocalMachine32;
}

// The view flag for a call made below `parent`: a handle already opened in a view stays in it.
REGSAM ViewOf(RegKey parent) { return parent == kHkeyLocalMachine32 ? KEY_WOW64_32KEY : 0; }

bool IsText(std::uint32_t type) { return type == REG_SZ || type == REG_EXPAND_SZ; }

// UTF-16 data as stored, up to its first zero character (or its end when it has none).
std::wstring StoredText(const std::vector<std::uint8_t>& bytes) {
  std::wstring text(bytes.size() / sizeof(wchar_t), L'\0');
  if (!text.empty()) std::memcpy(text.data(), bytes.data(), text.size() * sizeof(wchar_t));
  const auto zero = text.find(L'\0');
  if (zero != std::wstring::npos) text.resize(zero);
  return text;
}

}  // namespace

long Win32Registry::OpenKey(RegKey parent, const std::string& path, RegKey& opened) {
  HKEY key = nullptr;
  const LSTATUS status =
      RegOpenKeyExW(ToHkey(parent), Widen(path).c_str(), 0, KEY_ALL_ACCESS | ViewOf(parent), &key);
  if (status == ERROR_SUCCESS) opened = reinterpret_cast<RegKey>(key);
  return status;
}

long Win32Registry::CreateKey(RegKey parent, const std::string& path, RegKey& opened) {
  HKEY key = nullptr;
  const LSTATUS status =
      RegCreateKeyExW(ToHkey(parent), Widen(path).c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE,
                      KEY_ALL_ACCESS | ViewOf(parent), nullptr, &key, nullptr);
  if (status == ERROR_SUCCESS) opened = reinterpret_cast<RegKey>(key);
  return status;
}

void Win32Registry::CloseKey(RegKey key) {
  if (key != 0 && !IsRoot(key)) RegKeyTraits::Close(ToHkey(key));
}

long Win32Registry::QueryValue(RegKey key, const std::string& name, std::uint32_t& type,
                               std::vector<std::uint8_t>& data) {
  const std::wstring wideName = Widen(name);
  std::vector<std::uint8_t> bytes;
  DWORD storedType = 0;
  LSTATUS status;
  // The value may grow between the size query and the read; ask again until it fits.
  do {
    DWORD size = 0;
    status = RegQueryValueExW(ToHkey(key), wideName.c_str(), nullptr, &storedType, nullptr, &size);
    if (status != ERROR_SUCCESS) return status;
    bytes.resize(size);
    status = RegQueryValueExW(ToHkey(key), wideName.c_str(), nullptr, &storedType,
                              bytes.empty() ? nullptr : bytes.data(), &size);
    if (status == ERROR_SUCCESS) bytes.resize(std::min<size_t>(size, bytes.size()));
  } while (status == ERROR_MORE_DATA);
  if (status != ERROR_SUCCESS) return status;

  type = storedType;
  if (IsText(storedType) && !bytes.empty()) {
    const std::string text = Narrow(StoredText(bytes));
    data.assign(text.begin(), text.end());
    data.push_back(0);
  } else {
    data = std::move(bytes);
  }
  return ERROR_SUCCESS;
}

long Win32Registry::SetValue(RegKey key, const std::string& name, std::uint32_t type,
                             const std::vector<std::uint8_t>& data) {
  const std::wstring wideName = Widen(name);
  if (IsText(type)) {
    const auto zero = std::find(data.begin(), data.end(), std::uint8_t{0});
    const std::wstring text = Widen(std::string(data.begin(), zero));
    const DWORD size = static_cast<DWORD>((text.size() + 1) * sizeof(wchar_t));
    return RegSetValueExW(ToHkey(key), wideName.c_str(), 0, type, reinterpret_cast<const BYTE*>(text.c_str()),
                          size);
  }
  return RegSetValueExW(ToHkey(key), wideName.c_str(), 0, type, data.empty() ? nullptr : data.data(),
                        static_cast<DWORD>(data.size()));
}

long Win32Registry::DeleteValue(RegKey key, const std::string& name) {
  return RegDeleteValueW(ToHkey(key), Widen(name).c_str());
}

long Win32Registry::DeleteKey(RegKey parent, const std::string& path) {
  return RegDeleteKeyExW(ToHkey(parent), Widen(path).c_str(), ViewOf(parent), 0);
}

long Win32Registry::CountSubkeys(RegKey key, std::uint32_t& count) {
  DWORD subkeys = 0;
  const LSTATUS status = RegQueryInfoKeyW(ToHkey(key), nullptr, nullptr, nullptr, &subkeys, nullptr, nullptr,
                                          nullptr, nullptr, nullptr, nullptr, nullptr);
  if (status == ERROR_SUCCESS) count = subkeys;
  return status;
}

long Win32Registry::EnumKey(RegKey key, std::uint32_t index, std::string& name) {
  // A key name holds at most 255 characters.
  wchar_t buffer[256];
  DWORD length = static_cast<DWORD>(std::size(buffer));
  const LSTATUS status =
      RegEnumKeyExW(ToHkey(key), index, buffer, &length, nullptr, nullptr, nullptr, nullptr);
  if (status == ERROR_SUCCESS) name = Narrow(std::wstring(buffer, length));
  return status;
}

}  // namespace qf

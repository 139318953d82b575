#pragma once
// A registry key of the test's own, HKCU\Software\QuillfenTests\<process>-<counter>, made when the
// helper is and removed with everything below it when it goes (the parent too, once no other run
// uses it). The helpers work with the raw W functions, so checks do not trust the adapter under
// test.

#include <windows.h>

#include <string>

#include "win32/ScopedHandle.h"
#include "win32/Utf.h"

namespace qf::winetest {

inline constexpr const wchar_t* kScratchKeyParent = L"Software\\QuillfenTests";

// `path` below `root` opened raw with `access`; empty when it cannot be.
inline ScopedRegKey RawOpenKey(HKEY root, const std::wstring& path, REGSAM access = KEY_ALL_ACCESS) {
  HKEY key = nullptr;
  if (RegOpenKeyExW(root, path.c_str(), 0, access, &key) != ERROR_SUCCESS) return ScopedRegKey();
  return ScopedRegKey(key);
}

// Made raw, with every missing key above it; empty when it cannot be.
inline ScopedRegKey RawCreateKey(HKEY root, const std::wstring& path) {
  HKEY key = nullptr;
  if (RegCreateKeyExW(root, path.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS, nullptr, &key,
                      nullptr) != ERROR_SUCCESS)
    return ScopedRegKey();
  return ScopedRegKey(key);
}

inline bool RawKeyExists(HKEY root, const std::wstring& path) {
  return static_cast<bool>(RawOpenKey(root, path, KEY_READ));
}

class ScratchKey {
 public:
  ScratchKey() {
    LARGE_INTEGER counter;
    QueryPerformanceCounter(&counter);
    path_ = std::wstring(kScratchKeyParent) + L"\\" + std::to_wstring(GetCurrentProcessId()) + L"-" +
            std::to_wstring(counter.QuadPart);
    made_ = static_cast<bool>(RawCreateKey(HKEY_CURRENT_USER, path_));
  }
  ~ScratchKey() {
    RegDeleteTreeW(HKEY_CURRENT_USER, path_.c_str());
    RegDeleteKeyW(HKEY_CURRENT_USER, path_.c_str());
    RegDeleteKeyW(HKEY_CURRENT_USER, kScratchKeyParent);  // fails while another run's key is in it
  }
  ScratchKey(const ScratchKey&) = delete;
  ScratchKey& operator=(const ScratchKey&) = delete;

  // Whether the system made the key.
  bool Made() const { return made_; }

  // Below HKEY_CURRENT_USER, as the raw functions take it: "Software\QuillfenTests\12-345[\below]".
  std::wstring WidePath(const std::wstring& below = L"") const {
    return below.empty() ? path_ : path_ + L"\\" + below;
  }
  // The same as the accessor takes it: absolute from the root, UTF-8.
  std::string Path(const std::string& below = "") const {
    return "\\" + Narrow(path_) + (below.empty() ? "" : "\\" + below);
  }

  // The key (or one below it) opened raw with every right; empty when it cannot be.
  ScopedRegKey Open(const std::wstring& below = L"") const {
    return RawOpenKey(HKEY_CURRENT_USER, WidePath(below));
  }
  bool Exists() const { return RawKeyExists(HKEY_CURRENT_USER, path_); }

  // Stored with the raw W call, so the bytes are exactly these characters and no zero after them.
  void StoreTextWithoutZero(const std::string& name, const std::string& text) const {
    const ScopedRegKey key = Open();
    if (!key) return;
    const std::wstring wide = Widen(text);
    RegSetValueExW(key.Get(), Widen(name).c_str(), 0, REG_SZ,
                   wide.empty() ? nullptr : reinterpret_cast<const BYTE*>(wide.data()),
                   static_cast<DWORD>(wide.size() * sizeof(wchar_t)));
  }

 private:
  std::wstring path_;
  bool made_ = false;
};

}  // namespace qf::winetest

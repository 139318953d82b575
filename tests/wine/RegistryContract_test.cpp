// The registry contract over the Win32 adapter, against Wine's real registry. The table works in a
// scratch key of its own under HKCU\Software, removed with everything in it afterwards.
#include "fakes/RegistryContract.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <string>

#include "win32/Utf.h"
#include "win32/Win32Registry.h"

namespace qf {
namespace {

class ScratchKey {
 public:
  ScratchKey() {
    LARGE_INTEGER counter;
    QueryPerformanceCounter(&counter);
    path_ = "Software\\QuillfenContract" + std::to_string(GetCurrentProcessId()) + "-" +
            std::to_string(counter.QuadPart);
    HKEY key = nullptr;
    if (RegCreateKeyExW(HKEY_CURRENT_USER, Widen(path_).c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE,
                        KEY_ALL_ACCESS, nullptr, &key, nullptr) == ERROR_SUCCESS) {
      RegCloseKey(key);
    }
  }
  ~ScratchKey() {
    RegDeleteTreeW(HKEY_CURRENT_USER, Widen(path_).c_str());
    RegDeleteKeyW(HKEY_CURRENT_USER, Widen(path_).c_str());
  }
  ScratchKey(const ScratchKey&) = delete;
  ScratchKey& operator=(const ScratchKey&) = delete;

  const std::string& path() const { return path_; }

  // Stored with the raw W call, so the bytes are exactly these characters and no zero after them.
  void StoreTextWithoutZero(const std::string& name, const std::string& text) const {
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, Widen(path_).c_str(), 0, KEY_SET_VALUE, &key) != ERROR_SUCCESS)
      return;
    const std::wstring wide = Widen(text);
    RegSetValueExW(key, Widen(name).c_str(), 0, REG_SZ,
                   wide.empty() ? nullptr : reinterpret_cast<const BYTE*>(wide.data()),
                   static_cast<DWORD>(wide.size() * sizeof(wchar_t)));
    RegCloseKey(key);
  }

  bool Exists() const {
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, Widen(path_).c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS)
      return false;
    RegCloseKey(key);
    return true;
  }

 private:
  std::string path_;
};

TEST(Win32Registry, KeepsTheRegistryContract) {
  std::string path;
  {
    ScratchKey scratch;
    path = scratch.path();
    ASSERT_TRUE(scratch.Exists());
    Win32Registry registry;
    const auto failures = CheckRegistryContract(
        registry, kHkeyCurrentUser, scratch.path(),
        [&](const std::string& name, const std::string& text) { scratch.StoreTextWithoutZero(name, text); });
    EXPECT_EQ(failures, std::vector<std::string>{});
  }
  HKEY key = nullptr;
  EXPECT_NE(RegOpenKeyExW(HKEY_CURRENT_USER, Widen(path).c_str(), 0, KEY_READ, &key), ERROR_SUCCESS)
      << "the scratch key is left behind";
}

}  // namespace
}  // namespace qf

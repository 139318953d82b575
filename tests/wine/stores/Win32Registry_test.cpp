// The registry adapter and the accessor over it, against the real (Wine) registry. Each test works
// in a scratch key of its own (wine/ScratchKey.h) and removes it afterwards; the checks read back
// with the raw W functions, so they do not trust the code under test.
#include "win32/stores/Win32Registry.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

#include "toolkit/TRegistry.h"
#include "win32/Utf.h"
#include "wine/ScratchKey.h"

namespace qf {
namespace {

using winetest::RawCreateKey;
using winetest::RawKeyExists;
using winetest::RawOpenKey;
using winetest::ScratchKey;

struct RawValue {
  LSTATUS status = ERROR_FILE_NOT_FOUND;
  DWORD type = 0;
  std::vector<BYTE> bytes;
};

RawValue ReadRaw(HKEY root, const std::wstring& path, const std::wstring& name) {
  RawValue value;
  const ScopedRegKey key = RawOpenKey(root, path, KEY_READ);
  if (!key) return value;
  DWORD size = 0;
  value.status = RegQueryValueExW(key.Get(), name.c_str(), nullptr, &value.type, nullptr, &size);
  if (value.status == ERROR_SUCCESS) {
    value.bytes.resize(size);
    value.status = RegQueryValueExW(key.Get(), name.c_str(), nullptr, &value.type, value.bytes.data(), &size);
    value.bytes.resize(size);
  }
  return value;
}

std::vector<BYTE> WideBytes(const std::wstring& text) {
  const auto* first = reinterpret_cast<const BYTE*>(text.c_str());
  return std::vector<BYTE>(first, first + (text.size() + 1) * sizeof(wchar_t));
}

class Win32RegistryTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(scratch.Made()); }

  std::string Path(const std::string& below = "") const { return scratch.Path(below); }
  std::wstring WidePath(const std::wstring& below = L"") const { return scratch.WidePath(below); }

  Win32Registry api;
  ScratchKey scratch;
};

TEST_F(Win32RegistryTest, OpenWithCreateMakesEveryMissingKeyAboveAndWithoutCreateFindsNothing) {
  TRegistry registry(api);
  EXPECT_FALSE(registry.OpenKey(Path("Tarnwick\\Quillfen"), false));
  EXPECT_FALSE(RawKeyExists(HKEY_CURRENT_USER, WidePath(L"Tarnwick")));

  ASSERT_TRUE(registry.OpenKey(Path("Tarnwick\\Quillfen\\Más"), true));
  registry.CloseKey();
  EXPECT_TRUE(RawKeyExists(HKEY_CURRENT_USER, WidePath(L"Tarnwick\\Quillfen\\M\u00e1s")));

  EXPECT_TRUE(registry.OpenKey(Path("Tarnwick\\Quillfen"), false));
  EXPECT_TRUE(registry.HasCurrentKey());

  RegKey key = 0;
  EXPECT_EQ(api.OpenKey(kHkeyCurrentUser, Narrow(WidePath(L"Nowhere")), key), ERROR_FILE_NOT_FOUND);
}

TEST_F(Win32RegistryTest, ValuesReachTheRegistryAsTheSystemStoresThem) {
  struct Case {
    const char* name;
    void (*write)(TRegistry&);
    const wchar_t* valueName;
    DWORD type;
    std::vector<BYTE> stored;
  };
  const Case cases[] = {
      {"text with accents", [](TRegistry& r) { r.WriteString("Path", "C:\\Juegos\\instalación"); }, L"Path",
       REG_SZ, WideBytes(L"C:\\Juegos\\instalaci\u00f3n")},
      {"empty text", [](TRegistry& r) { r.WriteString("Date", ""); }, L"Date", REG_SZ, WideBytes(L"")},
      {"accented value name", [](TRegistry& r) { r.WriteString("Versión", "1"); }, L"Versi\u00f3n", REG_SZ,
       WideBytes(L"1")},
      {"true", [](TRegistry& r) { r.WriteBool("Installed", true); }, L"Installed", REG_DWORD, {1, 0, 0, 0}},
      {"false", [](TRegistry& r) { r.WriteBool("Installed", false); }, L"Installed", REG_DWORD, {0, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    TRegistry registry(api);
    ASSERT_TRUE(registry.OpenKey(Path(), false)) << c.name;
    c.write(registry);
    registry.CloseKey();
    const RawValue raw = ReadRaw(HKEY_CURRENT_USER, WidePath(), c.valueName);
    ASSERT_EQ(raw.status, ERROR_SUCCESS) << c.name;
    EXPECT_EQ(raw.type, c.type) << c.name;
    EXPECT_EQ(raw.bytes, c.stored) << c.name;
  }
}

TEST_F(Win32RegistryTest, ValuesStoredByTheSystemReadBackAsStored) {
  struct Case {
    const char* name;
    DWORD type;
    std::vector<BYTE> stored;
    std::string text;   // ReadString's result, when `error` is empty
    std::string error;  // what ReadString raises
  };
  const Case cases[] = {
      {"REG_SZ with accents", REG_SZ, WideBytes(L"instalaci\u00f3n"), "instalación", ""},
      {"REG_EXPAND_SZ stays unexpanded", REG_EXPAND_SZ, WideBytes(L"%ProgramFiles%\\Tarnwick"),
       "%ProgramFiles%\\Tarnwick", ""},
      {"REG_SZ stops at its first zero", REG_SZ, WideBytes(std::wstring(L"ab\0cd", 5)), "ab", ""},
      {"REG_SZ stored without its zero", REG_SZ, {'a', 0, 'b', 0}, "ab", ""},
      {"REG_SZ of size 0", REG_SZ, {}, "", ""},
      {"REG_DWORD", REG_DWORD, {1, 0, 0, 0}, "", "Invalid data type for 'Value'"},
  };
  for (const Case& c : cases) {
    {
      const ScopedRegKey key = scratch.Open();
      ASSERT_TRUE(key);
      ASSERT_EQ(RegSetValueExW(key.Get(), L"Value", 0, c.type, c.stored.empty() ? nullptr : c.stored.data(),
                               static_cast<DWORD>(c.stored.size())),
                ERROR_SUCCESS)
          << c.name;
    }

    TRegistry registry(api);
    ASSERT_TRUE(registry.OpenKey(Path(), false)) << c.name;
    std::string text;
    std::string error;
    try {
      text = registry.ReadString("Value");
    } catch (const ERegistryException& e) {
      error = e.what();
    }
    EXPECT_EQ(error, c.error) << c.name;
    EXPECT_EQ(text, c.text) << c.name;
  }
}

TEST_F(Win32RegistryTest, TheAdapterHandsTextOverAsUtf8WithOneZeroByte) {
  std::uint32_t type = 0;
  std::vector<std::uint8_t> data;
  {
    const ScopedRegKey key = scratch.Open();
    ASSERT_TRUE(key);
    const std::vector<BYTE> stored = WideBytes(L"%USERPROFILE%\\instalaci\u00f3n");
    ASSERT_EQ(RegSetValueExW(key.Get(), L"Programs", 0, REG_EXPAND_SZ, stored.data(),
                             static_cast<DWORD>(stored.size())),
              ERROR_SUCCESS);
    EXPECT_EQ(api.QueryValue(reinterpret_cast<RegKey>(key.Get()), "Programs", type, data), ERROR_SUCCESS);
  }
  const std::string expected = "%USERPROFILE%\\instalación";
  std::vector<std::uint8_t> expectedBytes(expected.begin(), expected.end());
  expectedBytes.push_back(0);
  EXPECT_EQ(type, static_cast<std::uint32_t>(REG_EXPAND_SZ));
  EXPECT_EQ(data, expectedBytes);
}

TEST_F(Win32RegistryTest, ReadBoolReadsTheSystemsDwords) {
  {
    const ScopedRegKey key = scratch.Open();
    ASSERT_TRUE(key);
    const DWORD two = 2;
    RegSetValueExW(key.Get(), L"Installed", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&two), sizeof two);
    const std::vector<BYTE> one = WideBytes(L"1");
    RegSetValueExW(key.Get(), L"AsText", 0, REG_SZ, one.data(), static_cast<DWORD>(one.size()));
  }

  TRegistry registry(api);
  ASSERT_TRUE(registry.OpenKey(Path(), false));
  EXPECT_TRUE(registry.ReadBool("Installed"));
  EXPECT_THROW(registry.ReadBool("AsText"), ERegistryException);
  EXPECT_THROW(registry.ReadBool("Missing"), ERegistryException);
}

// The install reads this very value; a fresh prefix stores it as REG_EXPAND_SZ.
TEST_F(Win32RegistryTest, ProgramFilesPathReadsWithItsReferenceUnexpanded) {
  const RawValue raw =
      ReadRaw(HKEY_LOCAL_MACHINE, L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion", L"ProgramFilesPath");
  ASSERT_EQ(raw.status, ERROR_SUCCESS);
  ASSERT_EQ(raw.type, static_cast<DWORD>(REG_EXPAND_SZ));
  const std::wstring stored(reinterpret_cast<const wchar_t*>(raw.bytes.data()));

  TRegistry registry(api);
  registry.SetRootKey(kHkeyLocalMachine);
  ASSERT_TRUE(registry.OpenKey("\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion", false));
  const std::string text = registry.ReadString("ProgramFilesPath");
  EXPECT_EQ(text, Narrow(stored));
  EXPECT_NE(text.find('%'), std::string::npos) << text;
}

TEST_F(Win32RegistryTest, DeleteKeyRemovesANestedTreeAndKeepsItsParent) {
  for (const wchar_t* below : {L"Game\\A\\A1\\Deep", L"Game\\A\\A2", L"Game\\B", L"Game\\C\\C1"}) {
    const ScopedRegKey key = RawCreateKey(HKEY_CURRENT_USER, WidePath(below));
    ASSERT_TRUE(key);
    const DWORD zero = 0;
    RegSetValueExW(key.Get(), L"Installed", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&zero), sizeof zero);
  }

  TRegistry registry(api);
  // The current key stays open and usable across the delete.
  ASSERT_TRUE(registry.OpenKey(Path(), false));
  EXPECT_TRUE(registry.DeleteKey(Path("Game")));
  EXPECT_FALSE(RawKeyExists(HKEY_CURRENT_USER, WidePath(L"Game")));
  EXPECT_TRUE(RawKeyExists(HKEY_CURRENT_USER, WidePath()));
  registry.WriteBool("Installed", true);
  EXPECT_EQ(ReadRaw(HKEY_CURRENT_USER, WidePath(), L"Installed").bytes, (std::vector<BYTE>{1, 0, 0, 0}));

  EXPECT_FALSE(registry.DeleteKey(Path("Game")));
}

// The record's root: HKEY_LOCAL_MACHINE in the 32-bit view, whichever build runs. Written through
// the accessor, read back raw in both views (the 64-bit view holds it under WOW6432Node), then
// deleted in the same view.
TEST(Win32RegistryViews, TheRecordRootWritesReadsAndDeletesInThe32BitView) {
  const std::wstring below = L"Software\\QuillfenTests\\View-" + std::to_wstring(GetCurrentProcessId());
  Win32Registry api;
  TRegistry registry(api);
  registry.SetRootKey(kHkeyLocalMachine32);
  ASSERT_TRUE(registry.OpenKey("\\" + Narrow(below) + "\\Quillfen", true));
  registry.WriteBool("Installed", true);
  registry.CloseKey();

  {
    const ScopedRegKey key =
        RawOpenKey(HKEY_LOCAL_MACHINE, below + L"\\Quillfen", KEY_READ | KEY_WOW64_32KEY);
    ASSERT_TRUE(key) << "the key is in the 32-bit view";
    DWORD installed = 0, size = sizeof installed;
    EXPECT_EQ(RegQueryValueExW(key.Get(), L"Installed", nullptr, nullptr, reinterpret_cast<BYTE*>(&installed),
                               &size),
              ERROR_SUCCESS);
    EXPECT_EQ(installed, 1u);
  }
#ifdef _WIN64
  const std::wstring redirected =
      L"Software\\WOW6432Node\\QuillfenTests\\View-" + std::to_wstring(GetCurrentProcessId());
  EXPECT_TRUE(RawKeyExists(HKEY_LOCAL_MACHINE, redirected + L"\\Quillfen"))
      << "the 64-bit view sees it under WOW6432Node";
  EXPECT_FALSE(RawKeyExists(HKEY_LOCAL_MACHINE, below + L"\\Quillfen"))
      << "and not where the 64-bit programs keep theirs";
#endif

  // The system folder values stay in the program's own view.
  registry.SetRootKey(kHkeyLocalMachine);
  EXPECT_TRUE(registry.OpenKey("\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion", false));
  EXPECT_FALSE(registry.ReadString("ProgramFilesPath").empty());
  registry.CloseKey();

  registry.SetRootKey(kHkeyLocalMachine32);
  EXPECT_TRUE(registry.DeleteKey("\\" + Narrow(below)));
  EXPECT_FALSE(RawOpenKey(HKEY_LOCAL_MACHINE, below, KEY_READ | KEY_WOW64_32KEY));
  RegDeleteKeyExW(HKEY_LOCAL_MACHINE, L"Software\\QuillfenTests", KEY_WOW64_32KEY, 0);
}

}  // namespace
}  // namespace qf

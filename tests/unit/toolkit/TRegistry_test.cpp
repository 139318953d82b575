#include "toolkit/TRegistry.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "fakes/FakeRegistry.h"

namespace qf {
namespace {

using Bytes = std::vector<std::uint8_t>;
using Log = std::vector<std::string>;

constexpr const char* kGameKey = "HKLM\\SOFTWARE\\Tarnwick\\Quillfen";
constexpr const char* kGamePath = "\\SOFTWARE\\Tarnwick\\Quillfen";
constexpr const char* kMakerKey = "HKLM\\SOFTWARE\\Tarnwick";

Bytes TextBytes(const std::string& text) {
  Bytes bytes(text.begin(), text.end());
  bytes.push_back(0);
  return bytes;
}

// The message of the ERegistryException that `action` raises; "" when it raises nothing.
std::string RaisedBy(const std::function<void()>& action) {
  try {
    action();
  } catch (const ERegistryException& e) {
    return e.what();
  }
  return "";
}

// Every test ends with every key closed and no handle misused, whatever it did.
class TRegistryTest : public ::testing::Test {
 protected:
  void TearDown() override {
    EXPECT_EQ(fake.OpenHandleCount(), 0) << ::testing::PrintToString(fake.OpenHandlePaths());
    EXPECT_EQ(fake.InvalidHandleUses(), 0);
  }

  FakeRegistry fake;
};

// --- Open ------------------------------------------------------------------------------------

TEST_F(TRegistryTest, OpenKeyGivesTrueOnlyWhenTheKeyOpensAndCreatesOnlyWhenAsked) {
  struct Case {
    const char* name;
    std::function<void(FakeRegistry&)> setup;
    RegKey root;
    const char* path;
    bool canCreate;
    bool opens;
    Log log;
    std::vector<const char*> keysAfter;     // must exist afterwards
    std::vector<const char*> missingAfter;  // must not
  };
  const Case cases[] = {
      {"existing key, no create",
       [](FakeRegistry& f) { f.AddKey(kGameKey); },
       kHkeyLocalMachine,
       kGamePath,
       false,
       true,
       {"open HKLM\\SOFTWARE\\Tarnwick\\Quillfen"},
       {kGameKey},
       {}},
      {"missing key, no create",
       [](FakeRegistry& f) { f.AddKey(kMakerKey); },
       kHkeyLocalMachine,
       kGamePath,
       false,
       false,
       {"open HKLM\\SOFTWARE\\Tarnwick\\Quillfen -> error 2"},
       {kMakerKey},
       {kGameKey}},
      {"missing key and parents, create",
       [](FakeRegistry&) {},
       kHkeyLocalMachine,
       kGamePath,
       true,
       true,
       {"create HKLM\\SOFTWARE\\Tarnwick\\Quillfen"},
       {kMakerKey, kGameKey},
       {}},
      {"existing key, create",
       [](FakeRegistry& f) { f.PutDword(kGameKey, "Installed", 1); },
       kHkeyLocalMachine,
       kGamePath,
       true,
       true,
       {"create HKLM\\SOFTWARE\\Tarnwick\\Quillfen"},
       {kGameKey},
       {}},
      {"path without its leading backslash",
       [](FakeRegistry& f) { f.AddKey(kGameKey); },
       kHkeyLocalMachine,
       "SOFTWARE\\Tarnwick\\Quillfen",
       false,
       true,
       {"open HKLM\\SOFTWARE\\Tarnwick\\Quillfen"},
       {kGameKey},
       {}},
      {"root is HKCU until set",
       [](FakeRegistry& f) { f.AddKey(kGameKey); },
       kHkeyCurrentUser,
       kGamePath,
       false,
       false,
       {"open HKCU\\SOFTWARE\\Tarnwick\\Quillfen -> error 2"},
       {kGameKey},
       {"HKCU\\SOFTWARE\\Tarnwick"}},
      {"no full access, no create",
       [](FakeRegistry& f) {
         f.AddKey(kGameKey);
         f.RefuseOpen(kGameKey);
       },
       kHkeyLocalMachine,
       kGamePath,
       false,
       false,
       {"open HKLM\\SOFTWARE\\Tarnwick\\Quillfen -> error 5"},
       {kGameKey},
       {}},
      {"create refused",
       [](FakeRegistry& f) { f.RefuseCreate(kGameKey); },
       kHkeyLocalMachine,
       kGamePath,
       true,
       false,
       {"create HKLM\\SOFTWARE\\Tarnwick\\Quillfen -> error 5"},
       {},
       {kGameKey, kMakerKey}},
  };
  for (const Case& c : cases) {
    FakeRegistry f;
    c.setup(f);
    {
      TRegistry registry(f);
      if (c.root != kHkeyCurrentUser) registry.SetRootKey(c.root);
      EXPECT_EQ(registry.OpenKey(c.path, c.canCreate), c.opens) << c.name;
      EXPECT_EQ(registry.HasCurrentKey(), c.opens) << c.name;
      EXPECT_EQ(f.Log(), c.log) << c.name;
    }
    for (const char* key : c.keysAfter) EXPECT_TRUE(f.KeyExists(key)) << c.name << ": " << key;
    for (const char* key : c.missingAfter) EXPECT_FALSE(f.KeyExists(key)) << c.name << ": " << key;
    EXPECT_EQ(f.OpenHandleCount(), 0) << c.name;
  }
}

TEST_F(TRegistryTest, ASuccessfulOpenReplacesTheCurrentKeyAndAFailedOneKeepsIt) {
  fake.AddKey(kGameKey);
  TRegistry registry(fake);
  registry.SetRootKey(kHkeyLocalMachine);
  ASSERT_TRUE(registry.OpenKey("\\SOFTWARE\\Tarnwick", false));
  // Absolute from the root even while the maker key is open: not "...\Tarnwick\SOFTWARE\...".
  ASSERT_TRUE(registry.OpenKey(kGamePath, false));
  EXPECT_FALSE(registry.OpenKey("\\SOFTWARE\\Nowhere", false));
  registry.WriteBool("Installed", true);
  registry.CloseKey();

  EXPECT_EQ(fake.Log(), (Log{"open HKLM\\SOFTWARE\\Tarnwick", "open HKLM\\SOFTWARE\\Tarnwick\\Quillfen",
                             "close HKLM\\SOFTWARE\\Tarnwick", "open HKLM\\SOFTWARE\\Nowhere -> error 2",
                             "set Installed=dword:1", "close HKLM\\SOFTWARE\\Tarnwick\\Quillfen"}));
  EXPECT_EQ(fake.Dword(kGameKey, "Installed"), 1u);
  EXPECT_FALSE(fake.FindValue(kMakerKey, "Installed"));
}

TEST_F(TRegistryTest, SetRootKeyClosesTheCurrentKeyOnlyWhenTheRootChanges) {
  fake.AddKey(kGameKey);
  TRegistry registry(fake);
  EXPECT_EQ(registry.RootKey(), kHkeyCurrentUser);
  registry.SetRootKey(kHkeyLocalMachine);
  ASSERT_TRUE(registry.OpenKey(kGamePath, false));

  registry.SetRootKey(kHkeyLocalMachine);
  EXPECT_TRUE(registry.HasCurrentKey());
  EXPECT_EQ(fake.OpenHandleCount(), 1);

  registry.SetRootKey(kHkeyCurrentUser);
  EXPECT_FALSE(registry.HasCurrentKey());
  EXPECT_EQ(fake.OpenHandleCount(), 0);
  EXPECT_EQ(registry.RootKey(), kHkeyCurrentUser);
}

TEST_F(TRegistryTest, CloseKeyWithNoKeyOpenCallsNothing) {
  TRegistry registry(fake);
  registry.CloseKey();
  registry.CloseKey();
  EXPECT_TRUE(fake.Log().empty());
}

TEST_F(TRegistryTest, ReleaseClosesTheCurrentKey) {
  fake.AddKey(kGameKey);
  {
    TRegistry registry(fake);
    registry.SetRootKey(kHkeyLocalMachine);
    ASSERT_TRUE(registry.OpenKey(kGamePath, true));
    EXPECT_EQ(fake.OpenHandleCount(), 1);
  }
  EXPECT_EQ(fake.Log().back(), "close HKLM\\SOFTWARE\\Tarnwick\\Quillfen");
}

// --- Reads -----------------------------------------------------------------------------------

struct StoredValue {
  bool present;
  std::uint32_t type;
  Bytes data;
};

TEST_F(TRegistryTest, ReadStringGivesTheStoredTextUnexpandedOrEmptyOrRaisesOnOtherTypes) {
  struct Case {
    const char* name;
    StoredValue stored;
    std::string text;
    std::string error;
  };
  const Case cases[] = {
      {"REG_SZ", {true, kRegSz, TextBytes("C:\\Archivos de programa")}, "C:\\Archivos de programa", ""},
      {"REG_EXPAND_SZ stays unexpanded",
       {true, kRegExpandSz, TextBytes("%ProgramFiles%\\Tarnwick")},
       "%ProgramFiles%\\Tarnwick",
       ""},
      {"UTF-8 text", {true, kRegSz, TextBytes("C:\\Juegos\\instalación")}, "C:\\Juegos\\instalación", ""},
      {"stops at the first zero byte", {true, kRegSz, {'a', 'b', 0, 'c', 'd', 0}}, "ab", ""},
      {"text without its zero byte", {true, kRegSz, {'a', 'b', 'c'}}, "abc", ""},
      {"only the zero byte", {true, kRegSz, {0}}, "", ""},
      {"missing value", {false, 0, {}}, "", ""},
      {"REG_SZ of size 0", {true, kRegSz, {}}, "", ""},
      {"size 0 wins over a refused type", {true, kRegDword, {}}, "", ""},
      {"REG_DWORD", {true, kRegDword, {1, 0, 0, 0}}, "", "Invalid data type for 'Path'"},
      {"REG_BINARY", {true, kRegBinary, {'C', ':', 0}}, "", "Invalid data type for 'Path'"},
      {"REG_MULTI_SZ", {true, 7, {'a', 0, 0}}, "", "Invalid data type for 'Path'"},
  };
  for (const Case& c : cases) {
    FakeRegistry f;
    f.AddKey(kGameKey);
    if (c.stored.present) f.PutValue(kGameKey, "Path", c.stored.type, c.stored.data);
    TRegistry registry(f);
    registry.SetRootKey(kHkeyLocalMachine);
    ASSERT_TRUE(registry.OpenKey(kGamePath, false)) << c.name;
    std::string text = "unchanged";
    EXPECT_EQ(RaisedBy([&] { text = registry.ReadString("Path"); }), c.error) << c.name;
    if (c.error.empty()) {
      EXPECT_EQ(text, c.text) << c.name;
    }
  }
}

TEST_F(TRegistryTest, ReadStringWithNoKeyOpenGivesEmptyTextAndCallsNothing) {
  fake.PutText(kGameKey, "Path", "C:\\Quillfen");
  TRegistry registry(fake);
  registry.SetRootKey(kHkeyLocalMachine);
  ASSERT_FALSE(registry.OpenKey("\\SOFTWARE\\Nowhere", false));
  EXPECT_EQ(registry.ReadString("Path"), "");
  EXPECT_EQ(fake.LogOf({"query"}), Log{});
}

TEST_F(TRegistryTest, ReadBoolIsTrueForAnyNonZeroDwordAndRaisesOtherwise) {
  struct Case {
    const char* name;
    StoredValue stored;
    bool value;
    std::string error;
  };
  const Case cases[] = {
      {"1", {true, kRegDword, {1, 0, 0, 0}}, true, ""},
      {"0", {true, kRegDword, {0, 0, 0, 0}}, false, ""},
      {"2", {true, kRegDword, {2, 0, 0, 0}}, true, ""},
      {"256: the low byte alone is 0", {true, kRegDword, {0, 1, 0, 0}}, true, ""},
      {"0x80000000", {true, kRegDword, {0, 0, 0, 0x80}}, true, ""},
      {"short REG_DWORD of 1", {true, kRegDword, {1}}, true, ""},
      {"short REG_DWORD of 0", {true, kRegDword, {0, 0}}, false, ""},
      {"REG_DWORD with no data", {true, kRegDword, {}}, false, ""},
      {"missing", {false, 0, {}}, false, "Failed to get data for 'Installed'"},
      {"text \"1\"", {true, kRegSz, TextBytes("1")}, false, "Invalid data type for 'Installed'"},
      {"4-byte REG_BINARY", {true, kRegBinary, {1, 0, 0, 0}}, false, "Invalid data type for 'Installed'"},
      {"text longer than 4 bytes",
       {true, kRegSz, TextBytes("true")},
       false,
       "Failed to get data for 'Installed'"},
      {"8-byte REG_QWORD", {true, 11, {1, 0, 0, 0, 0, 0, 0, 0}}, false, "Failed to get data for 'Installed'"},
      {"5-byte REG_DWORD", {true, kRegDword, {1, 0, 0, 0, 0}}, false, "Failed to get data for 'Installed'"},
  };
  for (const Case& c : cases) {
    FakeRegistry f;
    f.AddKey(kGameKey);
    if (c.stored.present) f.PutValue(kGameKey, "Installed", c.stored.type, c.stored.data);
    TRegistry registry(f);
    registry.SetRootKey(kHkeyLocalMachine);
    ASSERT_TRUE(registry.OpenKey(kGamePath, false)) << c.name;
    bool value = !c.value;
    EXPECT_EQ(RaisedBy([&] { value = registry.ReadBool("Installed"); }), c.error) << c.name;
    if (c.error.empty()) {
      EXPECT_EQ(value, c.value) << c.name;
    }
  }
}

TEST_F(TRegistryTest, ReadBoolWithNoKeyOpenRaises) {
  TRegistry registry(fake);
  EXPECT_EQ(RaisedBy([&] { registry.ReadBool("Installed"); }), "Failed to get data for 'Installed'");
}

// --- Writes ----------------------------------------------------------------------------------

TEST_F(TRegistryTest, WritesStoreDwordsLittleEndianAndTextWithOneZeroByteReplacingAnyType) {
  struct Case {
    const char* name;
    std::function<void(TRegistry&)> write;
    const char* valueName;
    std::uint32_t type;
    Bytes data;
  };
  const Case cases[] = {
      {"true", [](TRegistry& r) { r.WriteBool("Installed", true); }, "Installed", kRegDword, {1, 0, 0, 0}},
      {"false", [](TRegistry& r) { r.WriteBool("Installed", false); }, "Installed", kRegDword, {0, 0, 0, 0}},
      {"text", [](TRegistry& r) { r.WriteString("Path", "C:\\Archivos de programa\\Tarnwick\\Quillfen"); },
       "Path", kRegSz, TextBytes("C:\\Archivos de programa\\Tarnwick\\Quillfen")},
      {"UTF-8 text", [](TRegistry& r) { r.WriteString("Path", "C:\\instalación"); }, "Path", kRegSz,
       TextBytes("C:\\instalación")},
      {"empty text", [](TRegistry& r) { r.WriteString("Date", ""); }, "Date", kRegSz, {0}},
      {"flag over an old text",
       [](TRegistry& r) { r.WriteBool("Old", true); },
       "Old",
       kRegDword,
       {1, 0, 0, 0}},
      {"text over an old flag",
       [](TRegistry& r) { r.WriteString("Installed", "1"); },
       "Installed",
       kRegSz,
       {'1', 0}},
  };
  for (const Case& c : cases) {
    FakeRegistry f;
    f.PutText(kGameKey, "Old", "1", kRegExpandSz);
    f.PutDword(kGameKey, "Installed", 7);
    TRegistry registry(f);
    registry.SetRootKey(kHkeyLocalMachine);
    ASSERT_TRUE(registry.OpenKey(kGamePath, true)) << c.name;
    EXPECT_EQ(RaisedBy([&] { c.write(registry); }), "") << c.name;
    const auto stored = f.FindValue(kGameKey, c.valueName);
    ASSERT_TRUE(stored) << c.name;
    EXPECT_EQ(stored->type, c.type) << c.name;
    EXPECT_EQ(stored->data, c.data) << c.name;
  }
}

TEST_F(TRegistryTest, ARefusedWriteRaisesWithTheValueNameAndStoresNothing) {
  struct Case {
    const char* name;
    std::function<void(FakeRegistry&)> refuse;
    std::function<void(TRegistry&)> write;
    std::string error;
    const char* untouched;  // the value that must not be there afterwards
  };
  const Case cases[] = {
      {"flag refused by name", [](FakeRegistry& f) { f.RefuseWriteOf("Installed"); },
       [](TRegistry& r) { r.WriteBool("Installed", false); }, "Failed to set data for 'Installed'",
       "Installed"},
      {"text refused by name", [](FakeRegistry& f) { f.RefuseWriteOf("Path", kGameKey); },
       [](TRegistry& r) { r.WriteString("Path", "C:\\x"); }, "Failed to set data for 'Path'", "Path"},
      {"second write refused", [](FakeRegistry& f) { f.RefuseWriteNumber(2); },
       [](TRegistry& r) {
         r.WriteBool("Installed", true);
         r.WriteString("ProgramPath", "C:\\y");
       },
       "Failed to set data for 'ProgramPath'", "ProgramPath"},
  };
  for (const Case& c : cases) {
    FakeRegistry f;
    f.AddKey(kGameKey);
    c.refuse(f);
    TRegistry registry(f);
    registry.SetRootKey(kHkeyLocalMachine);
    ASSERT_TRUE(registry.OpenKey(kGamePath, false)) << c.name;
    EXPECT_EQ(RaisedBy([&] { c.write(registry); }), c.error) << c.name;
    EXPECT_FALSE(f.FindValue(kGameKey, c.untouched)) << c.name;
    // The key stays open after the error; the caller closes it.
    EXPECT_TRUE(registry.HasCurrentKey()) << c.name;
  }
}

TEST_F(TRegistryTest, AWriteWithNoKeyOpenRaisesAfterAFailedOpen) {
  fake.RefuseCreate(kGameKey);
  TRegistry registry(fake);
  registry.SetRootKey(kHkeyLocalMachine);
  EXPECT_FALSE(registry.OpenKey(kGamePath, true));
  EXPECT_EQ(RaisedBy([&] { registry.WriteBool("Installed", false); }), "Failed to set data for 'Installed'");
  EXPECT_EQ(RaisedBy([&] { registry.WriteString("Path", "C:\\x"); }), "Failed to set data for 'Path'");
  EXPECT_FALSE(fake.KeyExists(kGameKey));
}

// --- Delete ----------------------------------------------------------------------------------

TEST_F(TRegistryTest, DeleteKeyRemovesTheWholeTreeAndLeavesItsParent) {
  fake.PutText(kMakerKey, "Path", "C:\\Archivos de programa\\Tarnwick");
  fake.PutText(kMakerKey, "Date", "5/3/2026");
  fake.PutDword(kGameKey, "Installed", 1);
  fake.PutText("HKLM\\SOFTWARE\\Tarnwick\\Quillfen\\A\\A1", "x", "1");
  fake.AddKey("HKLM\\SOFTWARE\\Tarnwick\\Quillfen\\A\\A2\\Deep");
  fake.AddKey("HKLM\\SOFTWARE\\Tarnwick\\Quillfen\\B");
  fake.AddKey("HKLM\\SOFTWARE\\Tarnwick\\Quillfen\\C\\C1");

  TRegistry registry(fake);
  registry.SetRootKey(kHkeyLocalMachine);
  EXPECT_TRUE(registry.DeleteKey(kGamePath));

  EXPECT_FALSE(fake.KeyExists(kGameKey));
  EXPECT_EQ(fake.SubkeyNames(kMakerKey), std::vector<std::string>{});
  EXPECT_EQ(fake.Text(kMakerKey, "Path"), "C:\\Archivos de programa\\Tarnwick");
  EXPECT_EQ(fake.Text(kMakerKey, "Date"), "5/3/2026");
  // Subkeys go from the last index down, each one's own subkeys first.
  EXPECT_EQ(
      fake.LogOf({"delete"}),
      (Log{"delete HKLM\\SOFTWARE\\Tarnwick\\Quillfen\\C\\C1", "delete HKLM\\SOFTWARE\\Tarnwick\\Quillfen\\C",
           "delete HKLM\\SOFTWARE\\Tarnwick\\Quillfen\\B",
           "delete HKLM\\SOFTWARE\\Tarnwick\\Quillfen\\A\\A2\\Deep",
           "delete HKLM\\SOFTWARE\\Tarnwick\\Quillfen\\A\\A2",
           "delete HKLM\\SOFTWARE\\Tarnwick\\Quillfen\\A\\A1", "delete HKLM\\SOFTWARE\\Tarnwick\\Quillfen\\A",
           "delete HKLM\\SOFTWARE\\Tarnwick\\Quillfen"}));
}

TEST_F(TRegistryTest, DeleteKeyGivesTrueOnlyWhenTheKeyItselfIsDeleted) {
  struct Case {
    const char* name;
    std::function<void(FakeRegistry&)> setup;
    const char* path;
    bool deleted;
    std::vector<const char*> keysAfter;
    std::vector<const char*> missingAfter;
  };
  const Case cases[] = {
      {"missing key", [](FakeRegistry& f) { f.AddKey(kMakerKey); }, kGamePath, false, {kMakerKey}, {}},
      {"key without subkeys",
       [](FakeRegistry& f) { f.PutDword(kGameKey, "Installed", 0); },
       kGamePath,
       true,
       {kMakerKey},
       {kGameKey}},
      {"path without its leading backslash",
       [](FakeRegistry& f) { f.AddKey(kGameKey); },
       "SOFTWARE\\Tarnwick\\Quillfen",
       true,
       {kMakerKey},
       {kGameKey}},
      {"final delete refused, subkeys already gone",
       [](FakeRegistry& f) {
         f.AddKey("HKLM\\SOFTWARE\\Tarnwick\\Quillfen\\Sub");
         f.RefuseDelete(kGameKey);
       },
       kGamePath,
       false,
       {kGameKey},
       {"HKLM\\SOFTWARE\\Tarnwick\\Quillfen\\Sub"}},
      {"a subkey's delete refused",
       [](FakeRegistry& f) {
         f.AddKey("HKLM\\SOFTWARE\\Tarnwick\\Quillfen\\A");
         f.AddKey("HKLM\\SOFTWARE\\Tarnwick\\Quillfen\\B");
         f.RefuseDelete("HKLM\\SOFTWARE\\Tarnwick\\Quillfen\\B");
       },
       kGamePath,
       false,
       {kGameKey, "HKLM\\SOFTWARE\\Tarnwick\\Quillfen\\B"},
       {"HKLM\\SOFTWARE\\Tarnwick\\Quillfen\\A"}},
      {"a name that cannot be fetched is skipped, the rest go on",
       [](FakeRegistry& f) {
         f.AddKey("HKLM\\SOFTWARE\\Tarnwick\\Quillfen\\A");
         f.AddKey("HKLM\\SOFTWARE\\Tarnwick\\Quillfen\\B");
         f.AddKey("HKLM\\SOFTWARE\\Tarnwick\\Quillfen\\C");
         f.RefuseEnum(kGameKey, 1);
       },
       kGamePath,
       false,
       {kGameKey, "HKLM\\SOFTWARE\\Tarnwick\\Quillfen\\B"},
       {"HKLM\\SOFTWARE\\Tarnwick\\Quillfen\\A", "HKLM\\SOFTWARE\\Tarnwick\\Quillfen\\C"}},
      {"a key that cannot be opened is still deleted when it has no subkeys",
       [](FakeRegistry& f) {
         f.AddKey(kGameKey);
         f.RefuseOpen(kGameKey);
       },
       kGamePath,
       true,
       {kMakerKey},
       {kGameKey}},
      {"a key that cannot be opened keeps its subkeys and stays",
       [](FakeRegistry& f) {
         f.AddKey("HKLM\\SOFTWARE\\Tarnwick\\Quillfen\\Sub");
         f.RefuseOpen(kGameKey);
       },
       kGamePath,
       false,
       {"HKLM\\SOFTWARE\\Tarnwick\\Quillfen\\Sub"},
       {}},
      {"the root itself is never deleted",
       [](FakeRegistry& f) { f.AddKey(kGameKey); },
       "\\",
       false,
       {kGameKey},
       {}},
  };
  for (const Case& c : cases) {
    FakeRegistry f;
    c.setup(f);
    {
      TRegistry registry(f);
      registry.SetRootKey(kHkeyLocalMachine);
      EXPECT_EQ(registry.DeleteKey(c.path), c.deleted) << c.name << "\n" << f.Dump();
    }
    for (const char* key : c.keysAfter) EXPECT_TRUE(f.KeyExists(key)) << c.name << ": " << key;
    for (const char* key : c.missingAfter) EXPECT_FALSE(f.KeyExists(key)) << c.name << ": " << key;
    EXPECT_EQ(f.OpenHandleCount(), 0) << c.name;
    EXPECT_EQ(f.InvalidHandleUses(), 0) << c.name;
  }
}

TEST_F(TRegistryTest, DeleteKeyLeavesTheCurrentKeyOpenAndUsable) {
  fake.AddKey(kMakerKey);
  fake.AddKey("HKLM\\SOFTWARE\\Other\\Sub");
  TRegistry registry(fake);
  registry.SetRootKey(kHkeyLocalMachine);
  ASSERT_TRUE(registry.OpenKey("\\SOFTWARE\\Tarnwick", false));

  // Taken under the root, not under the open maker key.
  EXPECT_TRUE(registry.DeleteKey("\\SOFTWARE\\Other"));
  EXPECT_FALSE(fake.KeyExists("HKLM\\SOFTWARE\\Other"));
  EXPECT_TRUE(registry.HasCurrentKey());
  registry.WriteString("Path", "C:\\Tarnwick");
  EXPECT_EQ(fake.Text(kMakerKey, "Path"), "C:\\Tarnwick");
  registry.CloseKey();
}

// The uninstall deletes the game key while it is still the current key, and closes it afterwards.
TEST_F(TRegistryTest, DeleteKeyOfTheOpenKeyNeedsNoCloseFirst) {
  fake.PutText(kGameKey, "Path", "C:\\Juegos\\Quillfen");
  fake.AddKey("HKLM\\SOFTWARE\\Tarnwick\\Quillfen\\Sub");
  TRegistry registry(fake);
  registry.SetRootKey(kHkeyLocalMachine);
  ASSERT_TRUE(registry.OpenKey(kGamePath, false));
  EXPECT_EQ(registry.ReadString("Path"), "C:\\Juegos\\Quillfen");
  EXPECT_TRUE(registry.DeleteKey(kGamePath));
  EXPECT_FALSE(fake.KeyExists(kGameKey));
  registry.CloseKey();
  EXPECT_EQ(fake.Log().back(), "close HKLM\\SOFTWARE\\Tarnwick\\Quillfen");
}

// --- A whole sequence ------------------------------------------------------------------------

// The record's states as the installation check sees them, through open and ReadBool alone.
TEST_F(TRegistryTest, TheInstallationCheckReadsEachRecordState) {
  struct Case {
    const char* name;
    std::function<void(FakeRegistry&)> setup;
    bool installed;
  };
  const Case cases[] = {
      {"not installed", [](FakeRegistry&) {}, false},
      {"under way", [](FakeRegistry& f) { f.PutDword(kGameKey, "Installed", 0); }, false},
      {"installed", [](FakeRegistry& f) { f.PutDword(kGameKey, "Installed", 1); }, true},
      {"installed as 2", [](FakeRegistry& f) { f.PutDword(kGameKey, "Installed", 2); }, true},
      {"damaged: flag missing", [](FakeRegistry& f) { f.PutText(kGameKey, "Path", "C:\\x"); }, false},
      {"damaged: flag as text", [](FakeRegistry& f) { f.PutText(kGameKey, "Installed", "1"); }, false},
      {"no full access",
       [](FakeRegistry& f) {
         f.PutDword(kGameKey, "Installed", 1);
         f.RefuseOpen(kGameKey);
       },
       false},
  };
  for (const Case& c : cases) {
    FakeRegistry f;
    c.setup(f);
    bool installed = false;
    {
      TRegistry registry(f);
      registry.SetRootKey(kHkeyLocalMachine);
      if (registry.OpenKey(kGamePath, false)) {
        try {
          installed = registry.ReadBool("Installed");
        } catch (const ERegistryException&) {
        }
        registry.CloseKey();
      }
    }
    EXPECT_EQ(installed, c.installed) << c.name;
    EXPECT_EQ(f.OpenHandleCount(), 0) << c.name;
  }
}

}  // namespace
}  // namespace qf

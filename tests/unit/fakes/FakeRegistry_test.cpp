// The fake stands in for the system registry in every sequence's tests, so where it could
// disagree with Windows in a way those tests would miss, it is pinned down here.
#include "fakes/FakeRegistry.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace qf {
namespace {

using Log = std::vector<std::string>;

TEST(FakeRegistry, NamesMatchWhateverTheirCaseAndKeepTheirFirstSpelling) {
  FakeRegistry fake;
  fake.PutDword("HKLM\\SOFTWARE\\Tarnwick", "Installed", 0);
  RegKey key = 0;
  ASSERT_EQ(fake.OpenKey(kHkeyLocalMachine, "software\\TARNWICK", key), kErrorSuccess);
  ASSERT_EQ(fake.SetValue(key, "INSTALLED", kRegDword, {1, 0, 0, 0}), kErrorSuccess);
  fake.CloseKey(key);

  EXPECT_EQ(fake.Dword("HKEY_LOCAL_MACHINE\\software\\tarnwick", "installed"), 1u);
  EXPECT_EQ(fake.ValueNames("HKLM\\SOFTWARE\\Tarnwick"), std::vector<std::string>{"Installed"});
  EXPECT_EQ(fake.SubkeyNames("HKLM\\SOFTWARE"), std::vector<std::string>{"Tarnwick"});
  EXPECT_FALSE(fake.KeyExists("HKCU\\SOFTWARE\\Tarnwick"));
}

TEST(FakeRegistry, RefusesWhatItIsToldToAndLogsTheErrorCode) {
  struct Case {
    const char* name;
    void (*refuse)(FakeRegistry&);
    long (*call)(FakeRegistry&);
    long status;
    std::string logged;
  };
  const Case cases[] = {
      {"open of a path given in another case",
       [](FakeRegistry& f) { f.RefuseOpen("HKLM\\software\\tarnwick"); },
       [](FakeRegistry& f) {
         RegKey k = 0;
         return f.OpenKey(kHkeyLocalMachine, "SOFTWARE\\Tarnwick", k);
       },
       kErrorAccessDenied, "open HKLM\\SOFTWARE\\Tarnwick -> error 5"},
      {"create of a missing key, which stays missing",
       [](FakeRegistry& f) { f.RefuseCreate("HKLM\\SOFTWARE\\Tarnwick\\Quillfen", 1); },
       [](FakeRegistry& f) {
         RegKey k = 0;
         return f.CreateKey(kHkeyLocalMachine, "SOFTWARE\\Tarnwick\\Quillfen", k);
       },
       1, "create HKLM\\SOFTWARE\\Tarnwick\\Quillfen -> error 1"},
      {"a leading backslash", [](FakeRegistry&) {},
       [](FakeRegistry& f) {
         RegKey k = 0;
         return f.CreateKey(kHkeyLocalMachine, "\\SOFTWARE", k);
       },
       161, "create HKLM\\\\SOFTWARE -> error 161"},
      // Not legal on Windows, which refuses it; Wine takes it as one separator.
      {"a doubled backslash", [](FakeRegistry&) {},
       [](FakeRegistry& f) {
         RegKey k = 0;
         return f.CreateKey(kHkeyLocalMachine, "SOFTWARE\\\\Tarnwick\\Quillfen", k);
       },
       161, "create HKLM\\SOFTWARE\\\\Tarnwick\\Quillfen -> error 161"},
      {"delete of a key with subkeys", [](FakeRegistry&) {},
       [](FakeRegistry& f) { return f.DeleteKey(kHkeyLocalMachine, "SOFTWARE"); }, kErrorAccessDenied,
       "delete HKLM\\SOFTWARE -> error 5"},
      {"enum past the end", [](FakeRegistry&) {},
       [](FakeRegistry& f) {
         std::string name;
         return f.EnumKey(kHkeyLocalMachine, 1, name);
       },
       kErrorNoMoreItems, "enum HKLM #1 -> error 259"},
  };
  for (const Case& c : cases) {
    FakeRegistry fake;
    fake.AddKey("HKLM\\SOFTWARE\\Tarnwick");
    c.refuse(fake);
    EXPECT_EQ(c.call(fake), c.status) << c.name;
    EXPECT_EQ(fake.Log(), Log{c.logged}) << c.name;
    EXPECT_FALSE(fake.KeyExists("HKLM\\SOFTWARE\\Tarnwick\\Quillfen")) << c.name;
    EXPECT_EQ(fake.OpenHandleCount(), 0) << c.name;
  }
}

TEST(FakeRegistry, WriteRefusalsMatchTheirNumberOrTheirNameAndKey) {
  FakeRegistry fake;
  fake.AddKey("HKLM\\A");
  fake.AddKey("HKLM\\B");
  fake.RefuseWriteNumber(2);
  fake.RefuseWriteOf("Path", "HKLM\\B");
  RegKey a = 0, b = 0;
  ASSERT_EQ(fake.OpenKey(kHkeyLocalMachine, "A", a), kErrorSuccess);
  ASSERT_EQ(fake.OpenKey(kHkeyLocalMachine, "B", b), kErrorSuccess);
  const std::vector<std::uint8_t> text = {'x', 0};
  EXPECT_EQ(fake.SetValue(a, "Path", kRegSz, text), kErrorSuccess);
  EXPECT_EQ(fake.SetValue(a, "Date", kRegSz, text), kErrorAccessDenied);
  EXPECT_EQ(fake.SetValue(a, "Date", kRegSz, text), kErrorSuccess);
  EXPECT_EQ(fake.SetValue(b, "path", kRegSz, text), kErrorAccessDenied);
  EXPECT_EQ(fake.WriteCount(), 4);
  fake.ClearRefusals();
  EXPECT_EQ(fake.SetValue(b, "Path", kRegSz, text), kErrorSuccess);
  fake.CloseKey(a);
  fake.CloseKey(b);
  EXPECT_EQ(fake.LogOf({"set"}), (Log{"set Path=sz:x", "set Date=sz:x -> error 5", "set Date=sz:x",
                                      "set path=sz:x -> error 5", "set Path=sz:x"}));
}

TEST(FakeRegistry, HandlesAreCountedAndMisuseIsCaught) {
  FakeRegistry fake;
  fake.AddKey("HKLM\\SOFTWARE\\Tarnwick\\Quillfen");
  RegKey key = 0;
  ASSERT_EQ(fake.OpenKey(kHkeyLocalMachine, "SOFTWARE\\Tarnwick\\Quillfen", key), kErrorSuccess);
  EXPECT_EQ(fake.OpenHandlePaths(), Log{"HKLM\\SOFTWARE\\Tarnwick\\Quillfen"});

  // Deleted while open, as the uninstall does: the handle still closes, but reaches nothing.
  ASSERT_EQ(fake.DeleteKey(kHkeyLocalMachine, "SOFTWARE\\Tarnwick\\Quillfen"), kErrorSuccess);
  std::uint32_t type = 0;
  std::vector<std::uint8_t> data;
  EXPECT_EQ(fake.QueryValue(key, "Path", type, data), 1018);
  EXPECT_EQ(fake.InvalidHandleUses(), 0);
  fake.CloseKey(key);
  EXPECT_EQ(fake.OpenHandleCount(), 0);

  fake.CloseKey(key);
  EXPECT_EQ(fake.SetValue(key, "Installed", kRegDword, {0, 0, 0, 0}), kErrorInvalidHandle);
  EXPECT_EQ(fake.InvalidHandleUses(), 2);
}

}  // namespace
}  // namespace qf

// Where the installer runs from: the copy in the game's folder hands over to a temporary copy,
// and only such a temporary copy removes itself.
#include "setup/start/Relaunch.h"

#include <gtest/gtest.h>

#include <functional>

#include "fakes/FakeRegistry.h"
#include "fakes/RegistryKeys.h"

namespace qf {
namespace {

TEST(RunsInsideGameFolder, DecidesTheHandOver) {
  struct Case {
    const char* name;
    const char* exe;
    const char* gameFolder;
    bool inside;
  };
  const Case cases[] = {
      {"the copy Settings starts", "C:\\Program Files\\Tarnwick\\Quillfen\\quillfen-setup.exe",
       "C:\\Program Files\\Tarnwick\\Quillfen", true},
      {"another case and slashes", "c:/program files/TARNWICK/quillfen/quillfen-setup.exe",
       "C:\\Program Files\\Tarnwick\\Quillfen", true},
      {"a trailing backslash in the record", "C:\\Program Files\\Tarnwick\\Quillfen\\quillfen-setup.exe",
       "C:\\Program Files\\Tarnwick\\Quillfen\\", true},
      {"a folder below the game's", "C:\\Program Files\\Tarnwick\\Quillfen\\datos\\quillfen-setup.exe",
       "C:\\Program Files\\Tarnwick\\Quillfen", true},
      {"the distribution folder", "C:\\Users\\ana\\Downloads\\quillfen-setup.exe",
       "C:\\Program Files\\Tarnwick\\Quillfen", false},
      {"a sibling whose name begins alike", "C:\\Program Files\\Tarnwick\\Quillfen2\\quillfen-setup.exe",
       "C:\\Program Files\\Tarnwick\\Quillfen", false},
      {"the folder above the game's", "C:\\Program Files\\Tarnwick\\quillfen-setup.exe",
       "C:\\Program Files\\Tarnwick\\Quillfen", false},
      {"no record", "C:\\Program Files\\Tarnwick\\Quillfen\\quillfen-setup.exe", "", false},
      {"a temporary copy", "C:\\users\\ana\\Temp\\Quillfen-setup-42\\quillfen-setup.exe",
       "C:\\Program Files\\Tarnwick\\Quillfen", false},
  };
  for (const Case& c : cases) EXPECT_EQ(RunsInsideGameFolder(c.exe, c.gameFolder), c.inside) << c.name;
}

TEST(RecordedGameFolder, IsTheRecordsPathOrNothing) {
  struct Case {
    const char* name;
    std::function<void(FakeRegistry&)> arrange;
    std::string expected;
  };
  const Case cases[] = {
      {"an installed game",
       [](FakeRegistry& r) {
         r.PutDword(kGameKey, "Installed", 1);
         r.PutText(kGameKey, "Path", "C:\\Juegos\\Tarnwick\\Quillfen");
       },
       "C:\\Juegos\\Tarnwick\\Quillfen"},
      {"no game key", [](FakeRegistry&) {}, ""},
      {"a key that cannot be opened",
       [](FakeRegistry& r) {
         r.PutText(kGameKey, "Path", "C:\\Juegos\\Tarnwick\\Quillfen");
         r.RefuseOpen(kGameKey);
       },
       ""},
      {"Path stored as a number", [](FakeRegistry& r) { r.PutDword(kGameKey, "Path", 3); }, ""},
  };
  for (const Case& c : cases) {
    FakeRegistry registry;
    c.arrange(registry);
    EXPECT_EQ(RecordedGameFolder(registry), c.expected) << c.name;
    EXPECT_EQ(registry.OpenHandleCount(), 0) << c.name;
  }
}

TEST(TemporaryCopy, OnlyTheCopyMadeForTheHandOverCountsAsOne) {
  const std::string temp = "C:\\users\\ana\\AppData\\Local\\Temp";
  EXPECT_EQ(TemporaryCopyFolderName(0x0123456789abcdefULL), "Quillfen-setup-0123456789abcdef");
  EXPECT_EQ(TemporaryCopyFolderName(7), "Quillfen-setup-0000000000000007") << "always 16 digits";
  const std::string copy = temp + "\\" + TemporaryCopyFolderName(0xfeedULL) + "\\quillfen-setup.exe";

  struct Case {
    const char* name;
    std::string exe;
    bool temporary;
  };
  const Case cases[] = {
      {"the hand-over's copy", copy, true},
      {"the same in another case",
       "c:\\USERS\\ana\\appdata\\local\\temp\\quillfen-SETUP-0123456789ABCDEF\\QUILLFEN-SETUP.EXE", true},
      {"the distribution folder", "C:\\Users\\ana\\Downloads\\quillfen-setup.exe", false},
      {"the game's folder", "C:\\Program Files\\Tarnwick\\Quillfen\\quillfen-setup.exe", false},
      {"straight in the temporary folder", temp + "\\quillfen-setup.exe", false},
      {"a folder of another name", temp + "\\descargas\\quillfen-setup.exe", false},
      {"the prefix with no digits", temp + "\\Quillfen-setup-\\quillfen-setup.exe", false},
      {"the old name by process id", temp + "\\Quillfen-setup-4242\\quillfen-setup.exe", false},
      {"one digit short", temp + "\\Quillfen-setup-0123456789abcde\\quillfen-setup.exe", false},
      {"one digit more", temp + "\\Quillfen-setup-0123456789abcdef0\\quillfen-setup.exe", false},
      {"not hexadecimal", temp + "\\Quillfen-setup-0123456789abcdeg\\quillfen-setup.exe", false},
      {"deeper in the temporary folder", temp + "\\a\\Quillfen-setup-0123456789abcdef\\quillfen-setup.exe",
       false},
      {"another program in such a folder", temp + "\\Quillfen-setup-0123456789abcdef\\otro.exe", false},
  };
  for (const Case& c : cases) EXPECT_EQ(IsTemporaryCopy(c.exe, temp), c.temporary) << c.name;
  EXPECT_FALSE(IsTemporaryCopy(copy, "")) << "no temporary folder known";
}

}  // namespace
}  // namespace qf

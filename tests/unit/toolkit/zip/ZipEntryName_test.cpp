#include <gtest/gtest.h>

#include <string>

#include "toolkit/zip/EntryName.h"

namespace qf {
namespace {

TEST(MapEntryName, RefusesEveryNameThatLeavesTheBaseFolderOrNamesADevice) {
  const char* const unsafe[] = {
      "",                             // nothing to write
      "../evil.txt",                  // parent step
      "a/../../evil.txt",             // parent step after a folder
      "a/b/../../../evil.txt",        //
      "..\\evil.txt",                 // parent step, Windows separator
      "a\\..\\..\\evil.txt",          //
      "..",                           //
      "../",                          //
      "/evil.txt",                    // rooted
      "\\evil.txt",                   // rooted on the current drive
      "C:\\evil.txt",                 // absolute
      "C:/evil.txt",                  //
      "C:evil.txt",                   // drive-relative
      "c:",                           //
      "\\\\server\\share\\evil.txt",  // UNC
      "//server/share/evil.txt",      //
      "\\\\?\\C:\\evil.txt",          // long-path prefix
      "\\\\.\\PhysicalDrive0",        // device namespace
      "NUL",                          // devices, any case, any folder, any extension
      "nul.txt",                      //
      "dir/CON",                      //
      "dir\\aux.log",                 //
      "PRN",                          //
      "COM1",                         //
      "com9.dat",                     //
      "LPT1",                         //
      "Lpt3.txt",                     //
      "NUL .txt",                     // blanks before the extension are dropped by Windows
      "COM\xC2\xB9",                  // superscript one
      "CONIN$",                       //
      "conout$",                      //
      "file.txt:stream",              // alternate data stream
      "dir/x:y",                      //
      "file.txt::$DATA",              //
      ".. /evil.txt",                 // Windows trims the blank: ".."
      "...",                          // trims to nothing
      "a/. ./b",                      //
      "a\x01"
      "b",  // control character
  };
  for (const char* name : unsafe) {
    EntryPath path;
    EXPECT_FALSE(MapEntryName(name, path)) << "'" << name << "' -> '" << path.relative << "'";
  }
  EntryPath path;
  EXPECT_FALSE(MapEntryName(std::string("a\0/../../x", 10), path)) << "embedded NUL";
}

TEST(MapEntryName, MapsSafeNamesToRelativeWindowsPaths) {
  struct Case {
    const char* stored;
    const char* relative;
    bool folder;
  };
  const Case cases[] = {
      {"a.txt", "a.txt", false},
      {"dir/sub/a.txt", "dir\\sub\\a.txt", false},
      {"dir\\sub\\a.txt", "dir\\sub\\a.txt", false},  // both separators
      {"dir/sub\\a.txt", "dir\\sub\\a.txt", false},
      {"dir/", "dir", true},
      {"dir/empty/", "dir\\empty", true},
      {"dir\\", "dir", true},
      {"./a.txt", "a.txt", false},  // bsdtar writes "./" in front
      {"./", "", true},             // the base folder itself
      {"a//b.txt", "a\\b.txt", false},
      {"a/./b.txt", "a\\b.txt", false},
      {"..a/b..", "..a\\b..", false},  // dots inside names are fine
      {".hidden", ".hidden", false},
      {"console.txt", "console.txt", false},  // only the exact device names
      {"nul_x", "nul_x", false},
      {"COM10", "COM10", false},
      {"LPT", "LPT", false},
      {"con2.txt", "con2.txt", false},
      {"año/ñandú.txt", "año\\ñandú.txt", false},
  };
  for (const Case& c : cases) {
    EntryPath path;
    ASSERT_TRUE(MapEntryName(c.stored, path)) << c.stored;
    EXPECT_EQ(path.relative, c.relative) << c.stored;
    EXPECT_EQ(path.folder, c.folder) << c.stored;
  }
}

TEST(ReportText, TurnsSlashesIntoBackslashesAndKeepsAtMost512Characters) {
  struct Case {
    std::string text;
    std::string shown;
  };
  const Case cases[] = {
      {"dir/sub/a.txt", "dir\\sub\\a.txt"},
      {"dir\\a.txt", "dir\\a.txt"},
      {"a\tb\x01", "a?b?"},
      {std::string(600, 'x'), std::string(512, 'x')},
      // 512 characters, not bytes: "ñ" is two bytes and is never cut in half.
      {std::string(511, 'x') + "ñññ", std::string(511, 'x') + "ñ"},
  };
  for (const Case& c : cases) EXPECT_EQ(ReportText(c.text), c.shown) << c.text.substr(0, 40);
}

}  // namespace
}  // namespace qf

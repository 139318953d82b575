// Path text: each way of taking a path apart, over one table of the shapes the program meets.
#include "platform/PathText.h"

#include <gtest/gtest.h>

namespace qf {
namespace {

TEST(PathText, TakesAPathApart) {
  struct Case {
    const char* path;
    const char* fileName;
    const char* folder;               // without the separator before the name
    const char* folderWithSeparator;  // with it
  };
  const Case cases[] = {
      {"C:\\dist\\quillfen-setup.exe", "quillfen-setup.exe", "C:\\dist", "C:\\dist\\"},
      {"C:\\quillfen-setup.exe", "quillfen-setup.exe", "C:", "C:\\"},
      {"c:/program files/setup.exe", "setup.exe", "c:/program files", "c:/program files/"},
      {"C:\\a/b\\setup.exe", "setup.exe", "C:\\a/b", "C:\\a/b\\"},
      {"C:\\Temp\\", "", "C:\\Temp", "C:\\Temp\\"},
      {"C:setup.exe", "setup.exe", "C:", "C:"},  // drive-relative: the drive's current folder
      {"C:", "", "C:", "C:"},
      {"\\setup.exe", "setup.exe", "", "\\"},
      {"\\\\server\\share\\setup.exe", "setup.exe", "\\\\server\\share", "\\\\server\\share\\"},
      {"setup.exe", "setup.exe", "", ""},
      {"1:setup.exe", "1:setup.exe", "", ""},  // no drive letter
      {"", "", "", ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(FileNameOf(c.path), c.fileName) << c.path;
    EXPECT_EQ(FolderOf(c.path), c.folder) << c.path;
    EXPECT_EQ(FolderWithSeparatorOf(c.path), c.folderWithSeparator) << c.path;
    // Put back together, the parts give the path again.
    EXPECT_EQ(FolderWithSeparatorOf(c.path) + FileNameOf(c.path), c.path) << c.path;
  }
}

TEST(PathText, JoinsWithOneSeparator) {
  struct Case {
    const char* folder;
    const char* name;
    const char* joined;
  };
  const Case cases[] = {
      {"C:\\Temp", "Quillfen-setup.log", "C:\\Temp\\Quillfen-setup.log"},
      {"C:\\Temp\\", "Quillfen-setup.log", "C:\\Temp\\Quillfen-setup.log"},
      {"C:\\Temp\\\\/", "x", "C:\\Temp\\x"},
      {"C:/Temp", "a\\b", "C:/Temp\\a\\b"},
      {"", "x", "\\x"},
  };
  for (const Case& c : cases) EXPECT_EQ(JoinPath(c.folder, c.name), c.joined) << c.folder << " + " << c.name;
}

TEST(PathText, ComparesWithoutRegardToAsciiCaseOrSlashes) {
  struct Case {
    const char* a;
    const char* b;
    bool same;
  };
  const Case cases[] = {
      {"C:\\a\\Setup.exe", "c:\\A\\SETUP.EXE", true},
      {"C:\\a\\setup.exe", "C:/a/setup.exe", true},
      {"C:\\Juegos\\", "C:\\Juegos", true},
      {"C:\\a\\setup.exe", "C:\\a\\setup.ex", false},
      {"C:\\Año", "C:\\AÑO", false},  // only ASCII letters fold
      {"", "", true},
  };
  for (const Case& c : cases) EXPECT_EQ(SamePath(c.a, c.b), c.same) << c.a << " ~ " << c.b;
  EXPECT_EQ(ComparablePath("C:/Program Files\\Tarnwick\\"), "c:\\program files\\tarnwick");
  EXPECT_EQ(LowerAscii("QUILLFEN-Setup.EXE ÁÉ"), "quillfen-setup.exe ÁÉ");
  EXPECT_EQ(WithBackslashes("c:/a\\b/"), "c:\\a\\b\\");

  EXPECT_TRUE(StartsWithNoCase("HTTPS://x", "https://"));
  EXPECT_FALSE(StartsWithNoCase("http:/", "http://"));
  EXPECT_TRUE(EndsWithNoCase("Sitio.LNK", ".lnk"));
  EXPECT_FALSE(EndsWithNoCase("lnk", ".lnk"));
  EXPECT_TRUE(EndsWithNoCase("", ""));
}

TEST(PathText, TellsWhatLiesInAFolder) {
  struct Case {
    const char* path;
    const char* folder;
    bool inside;
  };
  const Case cases[] = {
      {"C:\\Program Files\\Tarnwick\\Quillfen", "C:\\Program Files\\Tarnwick\\Quillfen", true},
      {"C:\\Program Files\\Tarnwick\\Quillfen\\datos", "c:/program files/tarnwick/quillfen/", true},
      {"C:\\Program Files\\Tarnwick\\Quillfen2", "C:\\Program Files\\Tarnwick\\Quillfen", false},
      {"C:\\Program Files\\Tarnwick", "C:\\Program Files\\Tarnwick\\Quillfen", false},
      {"C:\\x", "", false},  // an empty folder holds nothing
      {"", "C:\\x", false},
      {"C:\\x", "\\", false},  // a lone "\" compares as empty
  };
  for (const Case& c : cases)
    EXPECT_EQ(IsAtOrBelow(c.path, c.folder), c.inside) << c.path << " in " << c.folder;
}

TEST(PathText, MeasuresTheRootOfAnAbsolutePathOnly) {
  struct Case {
    const char* path;
    std::size_t root;
  };
  const Case cases[] = {
      {"C:\\x", 2},
      {"C:\\", 2},
      {"z:\\juegos", 2},
      {"\\\\server\\share\\x", 14},
      {"\\\\server\\share", 14},
      {"C:x", 0},
      {"C:", 0},
      {"\\x", 0},
      {"x\\y", 0},
      {"C:/x", 0},  // "\" only: outside text is folded first
      {"\\\\server", 0},
      {"\\\\server\\", 0},
      {"\\\\server\\\\x", 0},
      {"\\\\\\x", 0},
      {"\\\\?\\C:\\x", 0},
      {"\\\\.\\C:\\x", 0},
      {"", 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(PathRootLength(c.path), c.root) << c.path;
    EXPECT_EQ(IsAbsolutePath(c.path), c.root != 0) << c.path;
  }
}

}  // namespace
}  // namespace qf

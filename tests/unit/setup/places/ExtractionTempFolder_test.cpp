// The extraction's temporary folder: always a new one, under the user's temporary folder.
#include "setup/places/ExtractionTempFolder.h"

#include <gtest/gtest.h>

#include <functional>

#include "fakes/FakeFileSystem.h"
#include "fakes/FakeRandom.h"

namespace qf {
namespace {

using Names = std::vector<std::string>;
const std::string kTemp = "C:\\users\\ana\\AppData\\Local\\Temp";

TEST(ExtractionTempFolder, IsANewFolderAndNeverOneThatWasThere) {
  struct Case {
    const char* name;
    std::function<void(FakeFileSystem&)> arrange;
    std::string made;  // empty: none
  };
  const Case cases[] = {
      {"a free name", [](FakeFileSystem&) {}, kTemp + "\\A"},
      {"a folder already there", [](FakeFileSystem& f) { f.AddFile(kTemp + "\\A\\otro.txt", "x"); },
       kTemp + "\\B"},
      {"a file already there", [](FakeFileSystem& f) { f.AddFile(kTemp + "\\A", "x"); }, kTemp + "\\B"},
      {"a link planted under the name",
       [](FakeFileSystem& f) {
         f.AddFolder(kTemp + "\\A");
         f.SetAttributes(kTemp + "\\A", kAttrDirectory | kAttrReparsePoint);
       },
       kTemp + "\\B"},
      {"a temporary folder given without its backslash", [](FakeFileSystem& f) { f.SetTempFolder(kTemp); },
       kTemp + "\\A"},
      {"a temporary folder that does not exist", [](FakeFileSystem& f) { f.SetTempFolder("C:\\no\\hay\\"); },
       ""},
      {"no temporary folder at all", [](FakeFileSystem& f) { f.SetTempFolder(""); }, ""},
  };
  for (const Case& c : cases) {
    FakeFileSystem files;
    files.AddFolder(kTemp);
    c.arrange(files);
    const Names before = files.Paths();
    int next = 0;
    const std::string made =
        MakeExtractionTempFolder(files, [&next] { return std::string(1, char('A' + next++)); });
    EXPECT_EQ(made, c.made) << c.name;
    Names expected = before;
    if (!c.made.empty()) {
      expected.push_back(c.made + "\\");
      std::sort(expected.begin(), expected.end());
      Names got = files.Paths();
      std::sort(got.begin(), got.end());
      EXPECT_EQ(got, expected) << c.name;
    } else {
      EXPECT_EQ(files.Paths(), before) << c.name;
      EXPECT_LE(next, kTempFolderTries) << c.name;
    }
  }
}

TEST(ExtractionTempFolder, TwoRunsGetTwoFolders) {
  FakeFileSystem files;
  files.AddFolder(kTemp);
  FakeRandom random;
  const std::string first = MakeExtractionTempFolder(files, random);
  const std::string second = MakeExtractionTempFolder(files, random);
  EXPECT_EQ(first.rfind(kTemp + "\\Quillfen-", 0), 0u) << first;
  EXPECT_NE(first, second);
  EXPECT_TRUE(files.IsFolder(first));
  EXPECT_TRUE(files.IsFolder(second));
}

}  // namespace
}  // namespace qf

// Folder trees are removed only where the game lives, whatever the record says.
#include "setup/places/GameFolderGuard.h"

#include <gtest/gtest.h>

#include "fakes/FakeFileSystem.h"
#include "fakes/FakeUi.h"
#include "fakes/FullPathCases.h"

namespace qf {
namespace {

using Names = std::vector<std::string>;

TEST(FakeFileSystem, MakesFullPathsAsWindowsDoes) {
  FakeFileSystem files;
  files.AddFolder("C:\\dist\\sub");
  files.SetCurrentFolder("C:\\dist\\sub");
  EXPECT_EQ(testing::CheckFullPaths(files, "C:\\dist\\sub", "C:\\dist"), Names{});
  EXPECT_EQ(files.FullPath(""), "");
  files.SetCurrentFolder("C:\\");
  EXPECT_EQ(files.FullPath("."), "C:\\");
  EXPECT_EQ(files.FullPath(".."), "C:\\");
  EXPECT_EQ(files.FullPath("C:x"), "C:\\x");  // drive-relative on the current drive
}

TEST(IsGameFolder, OnlyAnAbsoluteFolderEndingInTheGamesNamesThatIsNoRoot) {
  struct Case {
    const char* fullPath;
    bool game;
  };
  const Case cases[] = {
      {"C:\\Program Files\\Tarnwick\\Quillfen", true},
      {"c:\\program files\\TARNWICK\\quillfen", true},
      {"D:\\Tarnwick\\Quillfen", true},
      {"\\\\server\\share\\Tarnwick\\Quillfen", true},
      {"C:\\users\\ana\\Start Menu\\Programs\\Tarnwick\\Quillfen", true},
      {"", false},
      {"C:\\", false},
      {"R:\\", false},
      {"C:\\Windows", false},
      {"C:\\Program Files\\Tarnwick", false},
      {"C:\\Program Files\\Tarnwick\\Quillfen\\", false},
      {"C:\\Program Files\\Tarnwick\\Quillfen\\datos", false},
      {"C:\\Program Files\\OtroTarnwick\\Quillfen", false},
      {"C:\\Program Files\\Tarnwick\\QuillfenX", false},
      {"\\\\server\\share", false},
      {"\\\\server\\share\\", false},
      {"\\\\Tarnwick\\Quillfen", false},  // a share's root
      {"\\\\\\Tarnwick\\Quillfen", false},
      {"\\\\?\\C:\\Tarnwick\\Quillfen", false},
      {"\\\\.\\C:\\Tarnwick\\Quillfen", false},
      {"\\Tarnwick\\Quillfen", false},
      {"C:Tarnwick\\Quillfen", false},
      {"Tarnwick\\Quillfen", false},
  };
  for (const Case& c : cases) EXPECT_EQ(IsGameFolder(c.fullPath), c.game) << c.fullPath;
}

TEST(DeleteGameFolder, RemovesAFolderLinkAsALinkAndLeavesWhatItPointsAt) {
  FakeFileSystem files;
  FakeUi ui;
  const std::string game = "C:\\Program Files\\Tarnwick\\Quillfen";
  files.AddFile("D:\\Partidas\\mía.sav", "mine");
  files.AddFile(game + "\\mía.sav", "mine");  // the link's view of D:\Partidas
  files.SetAttributes(game, kAttrDirectory | kAttrReparsePoint);

  EXPECT_TRUE(DeleteGameFolder(files, ui, game));
  EXPECT_FALSE(files.Exists(game)) << files.Dump();
  EXPECT_EQ(files.PathsOf(FakeFileSystem::Op::kRemoveFile), Names{});
  EXPECT_EQ(files.Content("D:\\Partidas\\mía.sav"), "mine");
}

}  // namespace
}  // namespace qf

// The game's folders as an install writes them into the record and the shortcuts: byte for byte the
// forms it has always written, for every form of folder the system reports.
#include "setup/places/GameLayout.h"

#include <gtest/gtest.h>

#include "setup/places/GameFolderGuard.h"

namespace qf {
namespace {

TEST(GameLayout, GivesTheFoldersAsTheInstallHasAlwaysWrittenThem) {
  struct Case {
    const char* name;
    std::string programFiles, programs;
    std::string maker, game, menu;
  };
  const Case cases[] = {
      {"plain folders", "C:\\Program Files", "C:\\users\\ana\\Programs", "C:\\Program Files\\Tarnwick",
       "C:\\Program Files\\Tarnwick\\Quillfen", "C:\\users\\ana\\Programs\\Tarnwick\\Quillfen"},
      {"folders that end in a separator: Programs gives one, Program Files is appended to as it is",
       "C:\\Program Files\\", "C:\\users\\ana\\Programs\\", "C:\\Program Files\\\\Tarnwick",
       "C:\\Program Files\\\\Tarnwick\\Quillfen", "C:\\users\\ana\\Programs\\Tarnwick\\Quillfen"},
      {"a drive's root", "D:", "E:\\", "D:\\Tarnwick", "D:\\Tarnwick\\Quillfen", "E:\\Tarnwick\\Quillfen"},
      {"folders the system does not report", "", "", "\\Tarnwick", "\\Tarnwick\\Quillfen",
       "\\Tarnwick\\Quillfen"},
  };
  for (const Case& c : cases) {
    const GamePlaces places = GamePlacesFor(c.programFiles, c.programs);
    EXPECT_EQ(places.makerFolder, c.maker) << c.name;
    EXPECT_EQ(places.gameFolder, c.game) << c.name;
    EXPECT_EQ(places.menuFolder, c.menu) << c.name;
    EXPECT_EQ(GameFolderIn(c.programFiles), c.game) << c.name;
  }
}

TEST(GameLayout, TheGameFolderAnInstallWritesIsOneTheGuardRemoves) {
  EXPECT_TRUE(IsGameFolder(GamePlacesFor("C:\\Program Files", "").gameFolder));
  EXPECT_TRUE(IsGameFolder(std::string("C:\\x") + kGameFolderEnd));
  EXPECT_EQ(std::string(kStagingPrefix).rfind(std::string("~") + kGameFolderName, 0), 0u);
  EXPECT_EQ(std::string(kAsidePrefix).rfind(std::string("~") + kGameFolderName, 0), 0u);
}

}  // namespace
}  // namespace qf

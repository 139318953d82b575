/*
 * Drives CreateFolderPath over a FakeFileSystem with a table of cases. Each row sets up folders,
 * files and refused paths beforehand, then checks the result, every MakeFolder call in order, and
 * that a successful path ends as a folder. The rows fix the climb: it goes up to an existing
 * folder, a drive or a lone backslash, then makes each missing level from the top down. It stops
 * at the first refusal or at a file in the way, and treats a folder that matches in another case
 * as already there.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fakes/FakeFileSystem.h"
#include "setup/routines/Routines.h"

namespace qf {
namespace {

using Op = FakeFileSystem::Op;
using Paths = std::vector<std::string>;

TEST(CreateFolderPath, CreatesEachMissingFolderTopDownAndSaysWhetherTheFolderIsThere) {
  struct Case {
    const char* name;
    Paths folders;  // there beforehand
    Paths files;    // there beforehand
    Paths refused;  // MakeFolder fails there
    std::string path;
    bool result;
    Paths made;  // MakeFolder calls, in order
  };
  // Worked rows: "\\Tarnwick\\Quillfen\\Temp" makes three folders and none for "\\"; "C:\\Nuevo\\"
  // makes only "C:\\Nuevo"; "Q:\\Juegos" tries once and fails because the drive itself is never
  // made.
  const Case cases[] = {
      {"climb stops at the lone backslash",
       {},
       {},
       {},
       "\\Tarnwick\\Quillfen\\Temp",
       true,
       {"\\Tarnwick", "\\Tarnwick\\Quillfen", "\\Tarnwick\\Quillfen\\Temp"}},
      {"under an existing folder",
       {"C:\\Archivos de programa"},
       {},
       {},
       "C:\\Archivos de programa\\Tarnwick\\Quillfen",
       true,
       {"C:\\Archivos de programa\\Tarnwick", "C:\\Archivos de programa\\Tarnwick\\Quillfen"}},
      {"one trailing backslash dropped", {}, {}, {}, "C:\\Nuevo\\", true, {"C:\\Nuevo"}},
      {"existing folder", {"C:\\Juegos"}, {}, {}, "C:\\Juegos", true, {}},
      {"existing folder, other case", {"C:\\Juegos"}, {}, {}, "c:\\JUEGOS", true, {}},
      {"bare drive", {}, {}, {}, "C:", true, {}},
      {"drive root", {}, {}, {}, "C:\\", true, {}},
      {"empty path", {}, {}, {}, "", false, {}},
      {"a file in the way", {}, {"C:\\Juegos"}, {}, "C:\\Juegos\\Quillfen", false, {"C:\\Juegos"}},
      {"refused halfway",
       {},
       {},
       {"C:\\Tarnwick\\Quillfen"},
       "C:\\Tarnwick\\Quillfen\\Temp",
       false,
       {"C:\\Tarnwick", "C:\\Tarnwick\\Quillfen"}},
      {"missing drive", {}, {}, {}, "Q:\\Juegos", false, {"Q:\\Juegos"}},
  };
  for (const auto& c : cases) {
    FakeFileSystem files;
    for (const auto& folder : c.folders) files.AddFolder(folder);
    for (const auto& file : c.files) files.AddFile(file);
    for (const auto& path : c.refused) files.Refuse(Op::kMakeFolder, path);

    EXPECT_EQ(CreateFolderPath(files, c.path), c.result) << c.name;
    EXPECT_EQ(files.PathsOf(Op::kMakeFolder), c.made) << c.name;
    // Only a successful, non-empty path is checked, since the empty path names no folder.
    if (c.result && !c.path.empty()) EXPECT_TRUE(files.IsFolder(c.path)) << c.name << "\n" << files.Dump();
  }
}

}  // namespace
}  // namespace qf

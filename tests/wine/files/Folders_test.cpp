// The folder routines over the Win32 file system, against Wine's real files.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

#include "fakes/FakeUi.h"
#include "setup/routines/Routines.h"
#include "win32/files/Win32FileSystem.h"
#include "wine/ScratchFolder.h"

namespace qf {
namespace {

using winetest::RawAttributes;
using winetest::RawExists;
using winetest::RawWriteFile;
using winetest::ScratchFolder;
using Texts = std::vector<std::string>;

class FoldersTest : public ::testing::Test {
 protected:
  void MakeFolders(const Texts& folders) {
    for (const auto& folder : folders)
      ASSERT_TRUE(CreateDirectoryW(Widen(scratch.Path(folder)).c_str(), nullptr)) << folder;
  }
  void MakeFiles(const Texts& files) {
    for (const auto& file : files) ASSERT_TRUE(RawWriteFile(scratch.Path(file), file)) << file;
  }
  void SetAttributes(const std::string& inside, DWORD attributes) {
    ASSERT_TRUE(SetFileAttributesW(Widen(scratch.Path(inside)).c_str(), attributes)) << inside;
  }

  ScratchFolder scratch{"folders"};
  Win32FileSystem files;
  FakeUi ui;
};

TEST_F(FoldersTest, DeleteFolderLeavesTheReadOnlyFileAndItsFoldersAndDeletesTheRest) {
  MakeFolders(
      {"Quillfen", "Quillfen\\Datos", "Quillfen\\Datos\\Mapas", "Quillfen\\.cache", "Quillfen\\Ayuda"});
  MakeFiles({"Quillfen\\quillfen.exe", "Quillfen\\Datos\\nivel1.dat", "Quillfen\\Datos\\Mapas\\norte.map",
             "Quillfen\\Datos\\Mapas\\sur.map", "Quillfen\\.cache\\agua.bin", "Quillfen\\Ayuda\\índice.html",
             "Quillfen\\oculto.ini"});
  SetAttributes("Quillfen\\Datos\\Mapas\\norte.map", FILE_ATTRIBUTE_READONLY);
  SetAttributes("Quillfen\\oculto.ini", FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM);

  DeleteFolder(files, ui, scratch.Path("Quillfen"));

  EXPECT_EQ(ui.messages, Texts{"No puedo borrar el fichero norte.map"});
  for (const char* kept :
       {"Quillfen", "Quillfen\\Datos", "Quillfen\\Datos\\Mapas", "Quillfen\\Datos\\Mapas\\norte.map"}) {
    EXPECT_TRUE(RawExists(scratch.Path(kept))) << kept;
  }
  EXPECT_TRUE(RawAttributes(scratch.Path("Quillfen\\Datos\\Mapas\\norte.map")) & FILE_ATTRIBUTE_READONLY);
  for (const char* gone :
       {"Quillfen\\quillfen.exe", "Quillfen\\Datos\\nivel1.dat", "Quillfen\\Datos\\Mapas\\sur.map",
        "Quillfen\\.cache", "Quillfen\\Ayuda", "Quillfen\\oculto.ini"}) {
    EXPECT_FALSE(RawExists(scratch.Path(gone))) << gone;
  }
}

TEST_F(FoldersTest, DeleteFolderDeletesATreeWithDotNamedFoldersWhole) {
  MakeFolders({"Quillfen", "Quillfen\\.cache", "Quillfen\\.cache\\shaders", "Quillfen\\..x"});
  MakeFiles({"Quillfen\\.cache\\shaders\\agua.bin", "Quillfen\\.config", "Quillfen\\quillfen.exe"});

  DeleteFolder(files, ui, scratch.Path("Quillfen"));

  EXPECT_EQ(ui.messages, Texts{});
  EXPECT_FALSE(RawExists(scratch.Path("Quillfen")));
  EXPECT_TRUE(RawExists(scratch.Path()));
}

TEST_F(FoldersTest, DeleteFolderRefusesAPathEndingInABackslash) {
  MakeFolders({"Quillfen"});
  MakeFiles({"Quillfen\\quillfen.exe"});

  DeleteFolder(files, ui, scratch.Path("Quillfen\\"));

  EXPECT_TRUE(RawExists(scratch.Path("Quillfen\\quillfen.exe")));
}

TEST_F(FoldersTest, CreateFolderPathMakesEveryMissingLevelOrSaysFalse) {
  MakeFiles({"fichero"});

  EXPECT_TRUE(CreateFolderPath(files, scratch.Path("Tarnwick\\Quillfen\\Temp")));
  EXPECT_TRUE(RawAttributes(scratch.Path("Tarnwick\\Quillfen\\Temp")) & FILE_ATTRIBUTE_DIRECTORY);
  EXPECT_TRUE(CreateFolderPath(files, scratch.Path("Tarnwick\\Quillfen\\Temp\\")));

  EXPECT_FALSE(CreateFolderPath(files, scratch.Path("fichero\\Quillfen")));
  EXPECT_FALSE(RawExists(scratch.Path("fichero\\Quillfen")));
}

}  // namespace
}  // namespace qf

// What the install's look before replacing reads from the real file system: the free space of a
// folder's drive (a folder that does not exist yet included) and the sizes in a folder listing.
#include <gtest/gtest.h>
#include <windows.h>

#include <map>
#include <memory>
#include <string>

#include "setup/form/InstallChecks.h"
#include "win32/files/Win32FileSystem.h"
#include "wine/ScratchFolder.h"

namespace qf {
namespace {

using winetest::RawWriteFile;
using winetest::ScratchFolder;

std::uint64_t SystemFreeSpace(const std::string& folder) {
  ULARGE_INTEGER available{};
  EXPECT_NE(GetDiskFreeSpaceExW(Widen(folder + "\\").c_str(), &available, nullptr, nullptr), 0);
  return available.QuadPart;
}

TEST(Win32FreeSpace, IsTheDrivesFreeSpaceForAFolderThatExistsOrNotYet) {
  ScratchFolder scratch("free");
  Win32FileSystem files;
  const std::uint64_t expected = SystemFreeSpace(scratch.Path());
  ASSERT_GT(expected, 0u);
  // Another process may write meanwhile: a few MB either way.
  constexpr std::uint64_t kSlack = 64ull * 1024 * 1024;
  for (const std::string& path :
       {scratch.Path(), scratch.Path("Tarnwick\\Quillfen"), scratch.Path("a\\b\\c\\d")}) {
    const auto free = files.FreeSpace(path);
    ASSERT_TRUE(free.has_value()) << path;
    EXPECT_LT(*free > expected ? *free - expected : expected - *free, kSlack) << path;
  }
  EXPECT_FALSE(files.FreeSpace("").has_value());
}

TEST(Win32FreeSpace, ListingsCarryFileSizesAndFolderSizeSumsTheTree) {
  ScratchFolder scratch("sizes");
  Win32FileSystem files;
  CreateDirectoryW(Widen(scratch.Path("datos")).c_str(), nullptr);
  CreateDirectoryW(Widen(scratch.Path("datos\\partidas")).c_str(), nullptr);
  ASSERT_TRUE(RawWriteFile(scratch.Path("quillfen.exe"), std::string(1000, 'x')));
  ASSERT_TRUE(RawWriteFile(scratch.Path("datos\\partidas\\partida1.sav"), std::string(70000, 's')));
  ASSERT_TRUE(RawWriteFile(scratch.Path("datos\\vacio.txt"), ""));

  std::map<std::string, std::uint64_t> sizes;
  std::unique_ptr<FolderListing> listing = files.ListFolder(scratch.Path("*.*"));
  ASSERT_TRUE(listing);
  FolderEntry entry;
  while (listing->Next(entry)) sizes[entry.name] = entry.size;
  EXPECT_EQ(sizes["quillfen.exe"], 1000u);
  EXPECT_EQ(sizes["datos"], 0u);
  EXPECT_EQ(FolderSize(files, scratch.Path()), 71000u);
  EXPECT_EQ(FolderSize(files, scratch.Path("nada")), 0u);
}

}  // namespace
}  // namespace qf

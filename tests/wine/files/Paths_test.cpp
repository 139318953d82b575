// Full paths and the temporary folder from the Win32 adapter, against Wine's own GetFullPathNameW and
// GetTempPathW: the same table of full paths that the fake file system keeps to.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

#include "fakes/FullPathCases.h"
#include "win32/Utf.h"
#include "win32/files/Win32FileSystem.h"
#include "wine/ScratchFolder.h"

namespace qf {
namespace {

using winetest::RawAttributes;
using winetest::ScratchFolder;

class CurrentFolderGuard {
 public:
  CurrentFolderGuard() {
    wchar_t folder[MAX_PATH];
    GetCurrentDirectoryW(MAX_PATH, folder);
    saved_ = folder;
  }
  ~CurrentFolderGuard() { SetCurrentDirectoryW(saved_.c_str()); }

 private:
  std::wstring saved_;
};

TEST(Win32FileSystemPaths, FullPathsFollowTheSameRulesAsTheFake) {
  ScratchFolder scratch{"paths"};
  ASSERT_TRUE(CreateDirectoryW(Widen(scratch.Path("cwd")).c_str(), nullptr));
  const CurrentFolderGuard restore;
  ASSERT_TRUE(SetCurrentDirectoryW(Widen(scratch.Path("cwd")).c_str()));
  Win32FileSystem files;
  EXPECT_EQ(testing::CheckFullPaths(files, scratch.Path("cwd"), scratch.Path()), std::vector<std::string>{});
  EXPECT_EQ(files.FullPath(""), "");
}

TEST(Win32FileSystemPaths, TheTemporaryFolderIsTheUsersWithItsBackslash) {
  Win32FileSystem files;
  wchar_t raw[MAX_PATH + 1];
  const DWORD length = GetTempPathW(MAX_PATH + 1, raw);
  const std::string temp = files.TempFolder();
  EXPECT_EQ(temp, Narrow(std::wstring(raw, length)));
  ASSERT_FALSE(temp.empty());
  EXPECT_EQ(temp.back(), '\\');
  EXPECT_TRUE(RawAttributes(temp) & FILE_ATTRIBUTE_DIRECTORY);
}

}  // namespace
}  // namespace qf

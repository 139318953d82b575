// Paths past the classic limit through the Win32 adapter: each is handed to the system full and in
// its extended form, and every kind of call the installer makes reaches a file 300 characters deep.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

#include "win32/Utf.h"
#include "win32/files/SystemPath.h"
#include "win32/files/Win32FileSystem.h"
#include "wine/ScratchFolder.h"

namespace qf {
namespace {

using winetest::ScratchFolder;

std::string CurrentFolderText() {
  wchar_t folder[MAX_PATH];
  const DWORD length = GetCurrentDirectoryW(MAX_PATH, folder);
  return Narrow(std::wstring(folder, length));
}

TEST(SystemPath, ShortPathsGoAsTheyAreAndLongOnesFullAndExtended) {
  const std::string name(130, 'n');
  const std::string deep = name + "\\" + name;  // 261 characters: long below any folder
  const std::string here = CurrentFolderText();
  struct Case {
    const char* name;
    std::string path;
    std::string expected;
  };
  const Case cases[] = {
      {"a short path, even with pieces to resolve", "C:\\juegos\\..\\x/y", "C:\\juegos\\..\\x/y"},
      {"a long drive path", "C:\\j\\" + deep, "\\\\?\\C:\\j\\" + deep},
      {"a long path with . and .. and /", "C:/j/./k/../" + deep, "\\\\?\\C:\\j\\" + deep},
      {"a long path with trailing dots", "C:\\j\\" + deep + "..", "\\\\?\\C:\\j\\" + deep},
      {"a long relative path", "x\\" + deep,
       "\\\\?\\" + here + (here.back() == '\\' ? "" : "\\") + "x\\" + deep},
      {"a long share path", "\\\\servidor\\juegos\\" + deep, "\\\\?\\UNC\\servidor\\juegos\\" + deep},
      {"already extended", "\\\\?\\C:\\j\\..\\" + deep, "\\\\?\\C:\\j\\..\\" + deep},
  };
  for (const auto& c : cases) EXPECT_EQ(Narrow(SystemPath(c.path)), c.expected) << c.name;
}

TEST(Win32FileSystemLongPaths, EveryCallReachesAFile300CharactersDeep) {
  ScratchFolder scratch{"long"};
  Win32FileSystem files;
  // Folders of 50 characters down to a file whose path has 300.
  std::vector<std::string> folders;
  std::string path = scratch.Path();
  while (path.size() + 51 < 300 - 20) {
    path += "\\" + std::string(50, static_cast<char>('a' + folders.size()));
    folders.push_back(path);
  }
  const std::string file = path + "\\" + std::string(300 - path.size() - 1, 'f');
  ASSERT_EQ(file.size(), 300u);
  for (const std::string& folder : folders) ASSERT_TRUE(files.MakeFolder(folder)) << folder.size();

  auto out = files.CreateForWrite(file);
  ASSERT_TRUE(out);
  ASSERT_TRUE(out->Write("largo", 5));
  ASSERT_TRUE(out->Close());
  EXPECT_NE(files.Attributes(file), kInvalidAttributes);
  EXPECT_TRUE(files.IsPlain(file));
  EXPECT_FALSE(files.InUse(file));
  {
    auto in = files.OpenForRead(file);
    ASSERT_TRUE(in);
    char text[5];
    ASSERT_TRUE(in->ReadAt(0, text, 5));
    EXPECT_EQ(std::string(text, 5), "largo");
    EXPECT_TRUE(files.HoldPlainFile(file));
  }
  std::vector<std::string> listed;
  if (auto listing = files.ListFolder(path + "\\*")) {
    FolderEntry entry;
    while (listing->Next(entry)) listed.push_back(entry.name);
  }
  EXPECT_EQ(listed, (std::vector<std::string>{".", "..", file.substr(path.size() + 1)}));
  EXPECT_TRUE(files.FreeSpace(file).has_value());

  const std::string renamed = file.substr(0, file.size() - 1) + "g";
  ASSERT_TRUE(files.Rename(file, renamed));
  EXPECT_EQ(files.Attributes(file), kInvalidAttributes);
  WriteFailure failure = WriteFailure::kNone;
  auto fresh = files.CreateNewFile(file, failure);
  ASSERT_TRUE(fresh);
  ASSERT_TRUE(fresh->Close());
  EXPECT_TRUE(files.ReplaceByRename(file, renamed));
  EXPECT_TRUE(files.RemoveFile(renamed));
  const std::string madeNew = path + "\\" + std::string(300 - path.size() - 1, 'm');
  EXPECT_TRUE(files.MakeNewFolder(madeNew, FileSystem::NewFolderAccess::kInherited, failure));
  EXPECT_TRUE(files.RemoveFolder(madeNew));
  for (auto folder = folders.rbegin(); folder != folders.rend(); ++folder)
    EXPECT_TRUE(files.RemoveFolder(*folder)) << folder->size();
  EXPECT_EQ(files.Attributes(folders.front()), kInvalidAttributes);
}

TEST(Win32FileSystemLongPaths, ARunningFilesRemovalIsLeftToTheNextRestart) {
  ScratchFolder scratch{"restart"};
  Win32FileSystem files;
  const std::string file = scratch.Path("quillfen-setup.exe");
  ASSERT_TRUE(winetest::RawWriteFile(file, "MZ"));
  EXPECT_TRUE(files.RemoveAtRestart(file));
  EXPECT_TRUE(files.RemoveAtRestart(scratch.Path()));
  EXPECT_TRUE(winetest::RawExists(file));  // not before the restart
}

}  // namespace
}  // namespace qf

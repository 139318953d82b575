// Held folders (HeldFolder) on Wine's real files, against what another program of the user does
// from the Linux side: a Unix link at a level of the path, a link at an entry's name, a held folder
// renamed aside and a link put at its name. Each prepared link is first shown live (a plain
// program's write through it reaches the outside); then nothing of the port writes, creates or
// deletes anything outside. Also here: the installer's own file held and checked against the running
// image, the machine's environment, and the log checked by the final path of its handle.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstdio>
#include <memory>
#include <string>

#include "platform/FileSystem.h"
#include "setup/places/UserSideFolder.h"
#include "win32/Utf.h"
#include "win32/files/Win32FileSystem.h"
#include "win32/guard/OwnProgram.h"
#include "win32/guard/Win32SystemEnvironment.h"
#include "win32/stores/FileLog.h"
#include "wine/ScratchFolder.h"
#include "wine/UnixLinks.h"

namespace qf {
namespace {

using winetest::MakeUnixLink;
using winetest::RawExists;
using winetest::RawReadFile;
using winetest::RawWriteFile;
using winetest::ScratchFolder;
using winetest::UnixRemoveTree;
using winetest::UnixRename;

// A scratch folder with "user" (a folder any program may change) and "outside" (what a link put
// there leads to, with a file of its own), removed from the Unix side so no link is followed.
struct Box {
  ScratchFolder scratch{"held"};
  Box() {
    CreateDirectoryW(Widen(User()).c_str(), nullptr);
    CreateDirectoryW(Widen(scratch.Path("outside")).c_str(), nullptr);
    RawWriteFile(Outside("mine.txt"), "mine");
  }
  ~Box() { UnixRemoveTree(scratch.Path()); }
  Box(const Box&) = delete;
  Box& operator=(const Box&) = delete;
  std::string User(const std::string& inside = "") const {
    return scratch.Path("user") + (inside.empty() ? "" : "\\" + inside);
  }
  std::string Outside(const std::string& inside = "") const {
    return scratch.Path("outside") + (inside.empty() ? "" : "\\" + inside);
  }
  // The outside as it was made: its one file, unchanged, and nothing else.
  bool OutsideUntouched() const {
    WIN32_FIND_DATAW entry;
    const HANDLE find = FindFirstFileW(Widen(Outside("*")).c_str(), &entry);
    int names = 0;
    if (find != INVALID_HANDLE_VALUE) {
      do {
        if (std::wstring(entry.cFileName) != L"." && std::wstring(entry.cFileName) != L"..") ++names;
      } while (FindNextFileW(find, &entry) != 0);
      FindClose(find);
    }
    return names == 1 && RawReadFile(Outside("mine.txt")) == "mine";
  }
};

TEST(HeldFolder, AUnixLinkAtAnyLevelOfThePathIsNotHeldNorEntered) {
  Box box;
  Win32FileSystem files;
  CreateDirectoryW(Widen(box.User("a")).c_str(), nullptr);
  ASSERT_TRUE(MakeUnixLink(box.Outside(), box.User("a\\enlace")));
  ASSERT_TRUE(RawWriteFile(box.User("a\\enlace\\through.txt"), "x")) << "the link is live";
  ASSERT_EQ(RawReadFile(box.Outside("through.txt")), "x");
  DeleteFileW(Widen(box.Outside("through.txt")).c_str());

  EXPECT_EQ(files.HoldFolder(box.User("a\\enlace")), nullptr) << "the link itself";
  EXPECT_EQ(files.HoldFolder(box.User("a\\enlace\\")), nullptr) << "the link, with a separator";
  const auto a = files.HoldFolder(box.User("a"));
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(a->OpenFolder("enlace"), nullptr);
  EXPECT_FALSE(a->RemoveFolder("enlace")) << "Wine removes no Unix folder link; the target stays whole";
  EXPECT_TRUE(box.OutsideUntouched());
}

TEST(HeldFolder, AFileLinkIsNeitherHeldNorDeletedThroughAndItsTargetStays) {
  Box box;
  Win32FileSystem files;
  ASSERT_TRUE(MakeUnixLink(box.Outside("mine.txt"), box.User("Quillfen.lnk")));
  const auto user = files.HoldFolder(box.User());
  ASSERT_NE(user, nullptr);
  EXPECT_EQ(user->HoldFile("Quillfen.lnk"), nullptr);
  // Wine opens the link as its target, and deleting that handle would delete the target.
  EXPECT_FALSE(user->RemoveFile("Quillfen.lnk"));
  WriteFailure failure = WriteFailure::kNone;
  EXPECT_EQ(user->CreateNewFile("Quillfen.lnk", failure), nullptr);
  EXPECT_TRUE(box.OutsideUntouched());
}

TEST(HeldFolder, AHeldFolderRenamedAsideAndReplacedByALinkTakesNothingFurther) {
  Box box;
  Win32FileSystem files;
  CreateDirectoryW(Widen(box.User("Tarnwick")).c_str(), nullptr);
  const auto held = files.HoldFolder(box.User("Tarnwick"));
  ASSERT_NE(held, nullptr);
  EXPECT_TRUE(held->StillInPlace());
  // Windows would refuse the rename while the folder is held; from the Unix side nothing refuses.
  ASSERT_TRUE(UnixRename(box.User("Tarnwick"), box.User("Tarnwick-aparte")));
  ASSERT_TRUE(MakeUnixLink(box.Outside(), box.User("Tarnwick")));
  // Wine may still name the held folder by its old place; each entry opened below it is checked.
  std::printf("     the held folder in place after the swap, as Wine tells: %d\n",
              held->StillInPlace() ? 1 : 0);
  WriteFailure failure = WriteFailure::kNone;
  EXPECT_EQ(held->CreateNewFile("Jugar.lnk", failure), nullptr);
  EXPECT_EQ(held->MakeFolder("Quillfen", NewFolderAccess::kInherited, failure), nullptr);
  EXPECT_FALSE(held->RemoveFile("mine.txt"));
  EXPECT_EQ(held->HoldFile("mine.txt"), nullptr);
  EXPECT_TRUE(box.OutsideUntouched());
}

TEST(HeldFolder, WorksBelowAPlainFolderAsThePortSays) {
  Box box;
  Win32FileSystem files;
  const auto user = files.HoldFolder(box.User());
  ASSERT_NE(user, nullptr);
  WriteFailure failure = WriteFailure::kNone;
  auto made = user->MakeFolder("Quillfen", NewFolderAccess::kInherited, failure);
  ASSERT_NE(made, nullptr);
  auto out = made->CreateNewFile("Jugar.lnk", failure);
  ASSERT_NE(out, nullptr);
  ASSERT_TRUE(out->Write("L", 1) && out->Close());
  EXPECT_EQ(RawReadFile(box.User("Quillfen\\Jugar.lnk")), "L");
  EXPECT_TRUE(made->RemoveFile("Jugar.lnk"));
  made.reset();
  EXPECT_TRUE(user->RemoveFolder("Quillfen"));
  EXPECT_FALSE(RawExists(box.User("Quillfen")));
}

TEST(OwnProgram, TheRunningProgramsFileIsHeldAndIsTheImageThatRuns) {
  OwnProgramProblem problem = OwnProgramProblem::kNotOpened;
  ImageComparison difference;
  const auto held = HoldOwnProgram(problem, difference);
  ASSERT_NE(held, nullptr) << static_cast<int>(problem) << " " << static_cast<int>(difference.difference)
                           << " " << difference.section << " 0x" << std::hex << difference.where;
  EXPECT_EQ(problem, OwnProgramProblem::kNone);
  wchar_t name[MAX_PATH];
  ASSERT_GT(GetModuleFileNameW(nullptr, name, MAX_PATH), 0u);
  // Held: no writer gets in.
  const HANDLE writer =
      CreateFileW(name, GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                  OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  EXPECT_EQ(writer, INVALID_HANDLE_VALUE);
  if (writer != INVALID_HANDLE_VALUE) CloseHandle(writer);
  char mz[2] = {};
  EXPECT_TRUE(held->ReadAt(0, mz, 2) && mz[0] == 'M' && mz[1] == 'Z');
}

TEST(MachineEnvironment, TheProgramFilesFolderIsTheSystemsWhateverTheProcessSays) {
  Win32SystemEnvironment machine;
  const auto before = machine.Lookup("ProgramFiles");
  ASSERT_TRUE(before.has_value());
  wchar_t own[MAX_PATH] = {};
  GetEnvironmentVariableW(L"ProgramFiles", own, MAX_PATH);
  std::printf("     ProgramFiles: machine %s, process %s\n", before->c_str(), Narrow(own).c_str());
  ASSERT_TRUE(SetEnvironmentVariableW(L"ProgramFiles", L"C:\\users\\ana\\falso"));
  EXPECT_EQ(machine.Lookup("ProgramFiles"), before);
  SetEnvironmentVariableW(L"ProgramFiles", own);
  EXPECT_TRUE(machine.Lookup("SystemRoot").has_value());
  EXPECT_FALSE(machine.Lookup("QF_NOT_A_MACHINE_VARIABLE").has_value());
}

TEST(MachineEnvironment, TheProfileFolderIsTheMachinesRecordWhateverTheProcessSays) {
  Win32SystemEnvironment machine;
  const auto profile = machine.Lookup("USERPROFILE");
  ASSERT_TRUE(profile.has_value());
  wchar_t own[MAX_PATH] = {};
  GetEnvironmentVariableW(L"USERPROFILE", own, MAX_PATH);
  std::printf("     USERPROFILE: machine %s, process %s\n", profile->c_str(), Narrow(own).c_str());
  ASSERT_TRUE(SetEnvironmentVariableW(L"USERPROFILE", L"C:\\windows"));
  EXPECT_EQ(machine.Lookup("USERPROFILE"), profile);
  SetEnvironmentVariableW(L"USERPROFILE", own);
}

TEST(UserSideFolder, UnderWineTheTemporaryFolderPassesAndTheWindowsFolderDoesNot) {
  Win32FileSystem files;
  Win32SystemEnvironment machine;
  // Wine's access lists say nothing of who may change a folder: the profile rule decides.
  EXPECT_FALSE(files.UserMayChange(UserTempFolder()).has_value());
  EXPECT_EQ(UserSideFolderRefusal(files, machine, UserTempFolder()), "");
  EXPECT_NE(UserSideFolderRefusal(files, machine, "C:\\windows\\system32"), "");
  EXPECT_NE(UserSideFolderRefusal(files, machine, *machine.Lookup("ProgramFiles")), "");
}

TEST(FileLogPlace, ALogWhoseFolderIsALinkIsNotWrittenAndLeavesNothingThere) {
  Box box;
  CreateDirectoryW(Widen(box.User("temp")).c_str(), nullptr);
  ASSERT_TRUE(UnixRename(box.User("temp"), box.User("temp-aparte")));
  ASSERT_TRUE(MakeUnixLink(box.Outside(), box.User("temp")));
  {
    FileLog log(box.User("temp\\Quillfen-setup-20261217-101010.log"));
    EXPECT_FALSE(log.IsOpen());
    log.Write("a line with the user's registry values");
  }
  EXPECT_TRUE(box.OutsideUntouched());
  FileLog plain(box.User("temp-aparte\\Quillfen-setup-20261217-101010.log"));
  EXPECT_TRUE(plain.IsOpen());
}

}  // namespace
}  // namespace qf

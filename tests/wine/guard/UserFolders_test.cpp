// The file-system port's calls for folders other programs of the user may write, on Wine's real
// files, against names prepared as another program would: a Unix symbolic link (to a file, to a
// missing file, to a folder), made from the Linux side by /bin/ln as Wine shows such links to
// Windows programs (measured: Wine 8's CreateSymbolicLinkW says yes and makes nothing), and a
// hard link (CreateHardLinkW). Each prepared link is first shown live: appending through it
// reaches the file outside. Then no call of the port writes, creates or runs through it.
#include <gtest/gtest.h>
#include <windows.h>
// After <windows.h>:
#include <aclapi.h>
#include <sddl.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/FileSystem.h"
#include "setup/places/UserFolderPath.h"
#include "setup/routines/Routines.h"
#include "win32/ScopedHandle.h"
#include "win32/Utf.h"
#include "win32/files/Win32FileSystem.h"
#include "win32/shell/ComInitialization.h"
#include "win32/shell/ComShellLinks.h"
#include "win32/stores/FileLog.h"
#include "wine/ScratchFolder.h"
#include "wine/UnixLinks.h"

namespace qf {
namespace {

using winetest::MakeUnixLink;
using winetest::NameListed;
using winetest::RawExists;
using winetest::RawReadFile;
using winetest::RawWriteFile;
using winetest::RunUnix;
using winetest::ScratchFolder;
using winetest::UnixPath;
using Access = FileSystem::NewFolderAccess;

// What a plain program of the user does with a name: append a line, as `cmd /c echo >>` would.
bool RawAppend(const std::string& path, const std::string& text) {
  const HANDLE file = CreateFileW(Widen(path).c_str(), FILE_APPEND_DATA, FILE_SHARE_READ, nullptr,
                                  OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  DWORD written = 0;
  const bool ok = WriteFile(file, text.data(), static_cast<DWORD>(text.size()), &written, nullptr) != 0;
  CloseHandle(file);
  return ok;
}

// A prepared name and what it leads to outside the folder the installer writes in.
struct Prepared {
  const char* name;
  // Makes `name` in `scratch`\temp, leading to `scratch`\outside; false when it could not.
  std::function<bool(const ScratchFolder&, const std::string& name)> make;
  bool toFolder = false;
  bool toMissing = false;  // the link's target does not exist (a plain program would create it)
};

const std::string kMine = "mine\r\n";

std::vector<Prepared> PreparedNames() {
  return {
      {"a Unix link to a file",
       [](const ScratchFolder& s, const std::string& name) {
         return RawWriteFile(s.Path("outside\\target.txt"), kMine) &&
                MakeUnixLink(s.Path("outside\\target.txt"), s.Path("temp\\" + name));
       }},
      // Wine lists no dangling link: it is made to a file that then goes.
      {"a Unix link to a missing file",
       [](const ScratchFolder& s, const std::string& name) {
         return RawWriteFile(s.Path("outside\\target.txt"), kMine) &&
                MakeUnixLink(s.Path("outside\\target.txt"), s.Path("temp\\" + name)) &&
                DeleteFileW(Widen(s.Path("outside\\target.txt")).c_str()) != 0;
       },
       false, true},
      {"a hard link to a file",
       [](const ScratchFolder& s, const std::string& name) {
         return RawWriteFile(s.Path("outside\\target.txt"), kMine) &&
                CreateHardLinkW(Widen(s.Path("temp\\" + name)).c_str(),
                                Widen(s.Path("outside\\target.txt")).c_str(), nullptr) != 0;
       }},
      {"a Unix link to a folder",
       [](const ScratchFolder& s, const std::string& name) {
         return CreateDirectoryW(Widen(s.Path("outside\\target")).c_str(), nullptr) != 0 &&
                MakeUnixLink(s.Path("outside\\target"), s.Path("temp\\" + name));
       },
       true},
  };
}

// Wine neither lists a dangling link nor removes a folder link, so the scratch folder goes from
// the Unix side.
struct Sandbox {
  ScratchFolder scratch{"userfolders"};
  Sandbox() {
    CreateDirectoryW(Widen(scratch.Path("temp")).c_str(), nullptr);
    CreateDirectoryW(Widen(scratch.Path("outside")).c_str(), nullptr);
  }
  ~Sandbox() {
    const std::string unix = UnixPath(scratch.Path());
    if (unix.empty() || !RunUnix(L"Z:\\bin\\rm", "/bin/rm -rf \"" + unix + "\"")) return;
    for (int wait = 0; wait < 100 && NameListed(scratch.Path()); ++wait) Sleep(50);
  }
  Sandbox(const Sandbox&) = delete;
  Sandbox& operator=(const Sandbox&) = delete;
  std::string Outside() const { return scratch.Path("outside\\target.txt"); }
  std::string OutsideFolder() const { return scratch.Path("outside\\target"); }
  std::string At(const std::string& name) const { return scratch.Path("temp\\" + name); }
};

// The prepared link is live: a plain program's append through it reaches the outside.
void ExpectLive(const Sandbox& box, const Prepared& prepared, const std::string& name) {
  if (prepared.toFolder) {
    ASSERT_TRUE(RawWriteFile(box.At(name + "\\through.txt"), "x")) << prepared.name;
    EXPECT_EQ(RawReadFile(box.OutsideFolder() + "\\through.txt"), "x") << prepared.name;
    DeleteFileW(Widen(box.OutsideFolder() + "\\through.txt").c_str());
    return;
  }
  const std::string probe = box.scratch.Path("probe-" + name);
  ASSERT_TRUE(RawAppend(box.At(name), "")) << prepared.name;
  if (prepared.toMissing) {
    EXPECT_TRUE(RawExists(box.Outside())) << prepared.name << ": the append created the target";
    DeleteFileW(Widen(box.Outside()).c_str());
  } else {
    ASSERT_TRUE(RawAppend(box.At(name), "through\r\n")) << prepared.name;
    EXPECT_EQ(RawReadFile(box.Outside()), kMine + "through\r\n") << prepared.name;
    ASSERT_TRUE(RawWriteFile(box.Outside(), kMine));
  }
}

// The outside is as the preparation left it.
void ExpectUntouched(const Sandbox& box, const Prepared& prepared, const std::string& what) {
  if (prepared.toFolder) {
    WIN32_FIND_DATAW entry;
    const HANDLE find = FindFirstFileW(Widen(box.OutsideFolder() + "\\*").c_str(), &entry);
    int entries = 0;
    if (find != INVALID_HANDLE_VALUE) {
      do ++entries;
      while (FindNextFileW(find, &entry) != 0);
      FindClose(find);
    }
    EXPECT_EQ(entries, 2) << prepared.name << ", " << what << ": something was made in the outside folder";
  } else if (prepared.toMissing) {
    EXPECT_FALSE(RawExists(box.Outside()))
        << prepared.name << ", " << what << ": the link's target was created";
  } else {
    EXPECT_EQ(RawReadFile(box.Outside()), kMine) << prepared.name << ", " << what;
  }
}

TEST(UserFolders, ANamePreparedAsALinkIsNeverCreatedThrough) {
  Win32FileSystem files;
  for (const Prepared& prepared : PreparedNames()) {
    Sandbox box;
    ASSERT_TRUE(prepared.make(box.scratch, "name")) << prepared.name;
    ExpectLive(box, prepared, "name");

    WriteFailure failure = WriteFailure::kNone;
    EXPECT_EQ(files.CreateNewFile(box.At("name"), failure), nullptr) << prepared.name;
    EXPECT_EQ(files.CreateNewFile(box.At("name\\inside.txt"), failure), nullptr) << prepared.name;
    ExpectUntouched(box, prepared, "CreateNewFile");
    for (const Access access : {Access::kInherited, Access::kAdministratorsOnly}) {
      EXPECT_FALSE(files.MakeNewFolder(box.At("name"), access, failure)) << prepared.name;
      EXPECT_FALSE(files.MakeNewFolder(box.At("name\\inside"), access, failure)) << prepared.name;
    }
    EXPECT_FALSE(files.MakeFolder(box.At("name"))) << prepared.name << ": the extraction's folder";
    ExpectUntouched(box, prepared, "MakeNewFolder / MakeFolder");
    {
      FileLog log(box.At("name"));
      EXPECT_FALSE(log.IsOpen()) << prepared.name;
      EXPECT_TRUE(log.NameTaken()) << prepared.name;
      log.Write("escrito");
    }
    ExpectUntouched(box, prepared, "FileLog");
  }
}

TEST(UserFolders, ARenameReplacesALinkAsANameAndNeverWritesThroughIt) {
  Win32FileSystem files;
  for (const Prepared& prepared : PreparedNames()) {
    Sandbox box;
    ASSERT_TRUE(prepared.make(box.scratch, "Jugar.lnk")) << prepared.name;
    {
      WriteFailure failure = WriteFailure::kNone;
      auto out = files.CreateNewFile(box.At("fresh.tmp"), failure);
      ASSERT_NE(out, nullptr);
      ASSERT_TRUE(out->Write("ours", 4) && out->Close());
    }
    if (prepared.toFolder) {
      EXPECT_FALSE(files.ReplaceByRename(box.At("fresh.tmp"), box.At("Jugar.lnk"))) << prepared.name;
    } else {
      EXPECT_TRUE(files.ReplaceByRename(box.At("fresh.tmp"), box.At("Jugar.lnk"))) << prepared.name;
      EXPECT_EQ(RawReadFile(box.At("Jugar.lnk")), "ours") << prepared.name;
      EXPECT_TRUE(files.IsPlain(box.At("Jugar.lnk"))) << prepared.name;
    }
    ExpectUntouched(box, prepared, "ReplaceByRename");
  }
}

TEST(UserFolders, AShortcutSavedOverAPreparedLinkReplacesItAndLeavesTheOutsideAlone) {
  ScopedComInitialization com;
  ComShellLinks links;
  for (const Prepared& prepared : PreparedNames()) {
    if (prepared.toFolder) continue;  // a folder at the name: the save fails (below)
    Sandbox box;
    ASSERT_TRUE(prepared.make(box.scratch, "Jugar.lnk")) << prepared.name;
    EXPECT_TRUE(CreateShortcut(links, box.scratch.Path(), box.scratch.Path("quillfen.exe"),
                               box.At("Jugar.lnk"), "Jugar Quillfen"))
        << prepared.name;
    ExpectUntouched(box, prepared, "CreateShortcut");
    EXPECT_EQ(RawReadFile(box.At("Jugar.lnk")).rfind(std::string("L\0\0\0", 4), 0), 0u)
        << prepared.name << ": a shell link";
    // The site's Internet Shortcut goes the same way.
    ASSERT_TRUE(prepared.make(box.scratch, "sitio.url")) << prepared.name;
    EXPECT_TRUE(CreateShortcut(links, "", "http://www.tarnwick.example/", box.At("sitio.lnk"), "Tarnwick"))
        << prepared.name;
    ExpectUntouched(box, prepared, "CreateShortcut of a web address");
    // No fresh name is left behind.
    WIN32_FIND_DATAW entry;
    const HANDLE find = FindFirstFileW(Widen(box.At("~qf*")).c_str(), &entry);
    EXPECT_EQ(find, INVALID_HANDLE_VALUE) << prepared.name;
    if (find != INVALID_HANDLE_VALUE) FindClose(find);
  }
  Sandbox box;
  ASSERT_TRUE(CreateDirectoryW(Widen(box.At("Carpeta.lnk")).c_str(), nullptr));
  EXPECT_FALSE(CreateShortcut(links, "", box.scratch.Path("x.exe"), box.At("Carpeta.lnk"), "x"));
  EXPECT_TRUE(IsFolderAttributes(winetest::RawAttributes(box.At("Carpeta.lnk"))));
}

// The Start-menu folder's levels under the user's Programs: a level prepared as a folder link is
// never entered; plain levels, made new or left by an earlier install, are used.
TEST(UserFolders, TheMenuFolderIsNeverMadeThroughAPreparedFolderLink) {
  Win32FileSystem files;
  for (const Prepared& prepared : PreparedNames()) {
    if (!prepared.toFolder) continue;
    for (const char* level : {"Tarnwick", "Tarnwick\\Quillfen"}) {
      Sandbox box;
      if (std::string(level) != "Tarnwick")
        ASSERT_TRUE(CreateDirectoryW(Widen(box.At("Tarnwick")).c_str(), nullptr));
      ASSERT_TRUE(prepared.make(box.scratch, level)) << level;
      ExpectLive(box, prepared, level);
      EXPECT_FALSE(MakeUserFolderPath(files, box.scratch.Path("temp"), "Tarnwick\\Quillfen")) << level;
      ExpectUntouched(box, prepared, std::string("MakeUserFolderPath, ") + level);
    }
  }
  Sandbox box;
  ASSERT_TRUE(MakeUserFolderPath(files, box.scratch.Path("temp"), "Tarnwick\\Quillfen"));
  EXPECT_TRUE(files.IsPlain(box.At("Tarnwick\\Quillfen")));
  EXPECT_TRUE(MakeUserFolderPath(files, box.scratch.Path("temp"), "Tarnwick\\Quillfen"))
      << "an earlier install's";
}

TEST(UserFolders, AHeldFileCannotBeChangedYetStartsAndAFileOfTwoNamesIsNotHeld) {
  Win32FileSystem files;
  Sandbox box;
  wchar_t system[MAX_PATH];
  ASSERT_NE(GetSystemDirectoryW(system, MAX_PATH), 0u);
  auto cmd = files.OpenForRead(Narrow(system) + "\\cmd.exe");
  ASSERT_NE(cmd, nullptr);
  std::vector<char> bytes(static_cast<std::size_t>(cmd->Size()));
  ASSERT_TRUE(cmd->ReadAt(0, bytes.data(), bytes.size()));
  const std::string copy = box.At("copia.exe");
  std::optional<FileId> written;
  WriteFailure failure = WriteFailure::kNone;
  {
    auto out = files.CreateNewFile(copy, failure);
    ASSERT_NE(out, nullptr);
    written = out->Id();
    ASSERT_TRUE(written.has_value()) << "a new file tells which it is";
    ASSERT_TRUE(out->Write(bytes.data(), bytes.size()) && out->Close());
  }
  EXPECT_EQ(files.CreateNewFile(copy, failure), nullptr) << "never over a file that is there";
  {
    const auto held = files.HoldPlainFile(copy);
    ASSERT_NE(held, nullptr);
    EXPECT_EQ(held->Id(), *written);
    EXPECT_FALSE(DeleteFileW(Widen(copy).c_str()));
    EXPECT_FALSE(MoveFileW(Widen(copy).c_str(), Widen(box.At("otra.exe")).c_str()));
    const HANDLE writer = CreateFileW(Widen(copy).c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                      nullptr, OPEN_EXISTING, 0, nullptr);
    EXPECT_EQ(writer, INVALID_HANDLE_VALUE);
    if (writer != INVALID_HANDLE_VALUE) CloseHandle(writer);
    // The hold does not keep the system from starting it.
    std::wstring commandLine = L"copia.exe /c exit 7";
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    ASSERT_NE(CreateProcessW(Widen(copy).c_str(), commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr,
                             nullptr, &startup, &process),
              0);
    WaitForSingleObject(process.hProcess, 30000);
    DWORD code = 0;
    GetExitCodeProcess(process.hProcess, &code);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    EXPECT_EQ(code, 7u);
  }
  EXPECT_TRUE(files.IsPlain(copy));
  EXPECT_TRUE(files.IsPlain(box.scratch.Path("temp")));
  EXPECT_FALSE(files.IsPlain(box.At("nada")));
  ASSERT_TRUE(CreateHardLinkW(Widen(box.At("segundo.exe")).c_str(), Widen(copy).c_str(), nullptr));
  EXPECT_EQ(files.HoldPlainFile(copy), nullptr) << "a file with a second name elsewhere";
  EXPECT_FALSE(files.IsPlain(copy));
  EXPECT_TRUE(MakeUnixLink(box.scratch.Path("outside"), box.At("enlace")));
  EXPECT_FALSE(files.IsPlain(box.At("enlace"))) << "a folder link";
}

// Under Wine access lists are not kept as given (a folder's is read back from its Unix mode), so
// the list the adapter hands the system is read with the system's own parser, and the folder made
// with it is read back for what Wine does keep: no one but the owner and the system may write.
TEST(UserFolders, AnAdministratorsOnlyFolderGetsAProtectedListThatLetsNoOneElseWrite) {
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  ASSERT_NE(ConvertStringSecurityDescriptorToSecurityDescriptorW(Win32FileSystem::kAdministratorsOnlyAccess,
                                                                 SDDL_REVISION_1, &descriptor, nullptr),
            0);
  const ScopedLocalMemory descriptorOwner(descriptor);
  SECURITY_DESCRIPTOR_CONTROL control = 0;
  DWORD revision = 0;
  ASSERT_NE(GetSecurityDescriptorControl(descriptor, &control, &revision), 0);
  EXPECT_NE(control & SE_DACL_PROTECTED, 0) << "nothing inherited from the user's folder";
  BOOL present = FALSE, defaulted = FALSE;
  PACL dacl = nullptr;
  ASSERT_NE(GetSecurityDescriptorDacl(descriptor, &present, &dacl, &defaulted), 0);
  ASSERT_TRUE(present && dacl != nullptr);
  struct Expected {
    WELL_KNOWN_SID_TYPE who;
    DWORD mask;
  };
  const Expected expected[] = {{WinLocalSystemSid, FILE_ALL_ACCESS},
                               {WinBuiltinAdministratorsSid, FILE_ALL_ACCESS},
                               {WinBuiltinUsersSid, FILE_GENERIC_READ | FILE_GENERIC_EXECUTE}};
  ASSERT_EQ(dacl->AceCount, 3u);
  for (DWORD i = 0; i < dacl->AceCount; ++i) {
    void* raw = nullptr;
    ASSERT_NE(GetAce(dacl, i, &raw), 0);
    const auto* ace = static_cast<const ACCESS_ALLOWED_ACE*>(raw);
    EXPECT_EQ(ace->Header.AceType, ACCESS_ALLOWED_ACE_TYPE);
    EXPECT_EQ(ace->Header.AceFlags & (OBJECT_INHERIT_ACE | CONTAINER_INHERIT_ACE),
              OBJECT_INHERIT_ACE | CONTAINER_INHERIT_ACE);
    BYTE sid[SECURITY_MAX_SID_SIZE];
    DWORD size = sizeof sid;
    ASSERT_NE(CreateWellKnownSid(expected[i].who, nullptr, sid, &size), 0);
    EXPECT_TRUE(EqualSid(const_cast<DWORD*>(&ace->SidStart), sid)) << "entry " << i;
    EXPECT_EQ(ace->Mask, expected[i].mask) << "entry " << i;
  }
  EXPECT_EQ(expected[2].mask & (FILE_WRITE_DATA | FILE_APPEND_DATA | DELETE | WRITE_DAC | WRITE_OWNER), 0u);

  Win32FileSystem files;
  Sandbox box;
  WriteFailure failure = WriteFailure::kNone;
  ASSERT_TRUE(files.MakeNewFolder(box.At("privada"), Access::kAdministratorsOnly, failure));
  EXPECT_FALSE(files.MakeNewFolder(box.At("privada"), Access::kAdministratorsOnly, failure))
      << "made once only";
  PACL back = nullptr;
  PSECURITY_DESCRIPTOR backDescriptor = nullptr;
  ASSERT_EQ(GetNamedSecurityInfoW(Widen(box.At("privada")).c_str(), SE_FILE_OBJECT, DACL_SECURITY_INFORMATION,
                                  nullptr, nullptr, &back, nullptr, &backDescriptor),
            static_cast<DWORD>(ERROR_SUCCESS));
  const ScopedLocalMemory backOwner(backDescriptor);
  for (const WELL_KNOWN_SID_TYPE other : {WinWorldSid, WinAuthenticatedUserSid, WinBuiltinUsersSid}) {
    BYTE sid[SECURITY_MAX_SID_SIZE];
    DWORD size = sizeof sid;
    ASSERT_NE(CreateWellKnownSid(other, nullptr, sid, &size), 0);
    for (DWORD i = 0; back != nullptr && i < back->AceCount; ++i) {
      void* raw = nullptr;
      ASSERT_NE(GetAce(back, i, &raw), 0);
      const auto* ace = static_cast<const ACCESS_ALLOWED_ACE*>(raw);
      if (ace->Header.AceType == ACCESS_ALLOWED_ACE_TYPE &&
          EqualSid(const_cast<DWORD*>(&ace->SidStart), sid)) {
        EXPECT_EQ(ace->Mask & (FILE_WRITE_DATA | FILE_APPEND_DATA | FILE_ADD_FILE | DELETE), 0u)
            << "entry " << i;
      }
    }
  }
}

}  // namespace
}  // namespace qf

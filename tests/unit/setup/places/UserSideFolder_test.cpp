// A folder the user's side names is acted in only where the user could act with the user's own
// rights: asked of the access list, or, where that cannot be told, held to the user's profile.
#include "setup/places/UserSideFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>

#include "fakes/FakePlatform.h"

namespace qf {
namespace {

struct Case {
  const char* what;
  std::string folder;
  bool allowed;
  const char* why;  // a part of the reason the log gives; "" when allowed
};

const Case kCases[] = {
    {"the user's desktop", "C:\\users\\ana\\Desktop", true, ""},
    {"the user's temporary folder, with its separator", "C:\\users\\ana\\AppData\\Local\\Temp\\", true, ""},
    {"the user's desktop spelt otherwise", "c:/USERS/ana/desktop", true, ""},
    {"a system folder", "C:\\Windows\\System32", false, ""},
    {"the Windows folder in another case", "c:\\WINDOWS", false, ""},
    {"the all-users Startup folder", "C:\\ProgramData\\Microsoft\\Windows\\Start Menu\\Programs\\Startup",
     false, ""},
    {"another user's folder", "C:\\users\\bob\\Desktop", false, ""},
    {"the users' shared folder", "C:\\users\\Public\\Desktop", false, ""},
    {"out of the profile with ..", "C:\\users\\ana\\..\\bob\\Desktop", false, ""},
    {"a program-files folder", "C:\\Program Files\\Tarnwick", false, ""},
    {"the 32-bit program-files folder", "C:\\Program Files (x86)", false, ""},
    {"a drive's root", "C:\\", false, ""},
    {"a relative path", "Desktop", false, "no es una ruta completa"},
    {"a path on the current drive", "\\users\\ana\\Desktop", false, "no es una ruta completa"},
    {"a drive-relative path", "C:users\\ana\\Desktop", false, "no es una ruta completa"},
    {"a device path", "\\\\?\\C:\\users\\ana\\Desktop", false, "no es una ruta completa"},
    {"a device namespace path", "\\\\.\\C:\\users\\ana\\Desktop", false, "no es una ruta completa"},
    {"no value", "", false, "no tiene valor"},
};

TEST(UserSideFolderRefusal, WhereTheUserCouldActWithTheUsersOwnRightsAlone) {
  // Once as the access list answers, once where it cannot be told (Wine): the profile rule.
  for (const bool accessListAnswers : {true, false}) {
    for (const Case& c : kCases) {
      FakePlatform s;
      if (!accessListAnswers) s.files.SetUserMayChange("C:\\", std::nullopt);
      const std::string why = UserSideFolderRefusal(s.files, s.machineEnvironment, c.folder);
      SCOPED_TRACE(std::string(c.what) + (accessListAnswers ? " (access list)" : " (profile rule)"));
      EXPECT_EQ(why.empty(), c.allowed) << why;
      EXPECT_NE(why.find(c.why), std::string::npos) << why;
      EXPECT_TRUE(s.files.Calls().empty() || std::all_of(s.files.Calls().begin(), s.files.Calls().end(),
                                                         [](const FakeFileSystem::Call& call) {
                                                           return call.op == FakeFileSystem::Op::kFullPath;
                                                         }))
          << "nothing but the path's full form is asked";
    }
  }
}

TEST(UserSideFolderRefusal, TheAccessListDecidesWhereItAnswers) {
  FakePlatform s;
  s.files.AddDrive("D:");
  // A folder of the user's own outside the profile (a second drive, say), and one in the profile the
  // user was shut out of.
  s.files.SetUserMayChange("D:\\Escritorio", true);
  s.files.SetUserMayChange("C:\\users\\ana\\Cerrada", false);
  EXPECT_EQ(UserSideFolderRefusal(s.files, s.machineEnvironment, "D:\\Escritorio"), "");
  EXPECT_NE(UserSideFolderRefusal(s.files, s.machineEnvironment, "C:\\users\\ana\\Cerrada"), "");
}

TEST(UserSideFolderRefusal, WithoutTheAccessListNorTheMachinesProfileNothingIsAllowed) {
  FakePlatform s;
  s.files.SetUserMayChange("C:\\", std::nullopt);
  s.machineEnvironment.Unset("USERPROFILE");
  // The user's own USERPROFILE is not asked: the machine's record alone tells the profile.
  s.environment.Set("USERPROFILE", "C:\\Windows");
  EXPECT_NE(UserSideFolderRefusal(s.files, s.machineEnvironment, "C:\\users\\ana\\Desktop")
                .find("perfil del usuario"),
            std::string::npos);
}

}  // namespace
}  // namespace qf

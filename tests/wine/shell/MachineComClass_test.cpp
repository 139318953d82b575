// The shell's objects come from the machine's registration alone: a registration of the user's
// (HKCU\Software\Classes) that names a DLL of its own for the same class is not followed. (Wine
// itself does not let a user's registration of a class the machine has show in HKEY_CLASSES_ROOT,
// nor does its COM follow one, so the control can only show the registration in place.)
#include <gtest/gtest.h>
#include <windows.h>
// After <windows.h>:
#include <objbase.h>
#include <shlobj.h>
// Last: it needs all of the above.
#include <intshcut.h>

#include <string>

#include "win32/ComPtr.h"
#include "win32/shell/MachineComClass.h"
#include "wine/ScratchKey.h"

namespace qf {
namespace {

// For as long as it lives, the user's own registration of `clsid`, naming a DLL no one has.
class UserRegistration {
 public:
  explicit UserRegistration(REFCLSID clsid) {
    wchar_t guid[40] = {};
    StringFromGUID2(clsid, guid, 40);
    key_ = std::wstring(L"Software\\Classes\\CLSID\\") + guid;
    const ScopedRegKey server = winetest::RawCreateKey(HKEY_CURRENT_USER, key_ + L"\\InprocServer32");
    const std::wstring dll = L"C:\\users\\Public\\planted-shell.dll";
    made_ =
        server && RegSetValueExW(server.Get(), nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(dll.c_str()),
                                 static_cast<DWORD>((dll.size() + 1) * sizeof(wchar_t))) == ERROR_SUCCESS;
  }
  ~UserRegistration() { RegDeleteTreeW(HKEY_CURRENT_USER, key_.c_str()); }
  UserRegistration(const UserRegistration&) = delete;
  UserRegistration& operator=(const UserRegistration&) = delete;
  bool Made() const { return made_; }

 private:
  std::wstring key_;
  bool made_ = false;
};

// The in-process server that `root`'s classes name for the class.
std::wstring RegisteredServer(HKEY root, const wchar_t* classes, REFCLSID clsid) {
  wchar_t guid[40] = {};
  StringFromGUID2(clsid, guid, 40);
  wchar_t value[MAX_PATH] = {};
  DWORD size = sizeof value - sizeof(wchar_t);
  const std::wstring key = std::wstring(classes) + L"CLSID\\" + guid + L"\\InprocServer32";
  if (RegGetValueW(root, key.c_str(), nullptr, RRF_RT_REG_SZ | RRF_RT_REG_EXPAND_SZ | RRF_NOEXPAND, nullptr,
                   value, &size) != ERROR_SUCCESS)
    return L"<none>";
  return value;
}

TEST(MachineComClass, TheShellsObjectsComeFromTheMachinesRegistrationNotTheUsers) {
  ASSERT_TRUE(SUCCEEDED(CoInitialize(nullptr)));
  struct Case {
    const char* name;
    const CLSID& clsid;
    const IID& iid;
  };
  const Case cases[] = {{"ShellLink", CLSID_ShellLink, IID_IShellLinkW},
                        {"InternetShortcut", CLSID_InternetShortcut, IID_IUniformResourceLocatorW},
                        {"TaskbarList", CLSID_TaskbarList, IID_ITaskbarList3}};
  for (const Case& c : cases) {
    {
      ComPtr<IUnknown> before;
      EXPECT_EQ(CreateFromMachineRegistration(c.clsid, c.iid, before.PutVoid()), S_OK) << c.name;
    }
    const UserRegistration user(c.clsid);
    ASSERT_TRUE(user.Made()) << c.name;
    // The control: the user's registration is in place.
    EXPECT_EQ(RegisteredServer(HKEY_CURRENT_USER, L"Software\\Classes\\", c.clsid),
              L"C:\\users\\Public\\planted-shell.dll")
        << c.name;
    ComPtr<IUnknown> object;
    EXPECT_EQ(CreateFromMachineRegistration(c.clsid, c.iid, object.PutVoid()), S_OK) << c.name;
    EXPECT_TRUE(object) << c.name;
  }
  CoUninitialize();
}

TEST(MachineComClass, AClassTheMachineDoesNotRegisterIsNotMade) {
  ASSERT_TRUE(SUCCEEDED(CoInitialize(nullptr)));
  const CLSID unknown = {0x51A9C3B2, 0x7E10, 0x4D2C, {0x9A, 0x5B, 0x21, 0x3C, 0x4D, 0x5E, 0x6F, 0x70}};
  const UserRegistration user(unknown);  // the user's alone
  ComPtr<IUnknown> object;
  EXPECT_EQ(CreateFromMachineRegistration(unknown, IID_IUnknown, object.PutVoid()), REGDB_E_CLASSNOTREG);
  EXPECT_FALSE(object);
  CoUninitialize();
}

}  // namespace
}  // namespace qf

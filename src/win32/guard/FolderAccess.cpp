// Who may change a folder, as its access list says (FileSystem::UsersCanChange): the same user
// without the administrators' rights, which is what every other program of the user runs as, is
// checked against the folder's security descriptor; so is, for the folders the user's side names,
// whether the user could do there with the user's own rights what the installer would (UserMayChange).

#include <windows.h>
// After <windows.h>: the security calls.
#include <aclapi.h>

#include "win32/ScopedHandle.h"
#include "win32/Utf.h"
#include "win32/files/Win32FileSystem.h"

namespace qf {

namespace {

// Wine builds a file's access list from its Unix modes, and the one Unix user owns everything a
// prefix holds: the list says nothing of who may change a folder there.
bool RunsUnderWine() { return GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "wine_get_version") != nullptr; }

// The rights that let a program put something into a folder or change what it holds.
constexpr DWORD kChangingRights =
    FILE_ADD_FILE | FILE_ADD_SUBDIRECTORY | FILE_DELETE_CHILD | DELETE | WRITE_DAC | WRITE_OWNER;

// The rights the installer uses in a folder of the user's: a shortcut made, a folder made, a
// shortcut or folder of its own deleted.
constexpr DWORD kUserWorkRights = FILE_ADD_FILE | FILE_ADD_SUBDIRECTORY | FILE_DELETE_CHILD;

}  // namespace

std::optional<unsigned long> Win32FileSystem::RightsWithoutAdministrators(const std::string& path) {
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  if (GetNamedSecurityInfoW(
          Widen(path).c_str(), SE_FILE_OBJECT,
          OWNER_SECURITY_INFORMATION | GROUP_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION, nullptr,
          nullptr, nullptr, nullptr, &descriptor) != ERROR_SUCCESS) {
    return std::nullopt;
  }
  const ScopedLocalMemory descriptorOwner(descriptor);
  HANDLE own = nullptr;
  if (OpenProcessToken(GetCurrentProcess(), TOKEN_DUPLICATE | TOKEN_QUERY, &own) == 0) return std::nullopt;
  const ScopedKernelHandle ownToken(own);
  BYTE administrators[SECURITY_MAX_SID_SIZE];
  DWORD sidSize = sizeof administrators;
  if (CreateWellKnownSid(WinBuiltinAdministratorsSid, nullptr, administrators, &sidSize) == 0)
    return std::nullopt;
  SID_AND_ATTRIBUTES disable = {administrators, 0};
  HANDLE restricted = nullptr;
  if (CreateRestrictedToken(own, 0, 1, &disable, 0, nullptr, 0, nullptr, &restricted) == 0)
    return std::nullopt;
  const ScopedKernelHandle restrictedToken(restricted);
  HANDLE impersonation = nullptr;
  if (DuplicateTokenEx(restricted, TOKEN_QUERY, nullptr, SecurityIdentification, TokenImpersonation,
                       &impersonation) == 0) {
    return std::nullopt;
  }
  const ScopedKernelHandle impersonationToken(impersonation);
  GENERIC_MAPPING mapping = {FILE_GENERIC_READ, FILE_GENERIC_WRITE, FILE_GENERIC_EXECUTE, FILE_ALL_ACCESS};
  PRIVILEGE_SET privileges{};
  DWORD privilegesSize = sizeof privileges;
  DWORD granted = 0;
  BOOL status = FALSE;
  if (AccessCheck(descriptor, impersonation, MAXIMUM_ALLOWED, &mapping, &privileges, &privilegesSize,
                  &granted, &status) == 0) {
    return std::nullopt;
  }
  return status ? granted : 0;
}

std::optional<bool> Win32FileSystem::UsersCanChange(const std::string& path) {
  if (RunsUnderWine()) return std::nullopt;
  const auto rights = RightsWithoutAdministrators(path);
  if (!rights) return std::nullopt;
  return (*rights & kChangingRights) != 0;
}

std::optional<bool> Win32FileSystem::UserMayChange(const std::string& path) {
  if (RunsUnderWine()) return std::nullopt;
  const auto rights = RightsWithoutAdministrators(path);
  if (!rights) return std::nullopt;
  return (*rights & kUserWorkRights) == kUserWorkRights;
}

}  // namespace qf

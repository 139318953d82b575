// The file-system port's calls for folders that other programs of the user may write: each
// creation is new-only, nothing is opened through a link, a name is replaced only by renaming.

#include <windows.h>
// After <windows.h>: the security descriptor strings.
#include <sddl.h>

#include <utility>

#include "win32/ScopedHandle.h"
#include "win32/Utf.h"
#include "win32/files/SystemPath.h"
#include "win32/files/Win32FileSystem.h"
#include "win32/files/Win32Files.h"

namespace qf {

namespace {

// The name itself is a link: under Wine a Unix symbolic link is seen only so, its handle being
// the target's.
bool NameIsLink(const std::wstring& path) {
  const DWORD attributes = GetFileAttributesW(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
}

// The folder the name goes in is a link: nothing is made through it.
bool ParentIsLink(const std::wstring& path) {
  const auto slash = path.find_last_of(L"\\/");
  return slash != std::wstring::npos && slash > 0 && NameIsLink(path.substr(0, slash));
}

}  // namespace

// Protected (no inheritance from the user's folder): Administrators and SYSTEM may do anything,
// Users read and run; both passed on to what is made inside (OI, CI).
const wchar_t* const Win32FileSystem::kAdministratorsOnlyAccess =
    L"D:P(A;OICI;FA;;;SY)(A;OICI;FA;;;BA)(A;OICI;FRFX;;;BU)";

std::optional<BY_HANDLE_FILE_INFORMATION> FileInformation(HANDLE file) {
  BY_HANDLE_FILE_INFORMATION information{};
  if (GetFileInformationByHandle(file, &information) == 0) return std::nullopt;
  return information;
}

FileId IdOf(const BY_HANDLE_FILE_INFORMATION& information) {
  return {information.dwVolumeSerialNumber,
          (static_cast<std::uint64_t>(information.nFileIndexHigh) << 32) | information.nFileIndexLow};
}

bool IsPlainInformation(const BY_HANDLE_FILE_INFORMATION& information) {
  if ((information.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) return false;
  return (information.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0 || information.nNumberOfLinks == 1;
}

bool Win32FileSystem::MakeNewFolder(const std::string& path, NewFolderAccess access, WriteFailure& failure) {
  const std::wstring widePath = SystemPath(path);
  if (ParentIsLink(widePath)) {
    SetLastError(ERROR_ACCESS_DENIED);
    failure = WriteFailure::kThisFile;
    return false;
  }
  ScopedLocalMemory descriptor;  // ConvertString... allocates it with LocalAlloc
  SECURITY_ATTRIBUTES security{sizeof security, nullptr, FALSE};
  if (access == NewFolderAccess::kAdministratorsOnly) {
    PSECURITY_DESCRIPTOR made = nullptr;
    if (ConvertStringSecurityDescriptorToSecurityDescriptorW(kAdministratorsOnlyAccess, SDDL_REVISION_1,
                                                             &made, nullptr) == 0) {
      failure = WriteFailure::kThisFile;
      return false;
    }
    descriptor.Reset(made);
    security.lpSecurityDescriptor = made;
  }
  // CreateDirectory fails on any name that is there, a link or junction included.
  if (CreateDirectoryW(widePath.c_str(), descriptor ? &security : nullptr) != 0) return true;
  const DWORD error = GetLastError();
  failure = Classify(error, error != ERROR_ALREADY_EXISTS);
  return false;
}

std::unique_ptr<OutputFile> Win32FileSystem::CreateNewFile(const std::string& path, WriteFailure& failure) {
  const std::wstring widePath = SystemPath(path);
  if (ParentIsLink(widePath)) {
    SetLastError(ERROR_ACCESS_DENIED);
    failure = WriteFailure::kThisFile;
    return nullptr;
  }
  // CREATE_NEW fails on a name that is there; FILE_FLAG_OPEN_REPARSE_POINT keeps a link at the
  // name from being followed to create its target. Reading the attributes lets Id() tell the file.
  ScopedFileHandle file(CreateFileW(widePath.c_str(), GENERIC_WRITE | FILE_READ_ATTRIBUTES, 0, nullptr,
                                    CREATE_NEW, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT,
                                    nullptr));
  if (!file) {
    const DWORD error = GetLastError();
    failure = Classify(error, error != ERROR_FILE_EXISTS && error != ERROR_ALREADY_EXISTS);
    return nullptr;
  }
  const auto information = FileInformation(file.Get());
  if (!information || !IsPlainInformation(*information) || NameIsLink(widePath)) {
    SetLastError(ERROR_ACCESS_DENIED);
    failure = WriteFailure::kThisFile;
    return nullptr;
  }
  return MakeWin32OutputFile(std::move(file));
}

std::unique_ptr<HeldFile> Win32FileSystem::HoldPlainFile(const std::string& path) {
  const std::wstring widePath = SystemPath(path);
  if (NameIsLink(widePath)) return nullptr;
  // Shared for reading only: no one may write it, nor delete or rename it (both need DELETE).
  ScopedFileHandle file(CreateFileW(widePath.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                    FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
  if (!file) return nullptr;
  const auto information = FileInformation(file.Get());
  if (!information || !IsPlainInformation(*information) ||
      (information->dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
    return nullptr;
  }
  const FileId id = IdOf(*information);
  const std::uint64_t size =
      (static_cast<std::uint64_t>(information->nFileSizeHigh) << 32) | information->nFileSizeLow;
  return std::make_unique<HeldFile>(MakeWin32InputFile(std::move(file), size), id);
}

bool Win32FileSystem::IsPlain(const std::string& path) {
  const std::wstring widePath = SystemPath(path);
  if (NameIsLink(widePath)) return false;
  ScopedFileHandle entry(CreateFileW(
      widePath.c_str(), FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
      OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
  if (!entry) return false;
  const auto information = FileInformation(entry.Get());
  return information && IsPlainInformation(*information);
}

bool Win32FileSystem::ReplaceByRename(const std::string& from, const std::string& to) {
  const std::wstring wideTo = SystemPath(to);
  const DWORD target = GetFileAttributesW(wideTo.c_str());
  if (!IsPlain(from) || (IsFolderAttributes(target) && (target & FILE_ATTRIBUTE_REPARSE_POINT) == 0)) {
    SetLastError(ERROR_ACCESS_DENIED);
    return false;
  }
  // A rename works on names: a link at `to` is replaced, its target left as it was.
  return MoveFileExW(SystemPath(from).c_str(), wideTo.c_str(), MOVEFILE_REPLACE_EXISTING) != 0;
}

}  // namespace qf

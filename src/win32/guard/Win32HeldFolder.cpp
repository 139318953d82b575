// The file-system port's held folders (HeldFolder): each folder and each entry below it is opened
// with its own name, a link never followed (FILE_FLAG_OPEN_REPARSE_POINT), and then checked by its
// handle, by what the system says the handle is: its attributes, its names, and its final path,
// which must be the held folder's path + "\" + the entry's name. Only then is it written, held or
// deleted, and a deletion goes through that very handle.
//
// Measured under Wine 8 with Unix links: a handle opened on a link is its target's, even with
// FILE_FLAG_OPEN_REPARSE_POINT, and deleting it deletes the target; only the final path tells
// (it names the target). A folder's own name shows a link to a folder as a reparse point, not a
// link to a file. A folder renamed from the Unix side while held is not held: names below it go to
// what took its place, which the final path of the next handle opened there shows (the held
// folder's own final path may still name its old place: Wine keeps the name it opened it by).

#include <windows.h>
// After <windows.h>: the security descriptor strings.
#include <sddl.h>

#include <utility>

#include "win32/ScopedHandle.h"
#include "win32/Utf.h"
#include "win32/files/Win32FileSystem.h"
#include "win32/files/Win32Files.h"
#include "win32/guard/FinalPath.h"

namespace qf {

namespace {

// One name in a folder: never a path, nor "." or "..".
bool IsSingleName(const std::string& name) {
  return !name.empty() && name != "." && name != ".." && name.find_first_of("\\/:") == std::string::npos;
}

// A folder is held without sharing deletion: no one may rename or delete it meanwhile.
constexpr DWORD kHoldSharing = FILE_SHARE_READ | FILE_SHARE_WRITE;

ScopedFileHandle OpenFolderHandle(const std::wstring& path) {
  return ScopedFileHandle(CreateFileW(path.c_str(), FILE_LIST_DIRECTORY | FILE_READ_ATTRIBUTES | SYNCHRONIZE,
                                      kHoldSharing, nullptr, OPEN_EXISTING,
                                      FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
}

bool HasReparsePoint(HANDLE handle) {
  FILE_ATTRIBUTE_TAG_INFO tag = {};
  return GetFileInformationByHandleEx(handle, FileAttributeTagInfo, &tag, sizeof tag) == 0 ||
         (tag.FileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
}

// The open handle is a plain folder at `path`.
bool IsPlainFolderAt(HANDLE handle, const std::wstring& path) {
  const auto information = FileInformation(handle);
  return information && (information->dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0 &&
         !HasReparsePoint(handle) && HandleIsAt(handle, path);
}

bool DeleteByHandle(HANDLE handle) {
  FILE_DISPOSITION_INFO remove = {};
  remove.DeleteFile = TRUE;
  return SetFileInformationByHandle(handle, FileDispositionInfo, &remove, sizeof remove) != 0;
}

class Win32HeldFolder final : public HeldFolder {
 public:
  Win32HeldFolder(ScopedFileHandle handle, std::wstring path)
      : handle_(std::move(handle)), path_(std::move(path)), pathText_(Narrow(path_)) {}

  // Opens and checks the folder at `path` (a LongFullPath); null when it is not a plain folder there.
  static std::unique_ptr<HeldFolder> Hold(const std::wstring& path) {
    if (path.empty()) return nullptr;
    ScopedFileHandle handle = OpenFolderHandle(path);
    if (!handle || !IsPlainFolderAt(handle.Get(), path)) return nullptr;
    return std::make_unique<Win32HeldFolder>(std::move(handle), path);
  }

  const std::string& Path() const override { return pathText_; }

  bool StillInPlace() override { return HandleIsAt(handle_.Get(), path_); }

  std::unique_ptr<HeldFolder> OpenFolder(const std::string& name) override {
    if (!IsSingleName(name) || !StillInPlace()) return nullptr;
    return Hold(Below(name));
  }

  std::unique_ptr<HeldFolder> MakeFolder(const std::string& name, NewFolderAccess access,
                                         WriteFailure& failure) override {
    failure = WriteFailure::kThisFile;
    if (!IsSingleName(name) || !StillInPlace()) return nullptr;
    ScopedLocalMemory descriptor;  // ConvertString... allocates it with LocalAlloc
    SECURITY_ATTRIBUTES security{sizeof security, nullptr, FALSE};
    if (access == NewFolderAccess::kAdministratorsOnly) {
      PSECURITY_DESCRIPTOR made = nullptr;
      if (ConvertStringSecurityDescriptorToSecurityDescriptorW(Win32FileSystem::kAdministratorsOnlyAccess,
                                                               SDDL_REVISION_1, &made, nullptr) == 0) {
        return nullptr;
      }
      descriptor.Reset(made);
      security.lpSecurityDescriptor = made;
    }
    const std::wstring path = Below(name);
    // CreateDirectory fails on any name that is there, a link or junction included.
    if (CreateDirectoryW(path.c_str(), descriptor ? &security : nullptr) == 0) {
      const DWORD error = GetLastError();
      failure = Win32FileSystem::Classify(error, error != ERROR_ALREADY_EXISTS);
      return nullptr;
    }
    auto made = Hold(path);
    if (!made) {
      // Made, new and empty, where a swapped folder led (Wine): it goes again.
      ScopedFileHandle folder(CreateFileW(
          path.c_str(), DELETE | FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
          nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
      if (folder) DeleteByHandle(folder.Get());
    }
    return made;
  }

  std::unique_ptr<OutputFile> CreateNewFile(const std::string& name, WriteFailure& failure) override {
    failure = WriteFailure::kThisFile;
    if (!IsSingleName(name) || !StillInPlace()) return nullptr;
    const std::wstring path = Below(name);
    // CREATE_NEW fails on a name that is there; FILE_FLAG_OPEN_REPARSE_POINT keeps a link at the
    // name from being followed to create its target. DELETE: a file made elsewhere goes again.
    ScopedFileHandle file(CreateFileW(path.c_str(), GENERIC_WRITE | FILE_READ_ATTRIBUTES | DELETE, 0, nullptr,
                                      CREATE_NEW, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT,
                                      nullptr));
    if (!file) {
      const DWORD error = GetLastError();
      failure = Win32FileSystem::Classify(error, error != ERROR_FILE_EXISTS && error != ERROR_ALREADY_EXISTS);
      return nullptr;
    }
    const auto information = FileInformation(file.Get());
    if (!information || !IsPlainInformation(*information) || !HandleIsAt(file.Get(), path)) {
      // Made, new and empty, where a swapped folder led: it goes again, and nothing is written.
      DeleteByHandle(file.Get());
      SetLastError(ERROR_ACCESS_DENIED);
      return nullptr;
    }
    return MakeWin32OutputFile(std::move(file));
  }

  std::unique_ptr<HeldFile> HoldFile(const std::string& name) override {
    if (!IsSingleName(name) || !StillInPlace()) return nullptr;
    const std::wstring path = Below(name);
    // Shared for reading only: no one may write it, nor delete or rename it (both need DELETE).
    ScopedFileHandle file(CreateFileW(path.c_str(), GENERIC_READ | FILE_READ_ATTRIBUTES, FILE_SHARE_READ,
                                      nullptr, OPEN_EXISTING,
                                      FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
    if (!file) return nullptr;
    const auto information = FileInformation(file.Get());
    if (!information || !IsPlainInformation(*information) ||
        (information->dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0 || !HandleIsAt(file.Get(), path)) {
      return nullptr;
    }
    const std::uint64_t size =
        (static_cast<std::uint64_t>(information->nFileSizeHigh) << 32) | information->nFileSizeLow;
    return std::make_unique<HeldFile>(MakeWin32InputFile(std::move(file), size), IdOf(*information));
  }

  bool RemoveFile(const std::string& name) override {
    if (!IsSingleName(name) || !StillInPlace()) return false;
    const std::wstring path = Below(name);
    ScopedFileHandle entry(CreateFileW(path.c_str(), DELETE | FILE_READ_ATTRIBUTES,
                                       FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                       OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
    if (!entry) return false;
    const auto information = FileInformation(entry.Get());
    // A link opened as itself is at its own name; one opened as its target (Wine) is not.
    if (!information || (information->dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0 ||
        (information->dwFileAttributes & FILE_ATTRIBUTE_READONLY) != 0 || !HandleIsAt(entry.Get(), path)) {
      SetLastError(ERROR_ACCESS_DENIED);
      return false;
    }
    return DeleteByHandle(entry.Get());
  }

  bool RemoveFolder(const std::string& name) override {
    if (!IsSingleName(name) || !StillInPlace()) return false;
    const std::wstring path = Below(name);
    ScopedFileHandle entry(CreateFileW(path.c_str(), DELETE | FILE_READ_ATTRIBUTES | SYNCHRONIZE,
                                       FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                       OPEN_EXISTING,
                                       FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
    if (!entry) return false;
    const auto information = FileInformation(entry.Get());
    if (!information || (information->dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0 ||
        !HandleIsAt(entry.Get(), path)) {
      SetLastError(ERROR_ACCESS_DENIED);
      return false;
    }
    // A folder that still holds anything is refused by the system (not empty); a junction opened
    // as itself goes as a link.
    return DeleteByHandle(entry.Get());
  }

 private:
  std::wstring Below(const std::string& name) const {
    return (path_.back() == L'\\' ? path_ : path_ + L"\\") + Widen(name);
  }

  ScopedFileHandle handle_;
  std::wstring path_;
  std::string pathText_;
};

}  // namespace

std::unique_ptr<HeldFolder> Win32FileSystem::HoldFolder(const std::string& path) {
  return Win32HeldFolder::Hold(LongFullPath(Widen(path)));
}

}  // namespace qf

#include "win32/files/Win32FileSystem.h"

#include <windows.h>
#include <winternl.h>

#include <algorithm>
#include <cstring>
#include <utility>
#include <vector>

#include "platform/WriteBuffer.h"
#include "win32/GrowingBuffer.h"
#include "win32/ScopedHandle.h"
#include "win32/Utf.h"
#include "win32/files/SystemPath.h"
#include "win32/files/Win32Files.h"

// ntdll's own read (winternl.h does not declare it).
extern "C" NTSTATUS NTAPI NtReadFile(HANDLE file, HANDLE event, PIO_APC_ROUTINE apc, PVOID apcContext,
                                     PIO_STATUS_BLOCK status, PVOID buffer, ULONG length,
                                     PLARGE_INTEGER offset, PULONG key);

namespace qf {

namespace {

// ReadFile and WriteFile take a DWORD count; stay well inside it.
constexpr std::size_t kMaxTransfer = 1u << 30;

class Win32Listing : public FolderListing {
 public:
  Win32Listing(ScopedFindHandle find, const WIN32_FIND_DATAW& first) : find_(std::move(find)), data_(first) {}

  bool Next(FolderEntry& entry) override {
    if (!pending_) {
      if (done_ || FindNextFileW(find_.Get(), &data_) == 0) {
        done_ = true;
        return false;
      }
    }
    pending_ = false;
    entry.name = Narrow(data_.cFileName);
    entry.attributes = data_.dwFileAttributes;
    entry.size = (static_cast<std::uint64_t>(data_.nFileSizeHigh) << 32) | data_.nFileSizeLow;
    return true;
  }

 private:
  ScopedFindHandle find_;
  WIN32_FIND_DATAW data_;
  bool pending_ = true;  // the entry FindFirstFileW gave is not handed out yet
  bool done_ = false;
};

class Win32InputFile : public InputFile {
 public:
  Win32InputFile(ScopedFileHandle file, std::uint64_t size) : file_(std::move(file)), size_(size) {}
  std::uint64_t Size() const override { return size_; }

  // Positioned reads need no seek, so the extraction's threads and the archive's check read the one
  // handle side by side. NtReadFile with the offset, not ReadFile with it in an OVERLAPPED: given
  // an OVERLAPPED, ReadFile asks for a completion packet as well, and under Wine that is one more
  // request to the Wine server at every read, for a handle that has no completion port anyway.
  bool ReadAt(std::uint64_t offset, void* buffer, std::size_t count) override {
    auto* out = static_cast<std::uint8_t*>(buffer);
    while (count > 0) {
      const auto chunk = static_cast<ULONG>(std::min(count, kMaxTransfer));
      LARGE_INTEGER at;
      at.QuadPart = static_cast<LONGLONG>(offset);
      IO_STATUS_BLOCK status = {};
      const NTSTATUS read =
          NtReadFile(file_.Get(), nullptr, nullptr, nullptr, &status, out, chunk, &at, nullptr);
      if (read < 0) {  // an error or a warning status: nothing read, or not all
        SetLastError(RtlNtStatusToDosError(read));
        return false;
      }
      const auto got = static_cast<std::size_t>(status.Information);
      if (got == 0) return false;
      out += got;
      offset += got;
      count -= got;
    }
    return true;
  }

 private:
  ScopedFileHandle file_;
  std::uint64_t size_;
};

// Hands all of a piece to the file, in pieces WriteFile can take; says why when it cannot.
struct WriteAllTo {
  HANDLE file;
  WriteFailure* failure;
  bool operator()(const std::uint8_t* bytes, std::size_t count) const {
    while (count > 0) {
      const DWORD chunk = static_cast<DWORD>(std::min(count, kMaxTransfer));
      DWORD put = 0;
      if (WriteFile(file, bytes, chunk, &put, nullptr) == 0) {
        *failure = Win32FileSystem::Classify(GetLastError(), false);
        return false;
      }
      if (put != chunk) {  // a short write that reports success: the disk took what it had room for
        *failure = WriteFailure::kDiskFull;
        return false;
      }
      bytes += chunk;
      count -= chunk;
    }
    return true;
  }
};

class Win32OutputFile : public OutputFile {
 public:
  explicit Win32OutputFile(ScopedFileHandle file) : file_(std::move(file)) {}
  // A file dropped without Close still gets what was written.
  ~Win32OutputFile() override {
    if (file_) (void)buffer_.Flush(WriteAllTo{file_.Get(), &failure_});
  }

  WriteFailure Failure() const override { return failure_; }

  std::optional<FileId> Id() const override {
    if (!file_) return std::nullopt;
    const auto information = FileInformation(file_.Get());
    if (!information) return std::nullopt;
    return IdOf(*information);
  }

  bool Write(const void* data, std::size_t count) override {
    return file_ && buffer_.Write(data, count, WriteAllTo{file_.Get(), &failure_});
  }

  bool Close() override {
    if (!file_) return false;
    const bool flushed = buffer_.Flush(WriteAllTo{file_.Get(), &failure_});
    const bool closed = file_.Close();
    if (!closed && flushed) failure_ = Win32FileSystem::Classify(GetLastError(), false);
    return closed && flushed;
  }

 private:
  ScopedFileHandle file_;
  WriteBuffer buffer_;
  WriteFailure failure_ = WriteFailure::kThisFile;
};

}  // namespace

std::unique_ptr<InputFile> MakeWin32InputFile(ScopedFileHandle file, std::uint64_t size) {
  return std::make_unique<Win32InputFile>(std::move(file), size);
}

std::unique_ptr<OutputFile> MakeWin32OutputFile(ScopedFileHandle file) {
  return std::make_unique<Win32OutputFile>(std::move(file));
}

std::unique_ptr<FolderListing> Win32FileSystem::ListFolder(const std::string& pattern) {
  WIN32_FIND_DATAW first;
  ScopedFindHandle find(FindFirstFileW(SystemPath(pattern).c_str(), &first));
  if (!find) return nullptr;
  return std::make_unique<Win32Listing>(std::move(find), first);
}

bool Win32FileSystem::RemoveFile(const std::string& path) {
  return DeleteFileW(SystemPath(path).c_str()) != 0;
}

namespace {

// A folder link (junction or symbolic link) goes through a handle on the link itself, and only when
// that handle shows a reparse point. Wine follows a Unix symbolic link even when asked not to: its
// handle is the folder pointed at, and its RemoveDirectory deletes that folder when it is empty.
bool RemoveFolderLink(const std::wstring& path) {
  ScopedFileHandle link(CreateFileW(
      path.c_str(), DELETE | FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
      nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
  if (!link.IsValid()) return false;
  FILE_ATTRIBUTE_TAG_INFO tag = {};
  if (GetFileInformationByHandleEx(link.Get(), FileAttributeTagInfo, &tag, sizeof tag) == 0) return false;
  if ((tag.FileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0) {
    SetLastError(ERROR_ACCESS_DENIED);  // not the link: leave it and what it points at
    return false;
  }
  FILE_DISPOSITION_INFO remove = {};
  remove.DeleteFile = TRUE;
  return SetFileInformationByHandle(link.Get(), FileDispositionInfo, &remove, sizeof remove) != 0;
}

}  // namespace

bool Win32FileSystem::RemoveFolder(const std::string& path) {
  const std::wstring widePath = SystemPath(path);
  const DWORD attributes = GetFileAttributesW(widePath.c_str());
  if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) {
    return RemoveFolderLink(widePath);
  }
  return RemoveDirectoryW(widePath.c_str()) != 0;
}

WriteFailure Win32FileSystem::Classify(unsigned long error, bool creatingNew) {
  switch (error) {
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
      return WriteFailure::kDiskFull;
    case ERROR_NOT_READY:
    case ERROR_DEV_NOT_EXIST:
    case ERROR_WRITE_PROTECT:
    case ERROR_NETNAME_DELETED:
    case ERROR_UNRECOGNIZED_VOLUME:
    case ERROR_INVALID_DRIVE:
      return WriteFailure::kNoWriting;
    case ERROR_ACCESS_DENIED:
      return creatingNew ? WriteFailure::kNoWriting : WriteFailure::kThisFile;
    default:
      return WriteFailure::kThisFile;
  }
}

bool Win32FileSystem::MakeFolder(const std::string& path, WriteFailure& failure) {
  if (CreateDirectoryW(SystemPath(path).c_str(), nullptr) != 0) return true;
  const DWORD error = GetLastError();
  failure = Classify(error, error != ERROR_ALREADY_EXISTS);
  return false;
}

std::uint32_t Win32FileSystem::Attributes(const std::string& path) {
  return GetFileAttributesW(SystemPath(path).c_str());
}

std::unique_ptr<InputFile> Win32FileSystem::OpenForRead(const std::string& path) {
  ScopedFileHandle file(CreateFileW(SystemPath(path).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                    OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  LARGE_INTEGER size;
  if (!file || GetFileSizeEx(file.Get(), &size) == 0) return nullptr;
  return std::make_unique<Win32InputFile>(std::move(file), static_cast<std::uint64_t>(size.QuadPart));
}

std::unique_ptr<OutputFile> Win32FileSystem::CreateForWrite(const std::string& path, WriteFailure& failure) {
  const std::wstring widePath = SystemPath(path);
  // Windows refuses to replace a read-only file; Wine run by root replaces it, as the Unix permission
  // does not stop root. Refuse here too, so both behave as Windows does. A link is not written through.
  const DWORD attributes = GetFileAttributesW(widePath.c_str());
  if (attributes != INVALID_FILE_ATTRIBUTES &&
      (((attributes & FILE_ATTRIBUTE_READONLY) != 0 && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0) ||
       (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0)) {
    SetLastError(ERROR_ACCESS_DENIED);
    failure = WriteFailure::kThisFile;
    return nullptr;
  }
  ScopedFileHandle file(CreateFileW(widePath.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                    FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file) {
    failure = Classify(GetLastError(), attributes == INVALID_FILE_ATTRIBUTES);
    return nullptr;
  }
  return std::make_unique<Win32OutputFile>(std::move(file));
}

std::string Win32FileSystem::CurrentFolder() {
  const auto folder =
      ReadGrowing([](wchar_t* buffer, DWORD size) { return GetCurrentDirectoryW(size, buffer); });
  return folder ? Narrow(*folder) : std::string();
}

bool Win32FileSystem::SetCurrentFolder(const std::string& path) {
  return SetCurrentDirectoryW(Widen(path).c_str()) != 0;
}

std::string Win32FileSystem::FullPath(const std::string& path) {
  const std::wstring widePath = Widen(path);
  const auto full = ReadGrowing([&widePath](wchar_t* buffer, DWORD size) {
    return GetFullPathNameW(widePath.c_str(), size, buffer, nullptr);
  });
  return full ? Narrow(*full) : std::string();
}

std::string UserTempFolder() {
  const auto folder =
      ReadGrowing([](wchar_t* buffer, DWORD size) { return GetTempPathW(size, buffer); }, MAX_PATH + 1);
  return folder ? Narrow(*folder) : std::string();
}

std::string Win32FileSystem::TempFolder() { return UserTempFolder(); }

std::optional<std::uint64_t> Win32FileSystem::FreeSpace(const std::string& path) {
  // The folder may not exist yet (a first install): ask the nearest one above it that does.
  std::string folder = path;
  while (!folder.empty()) {
    std::wstring systemFolder = SystemPath(folder);
    if (IsFolderAttributes(GetFileAttributesW(systemFolder.c_str()))) {
      // "C:" alone would name the current folder of C:.
      if (systemFolder.back() != L'\\') systemFolder += L'\\';
      ULARGE_INTEGER available{};
      if (GetDiskFreeSpaceExW(systemFolder.c_str(), &available, nullptr, nullptr) == 0) return std::nullopt;
      return available.QuadPart;
    }
    const auto slash = folder.find_last_of("\\/");
    if (slash == std::string::npos) break;
    folder.resize(slash);
  }
  return std::nullopt;
}

bool Win32FileSystem::Rename(const std::string& from, const std::string& to) {
  // No MOVEFILE_REPLACE_EXISTING: a name that is taken stays what it is. No MOVEFILE_COPY_ALLOWED:
  // a rename across drives would be a copy and a delete, neither whole nor quick. Written through:
  // the swap's renames are on the disk before the next step counts on them.
  return MoveFileExW(SystemPath(from).c_str(), SystemPath(to).c_str(), MOVEFILE_WRITE_THROUGH) != 0;
}

bool Win32FileSystem::InUse(const std::string& path) {
  // What a deletion needs, while sharing everything ourselves: the open fails with a sharing
  // violation only when another handle denies it. Write access too, because a running program's
  // file is refused that (Windows and Wine alike) though it may be opened for deletion. A read-only
  // file is refused write access for its own reason: then deletion alone is asked about.
  const std::wstring file = SystemPath(path);
  for (const DWORD access : {DWORD{DELETE | FILE_WRITE_DATA}, DWORD{DELETE}}) {
    ScopedFileHandle probe(CreateFileW(file.c_str(), access,
                                       FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                       OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
    if (probe.IsValid()) return false;
    const DWORD error = GetLastError();
    if (error == ERROR_SHARING_VIOLATION || error == ERROR_LOCK_VIOLATION) return true;
    if (error != ERROR_ACCESS_DENIED) return false;
  }
  return false;
}

bool Win32FileSystem::FlushVolume(const std::string& path) {
  // The volume's device, from the mount point that holds the path: "C:\" -> "\\?\Volume{...}",
  // or "\\.\C:" when the system gives no volume name.
  const std::wstring widePath = SystemPath(path);
  std::vector<wchar_t> mountPoint(widePath.size() + 2);
  if (GetVolumePathNameW(widePath.c_str(), mountPoint.data(), static_cast<DWORD>(mountPoint.size())) == 0)
    return false;
  std::wstring device(mountPoint.data());
  wchar_t volumeName[64];
  if (GetVolumeNameForVolumeMountPointW(device.c_str(), volumeName, 64) != 0) {
    device = volumeName;
  } else if (device.size() == 3 && device[1] == L':') {
    device = L"\\\\.\\" + device.substr(0, 2);
  } else {
    return false;
  }
  if (!device.empty() && device.back() == L'\\') device.pop_back();  // the volume, not its root folder
  ScopedFileHandle volume(CreateFileW(device.c_str(), GENERIC_READ | GENERIC_WRITE,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0,
                                      nullptr));
  return volume.IsValid() && FlushFileBuffers(volume.Get()) != 0;
}

bool Win32FileSystem::RemoveAtRestart(const std::string& path) {
  return MoveFileExW(SystemPath(path).c_str(), nullptr, MOVEFILE_DELAY_UNTIL_REBOOT) != 0;
}

}  // namespace qf

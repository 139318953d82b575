#include "win32/Win32FileSystem.h"

#include <windows.h>

#include <algorithm>
#include <cstring>
#include <utility>
#include <vector>

#include "win32/Utf.h"

namespace qf {

namespace {

// ReadFile and WriteFile take a DWORD count; stay well inside it.
constexpr std::size_t kMaxTransfer = 1u << 30;

class FileHandle {
 public:
  explicit FileHandle(HANDLE handle) : handle_(handle) {}
  ~FileHandle() { Close(); }
  FileHandle(const FileHandle&) = delete;
  FileHandle& operator=(const FileHandle&) = delete;
  HANDLE Get() const { return handle_; }
  bool Valid() const { return handle_ != INVALID_HANDLE_VALUE; }
  bool Close() {
    if (!Valid()) return false;
    const bool closed = CloseHandle(std::exchange(handle_, INVALID_HANDLE_VALUE)) != 0;
    return closed;
  }

 private:
  HANDLE handle_;
};

class Win32Listing : public FolderListing {
 public:
  Win32Listing(HANDLE find, const WIN32_FIND_DATAW& first) : find_(find), data_(first) {}
  ~Win32Listing() override { FindClose(find_); }
  Win32Listing(const Win32Listing&) = delete;
  Win32Listing& operator=(const Win32Listing&) = delete;

  bool Next(FolderEntry& entry) override {
    if (!pending_) {
      if (done_ || FindNextFileW(find_, &data_) == 0) {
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
  HANDLE find_;
  WIN32_FIND_DATAW data_;
  bool pending_ = true;  // the entry FindFirstFileW gave is not handed out yet
  bool done_ = false;
};

class Win32InputFile : public InputFile {
 public:
  Win32InputFile(HANDLE handle, std::uint64_t size) : file_(handle), size_(size) {}
  std::uint64_t Size() const override { return size_; }

  // Positioned reads (the offset in OVERLAPPED) need no seek and keep no shared file pointer.
  bool ReadAt(std::uint64_t offset, void* buffer, std::size_t count) override {
    auto* out = static_cast<std::uint8_t*>(buffer);
    while (count > 0) {
      const DWORD chunk = static_cast<DWORD>(std::min(count, kMaxTransfer));
      OVERLAPPED at = {};
      at.Offset = static_cast<DWORD>(offset);
      at.OffsetHigh = static_cast<DWORD>(offset >> 32);
      DWORD got = 0;
      if (ReadFile(file_.Get(), out, chunk, &got, &at) == 0 || got == 0) return false;
      out += got;
      offset += got;
      count -= got;
    }
    return true;
  }

 private:
  FileHandle file_;
  std::uint64_t size_;
};

class Win32OutputFile : public OutputFile {
 public:
  explicit Win32OutputFile(HANDLE handle) : file_(handle) {}
  // A file dropped without Close still gets what was written.
  ~Win32OutputFile() override {
    if (file_.Valid()) Flush();
  }

  bool Write(const void* data, std::size_t count) override {
    if (!file_.Valid() || failed_) return false;
    const auto* bytes = static_cast<const std::uint8_t*>(data);
    // A piece as big as the buffer goes straight to the file rather than through a copy.
    if (buffer_.empty() && count >= Win32FileSystem::kWriteBuffer) return WriteThrough(bytes, count);
    if (buffer_.size() + count <= Win32FileSystem::kWriteBuffer) {
      buffer_.insert(buffer_.end(), bytes, bytes + count);
      return true;
    }
    if (!Flush()) return false;
    if (count < Win32FileSystem::kWriteBuffer) {
      buffer_.assign(bytes, bytes + count);
      return true;
    }
    return WriteThrough(bytes, count);
  }

  bool Close() override {
    if (!file_.Valid()) return false;
    const bool flushed = Flush();
    return file_.Close() && flushed;
  }

 private:
  bool Flush() {
    if (buffer_.empty()) return !failed_;
    const bool written = WriteThrough(buffer_.data(), buffer_.size());
    buffer_.clear();
    return written;
  }
  bool WriteThrough(const std::uint8_t* bytes, std::size_t count) {
    while (count > 0 && !failed_) {
      const DWORD chunk = static_cast<DWORD>(std::min(count, kMaxTransfer));
      DWORD put = 0;
      if (WriteFile(file_.Get(), bytes, chunk, &put, nullptr) == 0 || put != chunk) failed_ = true;
      bytes += chunk;
      count -= chunk;
    }
    return !failed_;
  }

  FileHandle file_;
  std::vector<std::uint8_t> buffer_;
  bool failed_ = false;  // once a write is lost, the file is not whole
};

}  // namespace

std::unique_ptr<FolderListing> Win32FileSystem::ListFolder(const std::string& pattern) {
  WIN32_FIND_DATAW first;
  const HANDLE find = FindFirstFileW(Widen(pattern).c_str(), &first);
  if (find == INVALID_HANDLE_VALUE) return nullptr;
  return std::make_unique<Win32Listing>(find, first);
}

bool Win32FileSystem::RemoveFile(const std::string& path) { return DeleteFileW(Widen(path).c_str()) != 0; }

bool Win32FileSystem::RemoveFolder(const std::string& path) {
  return RemoveDirectoryW(Widen(path).c_str()) != 0;
}

bool Win32FileSystem::MakeFolder(const std::string& path) {
  return CreateDirectoryW(Widen(path).c_str(), nullptr) != 0;
}

std::uint32_t Win32FileSystem::Attributes(const std::string& path) {
  return GetFileAttributesW(Widen(path).c_str());
}

std::unique_ptr<InputFile> Win32FileSystem::OpenForRead(const std::string& path) {
  const HANDLE handle = CreateFileW(Widen(path).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                    OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return nullptr;
  LARGE_INTEGER size;
  if (GetFileSizeEx(handle, &size) == 0) {
    CloseHandle(handle);
    return nullptr;
  }
  return std::make_unique<Win32InputFile>(handle, static_cast<std::uint64_t>(size.QuadPart));
}

std::unique_ptr<OutputFile> Win32FileSystem::CreateForWrite(const std::string& path) {
  const std::wstring widePath = Widen(path);
  // Windows refuses to replace a read-only file; Wine run by root replaces it, as the Unix permission
  // does not stop root. Refuse here too, so both behave as Windows does.
  const DWORD attributes = GetFileAttributesW(widePath.c_str());
  if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY) != 0 &&
      (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
    SetLastError(ERROR_ACCESS_DENIED);
    return nullptr;
  }
  const HANDLE handle =
      CreateFileW(widePath.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return nullptr;
  return std::make_unique<Win32OutputFile>(handle);
}

std::string Win32FileSystem::CurrentFolder() {
  std::wstring folder(MAX_PATH, L'\0');
  for (;;) {
    const DWORD length = GetCurrentDirectoryW(static_cast<DWORD>(folder.size()), folder.data());
    if (length == 0) return {};
    if (length < folder.size()) {
      folder.resize(length);
      return Narrow(folder);
    }
    folder.resize(length);  // too small: `length` counts the terminating zero
  }
}

bool Win32FileSystem::SetCurrentFolder(const std::string& path) {
  return SetCurrentDirectoryW(Widen(path).c_str()) != 0;
}

std::optional<std::uint64_t> Win32FileSystem::FreeSpace(const std::string& path) {
  // The folder may not exist yet (a first install): ask the nearest one above it that does.
  std::wstring folder = Widen(path);
  while (!folder.empty()) {
    const DWORD attributes = GetFileAttributesW(folder.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
      if (folder.back() != L'\\') folder += L'\\';  // "C:" alone would name the current folder of C:
      ULARGE_INTEGER available{};
      if (GetDiskFreeSpaceExW(folder.c_str(), &available, nullptr, nullptr) == 0) return std::nullopt;
      return available.QuadPart;
    }
    const auto slash = folder.find_last_of(L"\\/");
    if (slash == std::wstring::npos) break;
    folder.resize(slash);
  }
  return std::nullopt;
}

}  // namespace qf

#include "posix/PosixFileSystem.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <vector>

#include "platform/WriteBuffer.h"

namespace qf {
namespace {

std::uint32_t AttributesOf(const struct stat& st) {
  std::uint32_t attributes = S_ISDIR(st.st_mode) ? kAttrDirectory : kAttrArchive;
  if ((st.st_mode & S_IWUSR) == 0) attributes |= kAttrReadOnly;
  return attributes;
}

class PosixListing : public FolderListing {
 public:
  PosixListing(DIR* dir, std::string folder) : dir_(dir), folder_(std::move(folder)) {}
  ~PosixListing() override { closedir(dir_); }
  bool Next(FolderEntry& entry) override {
    while (dirent* d = readdir(dir_)) {
      entry.name = d->d_name;
      struct stat st;
      entry.attributes =
          lstat((folder_ + "/" + entry.name).c_str(), &st) == 0 ? AttributesOf(st) : kAttrArchive;
      return true;
    }
    return false;
  }

 private:
  DIR* dir_;
  std::string folder_;
};

class PosixInput : public InputFile {
 public:
  PosixInput(int fd, std::uint64_t size) : fd_(fd), size_(size) {}
  ~PosixInput() override { close(fd_); }
  std::uint64_t Size() const override { return size_; }
  bool ReadAt(std::uint64_t offset, void* buffer, std::size_t count) override {
    auto* out = static_cast<char*>(buffer);
    while (count > 0) {
      const ssize_t n = pread(fd_, out, count, static_cast<off_t>(offset));
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) return false;
      out += n;
      offset += static_cast<std::uint64_t>(n);
      count -= static_cast<std::size_t>(n);
    }
    return true;
  }

 private:
  int fd_;
  std::uint64_t size_;
};

// Hands all of a piece to the file, whatever write() takes at a time.
struct WriteAllTo {
  int fd;
  bool operator()(const std::uint8_t* data, std::size_t count) const {
    while (count > 0) {
      const ssize_t n = write(fd, data, count);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) return false;
      data += n;
      count -= static_cast<std::size_t>(n);
    }
    return true;
  }
};

class PosixOutput : public OutputFile {
 public:
  explicit PosixOutput(int fd) : fd_(fd) {}
  ~PosixOutput() override { Close(); }

  bool Write(const void* data, std::size_t count) override {
    return fd_ >= 0 && buffer_.Write(data, count, WriteAllTo{fd_});
  }

  bool Close() override {
    if (fd_ < 0) return !buffer_.Failed() && !closeFailed_;
    const bool flushed = buffer_.Flush(WriteAllTo{fd_});
    closeFailed_ = close(fd_) != 0;
    fd_ = -1;
    return flushed && !closeFailed_;
  }

 private:
  int fd_;
  bool closeFailed_ = false;
  WriteBuffer buffer_;
};

}  // namespace

std::string PosixFileSystem::ToPosixPath(const std::string& path) {
  std::string out = path;
  std::replace(out.begin(), out.end(), '\\', '/');
  return out;
}

std::unique_ptr<FolderListing> PosixFileSystem::ListFolder(const std::string& pattern) {
  // Only "folder\*.*" (or "*") patterns are asked for: everything in the folder.
  std::string folder = ToPosixPath(pattern);
  const std::size_t slash = folder.rfind('/');
  folder = slash == std::string::npos ? "." : folder.substr(0, slash);
  if (folder.empty()) folder = "/";
  DIR* dir = opendir(folder.c_str());
  if (dir == nullptr) return nullptr;
  return std::make_unique<PosixListing>(dir, folder);
}

bool PosixFileSystem::RemoveFile(const std::string& path) {
  struct stat st;
  const std::string p = ToPosixPath(path);
  if (lstat(p.c_str(), &st) != 0 || S_ISDIR(st.st_mode)) return false;
  return unlink(p.c_str()) == 0;
}

bool PosixFileSystem::RemoveFolder(const std::string& path) { return rmdir(ToPosixPath(path).c_str()) == 0; }

bool PosixFileSystem::MakeFolder(const std::string& path) {
  return mkdir(ToPosixPath(path).c_str(), 0777) == 0;
}

std::uint32_t PosixFileSystem::Attributes(const std::string& path) {
  struct stat st;
  if (stat(ToPosixPath(path).c_str(), &st) != 0) return kInvalidAttributes;
  return AttributesOf(st);
}

std::unique_ptr<InputFile> PosixFileSystem::OpenForRead(const std::string& path) {
  const int fd = open(ToPosixPath(path).c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return nullptr;
  struct stat st;
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {  // as on Windows, a folder does not open as a file
    close(fd);
    return nullptr;
  }
  return std::make_unique<PosixInput>(fd, static_cast<std::uint64_t>(st.st_size));
}

std::unique_ptr<OutputFile> PosixFileSystem::CreateForWrite(const std::string& path) {
  const int fd = open(ToPosixPath(path).c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd < 0) return nullptr;
  return std::make_unique<PosixOutput>(fd);
}

std::string PosixFileSystem::CurrentFolder() {
  std::vector<char> buffer(4096);
  while (getcwd(buffer.data(), buffer.size()) == nullptr) {
    if (errno != ERANGE) return "";
    buffer.resize(buffer.size() * 2);
  }
  std::string out = buffer.data();
  std::replace(out.begin(), out.end(), '/', '\\');
  return out;
}

bool PosixFileSystem::SetCurrentFolder(const std::string& path) {
  return chdir(ToPosixPath(path).c_str()) == 0;
}

}  // namespace qf

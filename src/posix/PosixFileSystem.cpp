#include "posix/PosixFileSystem.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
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

// As GetFileAttributes: a link is not followed, but a link to a folder shows as a folder too.
std::uint32_t AttributesAt(const std::string& path) {
  struct stat st;
  if (lstat(path.c_str(), &st) != 0) return kInvalidAttributes;
  if (!S_ISLNK(st.st_mode)) return AttributesOf(st);
  struct stat target;
  const bool folder = stat(path.c_str(), &target) == 0 && S_ISDIR(target.st_mode);
  return (folder ? kAttrDirectory : kAttrArchive) | kAttrReparsePoint;
}

class PosixListing : public FolderListing {
 public:
  PosixListing(DIR* dir, std::string folder) : dir_(dir), folder_(std::move(folder)) {}
  ~PosixListing() override { closedir(dir_); }
  bool Next(FolderEntry& entry) override {
    while (dirent* d = readdir(dir_)) {
      entry.name = d->d_name;
      const std::string full = folder_ + "/" + entry.name;
      const std::uint32_t attributes = AttributesAt(full);
      entry.attributes = attributes == kInvalidAttributes ? kAttrArchive : attributes;
      struct stat st;
      entry.size =
          lstat(full.c_str(), &st) == 0 && S_ISREG(st.st_mode) ? static_cast<std::uint64_t>(st.st_size) : 0;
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

// Hands all of a piece to the file, whatever write() takes at a time; says why when it cannot.
struct WriteAllTo {
  int fd;
  WriteFailure* failure;
  bool operator()(const std::uint8_t* data, std::size_t count) const {
    while (count > 0) {
      const ssize_t n = write(fd, data, count);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) {
        *failure = PosixFileSystem::Classify(n < 0 ? errno : ENOSPC, false);
        return false;
      }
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

  WriteFailure Failure() const override { return failure_; }

  bool Write(const void* data, std::size_t count) override {
    return fd_ >= 0 && buffer_.Write(data, count, WriteAllTo{fd_, &failure_});
  }

  bool Close() override {
    if (fd_ < 0) return !buffer_.Failed() && !closeFailed_;
    const bool flushed = buffer_.Flush(WriteAllTo{fd_, &failure_});
    closeFailed_ = close(fd_) != 0;
    if (closeFailed_ && flushed) failure_ = PosixFileSystem::Classify(errno, false);
    fd_ = -1;
    return flushed && !closeFailed_;
  }

 private:
  int fd_;
  bool closeFailed_ = false;
  WriteFailure failure_ = WriteFailure::kThisFile;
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

WriteFailure PosixFileSystem::Classify(int error, bool creatingNew) {
  switch (error) {
    case ENOSPC:
    case EDQUOT:
      return WriteFailure::kDiskFull;
    case EROFS:
    case ENODEV:
    case ENXIO:
    case EIO:
    case ENOTCONN:
    case ESTALE:
      return WriteFailure::kNoWriting;
    case EACCES:
    case EPERM:
      // Refused for a name that was not there: the folder takes nothing new.
      return creatingNew ? WriteFailure::kNoWriting : WriteFailure::kThisFile;
    default:
      return WriteFailure::kThisFile;
  }
}

// A link to a folder goes as a link, as RemoveDirectory removes a junction and not what it points at.
bool PosixFileSystem::RemoveFolder(const std::string& path) {
  const std::string p = ToPosixPath(path);
  struct stat st;
  if (lstat(p.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) {
    struct stat target;
    return stat(p.c_str(), &target) == 0 && S_ISDIR(target.st_mode) && unlink(p.c_str()) == 0;
  }
  return rmdir(p.c_str()) == 0;
}

bool PosixFileSystem::MakeFolder(const std::string& path, WriteFailure& failure) {
  if (mkdir(ToPosixPath(path).c_str(), 0777) == 0) return true;
  failure = Classify(errno, errno != EEXIST);
  return false;
}

std::uint32_t PosixFileSystem::Attributes(const std::string& path) { return AttributesAt(ToPosixPath(path)); }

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

std::unique_ptr<OutputFile> PosixFileSystem::CreateForWrite(const std::string& path, WriteFailure& failure) {
  const std::string p = ToPosixPath(path);
  // O_NOFOLLOW: a link in the file's place is refused rather than written through.
  const int fd = open(p.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0666);
  if (fd < 0) {
    const int error = errno;
    struct stat st;
    failure = Classify(error, lstat(p.c_str(), &st) != 0);
    return nullptr;
  }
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

std::string PosixFileSystem::FullPath(const std::string& path) {
  if (path.empty()) return {};
  std::string posix = ToPosixPath(path);
  if (posix[0] != '/') posix = ToPosixPath(CurrentFolder()) + "/" + posix;
  std::vector<std::string> names;
  std::size_t start = 0;
  while (start <= posix.size()) {
    std::size_t end = posix.find('/', start);
    if (end == std::string::npos) end = posix.size();
    const std::string name = posix.substr(start, end - start);
    if (name == "..") {
      if (!names.empty()) names.pop_back();
    } else if (!name.empty() && name != ".") {
      names.push_back(name);
    }
    start = end + 1;
  }
  std::string full;
  for (const auto& name : names) full += "\\" + name;
  if (full.empty() || posix.back() == '/') full += "\\";  // the root, or a trailing separator kept
  return full;
}

std::string PosixFileSystem::TempFolder() {
  const char* tmp = std::getenv("TMPDIR");
  std::string folder = tmp != nullptr && *tmp != '\0' ? tmp : "/tmp";
  std::replace(folder.begin(), folder.end(), '/', '\\');
  if (folder.back() != '\\') folder += '\\';
  return folder;
}

std::optional<std::uint64_t> PosixFileSystem::FreeSpace(const std::string& path) {
  // The nearest existing folder at or above the path.
  std::string folder = ToPosixPath(path);
  struct stat st;
  while (stat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
    if (folder == "." || folder == "/") return std::nullopt;  // a current folder that was removed
    const std::size_t slash = folder.rfind('/');
    folder = slash == std::string::npos ? "." : slash == 0 ? "/" : folder.substr(0, slash);
  }
  struct statvfs fs;
  if (statvfs(folder.c_str(), &fs) != 0) return std::nullopt;
  return static_cast<std::uint64_t>(fs.f_bavail) * fs.f_frsize;
}

}  // namespace qf

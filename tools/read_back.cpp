// Reads an archive back through the installer's own archive component, as an install unpacks it,
// and prints what it wrote: one line per entry, sorted by name, "D name/" for a folder and
// "F size crc32 name" for a file (the CRC-32 of the bytes written, in hexadecimal). The folders are
// made for real below SCRATCH; the files' bytes go only into their digest, so that a game of many
// GB needs no room twice. tools/pack_game.py writes the same lines for what it packed.
//
//   read_back ARCHIVE SCRATCH     (SCRATCH: an empty folder, made when missing)
//
// Progress goes to standard error. Exit code 0 only when the whole archive was extracted with no
// message from the component.

#include <sys/stat.h>
#include <zlib.h>

#include <chrono>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <mutex>
#include <string>

#include "ConsoleUi.h"
#include "posix/PosixFileSystem.h"
#include "toolkit/TZipMaster.h"

namespace {

// The real file system for folders and for reading; a file written is only summed up.
class DigestFileSystem : public qf::PosixFileSystem {
 public:
  explicit DigestFileSystem(std::string base) : base_(std::move(base)) {}

  using FileSystem::CreateForWrite;
  using FileSystem::MakeFolder;
  std::unique_ptr<qf::OutputFile> CreateForWrite(const std::string& path, qf::WriteFailure& failure) override;
  bool MakeFolder(const std::string& path, qf::WriteFailure& failure) override {
    if (!PosixFileSystem::MakeFolder(path, failure)) return false;
    Record(path + "/", "D");
    return true;
  }
  bool RemoveFile(const std::string& path) override {
    const std::lock_guard<std::mutex> lock(mutex_);
    return lines_.erase(Relative(path)) > 0;
  }
  void Record(const std::string& path, std::string line) {
    const std::lock_guard<std::mutex> lock(mutex_);
    lines_[Relative(path)] = std::move(line);
  }
  void Print() const {
    for (const auto& [name, line] : lines_) std::printf("%s %s\n", line.c_str(), name.c_str());
  }

 private:
  std::string Relative(const std::string& path) const {
    std::string posix = ToPosixPath(path);
    while (posix.size() > 1 && posix.compare(posix.size() - 2, 2, "//") == 0) posix.pop_back();
    return posix.compare(0, base_.size(), base_) == 0 ? posix.substr(base_.size()) : posix;
  }

  const std::string base_;  // the scratch folder's real path, with "/"
  std::mutex mutex_;
  std::map<std::string, std::string> lines_;  // name -> "D" or "F size crc"
};

class DigestFile : public qf::OutputFile {
 public:
  DigestFile(DigestFileSystem& files, std::string path) : files_(files), path_(std::move(path)) {}
  bool Write(const void* data, std::size_t count) override {
    crc_ = crc32(crc_, static_cast<const Bytef*>(data), static_cast<uInt>(count));
    size_ += count;
    return true;
  }
  bool Close() override {
    char line[64];
    std::snprintf(line, sizeof line, "F %llu %08lx", static_cast<unsigned long long>(size_), crc_);
    files_.Record(path_, line);
    return true;
  }

 private:
  DigestFileSystem& files_;
  const std::string path_;
  uLong crc_ = crc32(0, nullptr, 0);
  std::uint64_t size_ = 0;
};

std::unique_ptr<qf::OutputFile> DigestFileSystem::CreateForWrite(const std::string& path, qf::WriteFailure&) {
  return std::make_unique<DigestFile>(*this, path);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: %s ARCHIVE SCRATCH\n", argv[0]);
    return 2;
  }
  mkdir(argv[2], 0777);
  char real[PATH_MAX];
  if (!realpath(argv[2], real)) {
    std::perror(argv[2]);
    return 2;
  }
  DigestFileSystem files(std::string(real) + "/");
  ConsoleUi ui;
  qf::TZipMaster zip(files, ui);
  zip.Unattended = true;
  bool messages = false;
  long long total = 0, done = 0;
  auto last = std::chrono::steady_clock::now();
  zip.OnProgress = [&](qf::TZipMaster&, qf::ProgressType type, const std::string&, std::int64_t size) {
    if (type == qf::ProgressType::ProgrTotalBytes) total = size;
    if (type != qf::ProgressType::ProgrBytesDone) return;
    done += size;
    const auto now = std::chrono::steady_clock::now();
    if (now - last < std::chrono::seconds(15)) return;
    last = now;
    std::fprintf(stderr, "read_back: %.1f of %.1f MB read back\n", done / 1e6, total / 1e6);
  };
  zip.OnMessage = [&](qf::TZipMaster&, std::int32_t code, const std::string& text) {
    std::fprintf(stderr, "read_back: %s (%d)\n", text.c_str(), code);
    messages = true;
  };
  zip.SetZipFilename(argv[1]);
  zip.ExtrBaseDir = argv[2];
  const bool whole = zip.RunExtraction();
  files.Print();
  if (done != total)
    std::fprintf(stderr, "read_back: the reports add up to %lld of %lld bytes\n", done, total);
  return whole && !messages && done == total ? 0 : 1;
}

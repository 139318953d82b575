#pragma once
// One fuzz input run through the archive component: the bytes are the archive, extracted into an
// in-memory drive. Shared by the libFuzzer target and the unit test that replays its crashes.
// Aborts when anything lands outside the base folder or a handle is left open.

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>

#include "platform/NullUi.h"
#include "platform/FileSystem.h"
#include "toolkit/TZipMaster.h"

namespace qf::fuzz {

inline constexpr const char* kArchivePath = "C:\\in.zip";
inline constexpr const char* kBasePath = "C:\\base";

// Folders and file sizes only: output is counted, not kept, so memory stays small. One lock around
// everything, as the extraction's workers call it at once.
class MemoryDrive : public FileSystem {
 public:
  explicit MemoryDrive(const std::string& archive) : archive_(archive) {
    folders_.insert("C:");
    folders_.insert(kBasePath);
  }
  ~MemoryDrive() override {
    if (openFiles_ != 0) std::abort();
  }

  std::unique_ptr<FolderListing> ListFolder(const std::string&) override { return nullptr; }
  bool RemoveFile(const std::string& path) override {
    const std::lock_guard<std::mutex> lock(mutex_);
    return files_.erase(path) > 0;
  }
  bool RemoveFolder(const std::string& path) override {
    const std::lock_guard<std::mutex> lock(mutex_);
    return folders_.erase(path) > 0;
  }
  bool MakeFolder(const std::string& path, WriteFailure& failure) override {
    const std::lock_guard<std::mutex> lock(mutex_);
    Check(path);
    failure = WriteFailure::kThisFile;
    if (folders_.count(path) || files_.count(path) || !folders_.count(Parent(path))) return false;
    folders_.insert(path);
    return true;
  }
  std::uint32_t Attributes(const std::string& path) override {
    const std::lock_guard<std::mutex> lock(mutex_);
    if (folders_.count(path)) return kAttrDirectory;
    if (files_.count(path)) return kAttrArchive;
    return kInvalidAttributes;
  }
  std::unique_ptr<InputFile> OpenForRead(const std::string& path) override {
    if (path != kArchivePath) return nullptr;
    struct In : InputFile {
      const std::string& bytes;
      explicit In(const std::string& b) : bytes(b) {}
      std::uint64_t Size() const override { return bytes.size(); }
      bool ReadAt(std::uint64_t offset, void* buffer, std::size_t count) override {
        if (offset > bytes.size() || bytes.size() - offset < count) return false;
        std::memcpy(buffer, bytes.data() + offset, count);
        return true;
      }
    };
    return std::make_unique<In>(archive_);
  }
  std::unique_ptr<OutputFile> CreateForWrite(const std::string& path, WriteFailure& failure) override {
    const std::lock_guard<std::mutex> lock(mutex_);
    Check(path);
    failure = WriteFailure::kThisFile;
    if (folders_.count(path) || !folders_.count(Parent(path))) return nullptr;
    files_[path] = 0;
    struct Out : OutputFile {
      MemoryDrive& drive;
      std::string path;
      bool open = true;
      Out(MemoryDrive& d, std::string p) : drive(d), path(std::move(p)) { ++drive.openFiles_; }
      ~Out() override { Close(); }
      bool Write(const void*, std::size_t count) override {
        const std::lock_guard<std::mutex> lock(drive.mutex_);
        if (!open) return false;
        drive.files_[path] += count;
        return true;
      }
      bool Close() override {
        const std::lock_guard<std::mutex> lock(drive.mutex_);
        if (open) --drive.openFiles_;
        open = false;
        return true;
      }
    };
    return std::make_unique<Out>(*this, path);
  }
  std::string CurrentFolder() override {
    const std::lock_guard<std::mutex> lock(mutex_);
    return current_;
  }
  bool SetCurrentFolder(const std::string& path) override {
    const std::lock_guard<std::mutex> lock(mutex_);
    if (!folders_.count(path)) return false;
    current_ = path;
    return true;
  }
  std::string FullPath(const std::string& path) override { return path; }  // extraction never asks
  std::string TempFolder() override { return "C:\\temp\\"; }

  const std::map<std::string, std::uint64_t>& files() const { return files_; }

 private:
  static std::string Parent(const std::string& path) {
    const std::size_t at = path.rfind('\\');
    return at == std::string::npos ? "" : path.substr(0, at);
  }
  // Whatever the archive says, every path the engine writes is the base folder, "\", then names
  // that Windows takes literally.
  static void Check(const std::string& path) {
    const std::string prefix = std::string(kBasePath) + "\\";
    if (path.compare(0, prefix.size(), prefix) != 0) std::abort();
    std::size_t at = prefix.size();
    while (at <= path.size()) {
      std::size_t stop = path.find('\\', at);
      if (stop == std::string::npos) stop = path.size();
      const std::string name = path.substr(at, stop - at);
      if (name.empty() || name == "." || name == ".." || name.find_first_of(":/") != std::string::npos)
        std::abort();
      at = stop + 1;
    }
  }

  const std::string& archive_;
  std::mutex mutex_;
  std::set<std::string> folders_;
  std::map<std::string, std::uint64_t> files_;
  std::string current_ = "C:";
  int openFiles_ = 0;
};

inline void RunOne(const std::uint8_t* data, std::size_t size) {
  const std::string archive(reinterpret_cast<const char*>(data), size);
  MemoryDrive drive(archive);
  NullUi ui;
  TZipMaster zip(drive, ui);
  zip.Workers = 1 + static_cast<unsigned>(size % 3);  // one, two or three workers, whatever the machine
  std::int64_t total = -1, done = 0;
  bool ended = false;
  zip.OnProgress = [&](TZipMaster&, ProgressType type, const std::string&, std::int64_t bytes) {
    if (type == ProgressType::ProgrTotalBytes) total = bytes;
    if (type == ProgressType::ProgrBytesDone) {
      if (bytes <= 0 || total < 0 || ended) std::abort();
      done += bytes;
    }
    if (type == ProgressType::ProgrBatchEnd) ended = true;
  };
  zip.SetZipFilename(kArchivePath);
  zip.ExtrBaseDir = kBasePath;
  const bool whole = zip.RunExtraction();
  if (total >= 0 && (!ended || done != total)) std::abort();  // the gauge must end where the total is
  if (whole && total < 0) std::abort();
}

}  // namespace qf::fuzz

#include "fakes/FakeFileSystem.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <sstream>

#include "fakes/WindowsFullPath.h"

namespace qf {

struct FakeFileSystem::FileData {
  std::uint64_t id = 0;  // what Id() tells; 0 for a file AddFile made (numbered when first asked)
  int names = 1;
  std::vector<std::uint8_t> bytes;
  int readers = 0;
  int writers = 0;
  bool failWrites = false;
  bool held = false;                  // by another program
  std::vector<std::uint8_t> durable;  // what a power cut keeps for certain (TrackDurability)
};

struct FakeFileSystem::Node {
  std::string name;  // "C:" for a drive
  std::uint32_t attributes = kAttrDirectory;
  std::shared_ptr<FileData> file;                         // files only
  std::map<std::string, std::unique_ptr<Node>> children;  // folders only, by lower-case name
  bool IsFolder() const { return (attributes & kAttrDirectory) != 0; }
  int heldAsFolder = 0;  // HeldFolders open on it
};

namespace {

std::string Lower(std::string text) {
  for (char& c : text) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return text;
}

bool ValidName(const std::string& name) {
  if (name.empty()) return false;
  for (unsigned char c : name) {
    if (c < 32 || std::strchr("<>:\"|?*", c) != nullptr) return false;
  }
  return true;
}

// Win32 pattern matching as FindFirstFile does it for the patterns the installer uses: "*" and
// "*.*" match every name, "?" one character, "*" any run.
bool Matches(const std::string& pattern, const std::string& name) {
  if (pattern == "*" || pattern == "*.*") return true;
  const std::string p = Lower(pattern);
  const std::string n = Lower(name);
  std::size_t pi = 0, ni = 0, starP = std::string::npos, starN = 0;
  while (ni < n.size()) {
    if (pi < p.size() && (p[pi] == '?' || p[pi] == n[ni])) {
      ++pi;
      ++ni;
    } else if (pi < p.size() && p[pi] == '*') {
      starP = pi++;
      starN = ni;
    } else if (starP != std::string::npos) {
      pi = starP + 1;
      ni = ++starN;
    } else {
      return false;
    }
  }
  while (pi < p.size() && p[pi] == '*') ++pi;
  return pi == p.size();
}

class FakeListing : public FolderListing {
 public:
  FakeListing(std::vector<FolderEntry> entries, std::shared_ptr<int> open)
      : entries_(std::move(entries)), open_(std::move(open)) {
    ++*open_;
  }
  ~FakeListing() override { --*open_; }
  bool Next(FolderEntry& entry) override {
    if (next_ >= entries_.size()) return false;
    entry = entries_[next_++];
    return true;
  }

 private:
  std::vector<FolderEntry> entries_;
  std::size_t next_ = 0;
  std::shared_ptr<int> open_;
};

}  // namespace

class FakeInputFile : public InputFile {
 public:
  FakeInputFile(FakeFileSystem& files, std::shared_ptr<FakeFileSystem::FileData> data,
                std::shared_ptr<int> open)
      : files_(files), data_(std::move(data)), open_(std::move(open)) {
    ++data_->readers;
    ++*open_;
  }
  ~FakeInputFile() override {
    const std::lock_guard<std::recursive_mutex> lock(files_.mutex_);
    --data_->readers;
    --*open_;
  }
  std::uint64_t Size() const override { return data_->bytes.size(); }
  bool ReadAt(std::uint64_t offset, void* buffer, std::size_t count) override {
    const std::lock_guard<std::recursive_mutex> lock(files_.mutex_);
    const std::uint64_t size = data_->bytes.size();
    if (files_.onRead) files_.onRead(offset, count, size);
    if (offset > size || count > size - offset) return false;
    if (count > 0) std::memcpy(buffer, data_->bytes.data() + offset, count);
    return true;
  }

 private:
  FakeFileSystem& files_;
  std::shared_ptr<FakeFileSystem::FileData> data_;
  std::shared_ptr<int> open_;
};

class FakeOutputFile : public OutputFile {
 public:
  FakeOutputFile(FakeFileSystem& files, std::string path, std::shared_ptr<FakeFileSystem::FileData> data,
                 std::shared_ptr<int> open)
      : files_(files), path_(std::move(path)), data_(std::move(data)), open_(std::move(open)) {
    ++data_->writers;
    ++*open_;
  }
  ~FakeOutputFile() override {
    const std::lock_guard<std::recursive_mutex> lock(files_.mutex_);
    Release();
  }
  WriteFailure Failure() const override { return failure_; }
  std::optional<FileId> Id() const override {
    if (data_->id == 0) return std::nullopt;  // only CreateNewFile's files tell
    return FileId{1, data_->id};
  }
  bool Write(const void* data, std::size_t count) override {
    const std::lock_guard<std::recursive_mutex> lock(files_.mutex_);
    if (closed_ || data_->failWrites) {
      failure_ = WriteFailure::kThisFile;
      return false;
    }
    const auto* bytes = static_cast<const std::uint8_t*>(data);
    const std::size_t taken = files_.TakeSpace(count);
    data_->bytes.insert(data_->bytes.end(), bytes, bytes + taken);
    if (taken < count) {
      failure_ = WriteFailure::kDiskFull;
      return false;
    }
    return true;
  }
  bool Close() override {
    const std::lock_guard<std::recursive_mutex> lock(files_.mutex_);
    const bool wasOpen = !closed_;
    Release();
    files_.LogClose(path_, wasOpen);
    return wasOpen;
  }

 private:
  void Release() {
    if (closed_) return;
    closed_ = true;
    --data_->writers;
    --*open_;
  }
  FakeFileSystem& files_;
  std::string path_;
  std::shared_ptr<FakeFileSystem::FileData> data_;
  std::shared_ptr<int> open_;
  bool closed_ = false;
  WriteFailure failure_ = WriteFailure::kThisFile;
};

const char* FakeFileSystem::OpName(Op op) {
  switch (op) {
    case Op::kListFolder:
      return "ListFolder";
    case Op::kRemoveFile:
      return "RemoveFile";
    case Op::kRemoveFolder:
      return "RemoveFolder";
    case Op::kMakeFolder:
      return "MakeFolder";
    case Op::kAttributes:
      return "Attributes";
    case Op::kOpenForRead:
      return "OpenForRead";
    case Op::kCreateForWrite:
      return "CreateForWrite";
    case Op::kCloseFile:
      return "CloseFile";
    case Op::kCurrentFolder:
      return "CurrentFolder";
    case Op::kSetCurrentFolder:
      return "SetCurrentFolder";
    case Op::kFullPath:
      return "FullPath";
    case Op::kTempFolder:
      return "TempFolder";
    case Op::kRename:
      return "Rename";
    case Op::kInUse:
      return "InUse";
    case Op::kMakeNewFolder:
      return "MakeNewFolder";
    case Op::kCreateNewFile:
      return "CreateNewFile";
    case Op::kHoldPlainFile:
      return "HoldPlainFile";
    case Op::kIsPlain:
      return "IsPlain";
    case Op::kReplaceByRename:
      return "ReplaceByRename";
    case Op::kFlushVolume:
      return "FlushVolume";
    case Op::kRemoveAtRestart:
      return "RemoveAtRestart";
    case Op::kHoldFolder:
      return "HoldFolder";
  }
  return "?";
}

std::string FakeFileSystem::Call::Text() const {
  std::string text = OpName(op);
  if (!path.empty()) text += " " + path;
  if (!ok) text += " -> failed";
  return text;
}

FakeFileSystem::FakeFileSystem() {
  AddDrive("C:");
  current_ = Resolved{"C:", {}};
}

FakeFileSystem::~FakeFileSystem() = default;

// --- Paths.

std::optional<FakeFileSystem::Resolved> FakeFileSystem::Resolve(const std::string& path) const {
  if (path.empty()) return std::nullopt;
  std::string text = path;
  std::replace(text.begin(), text.end(), '/', '\\');
  if (text.size() >= 2 && text[0] == '\\' && text[1] == '\\') return std::nullopt;  // no network here

  Resolved resolved;
  std::string rest;
  const bool hasDrive =
      text.size() >= 2 && text[1] == ':' && std::isalpha(static_cast<unsigned char>(text[0]));
  if (hasDrive) {
    const auto drive = drives_.find(Lower(text.substr(0, 2)));
    resolved.drive = drive != drives_.end() ? drive->second->name : text.substr(0, 2);
    rest = text.substr(2);
    // "D:x" is relative to the current folder when that is on D:, else to D:'s root.
    if ((rest.empty() || rest[0] != '\\') && Lower(resolved.drive) == Lower(current_.drive)) {
      resolved.parts = current_.parts;
    }
  } else if (text[0] == '\\') {
    resolved.drive = current_.drive;
    rest = text;
  } else {
    resolved = current_;
    rest = text;
  }

  std::size_t start = 0;
  while (start <= rest.size()) {
    std::size_t end = rest.find('\\', start);
    if (end == std::string::npos) end = rest.size();
    const std::string part = rest.substr(start, end - start);
    if (part == "..") {
      if (!resolved.parts.empty()) resolved.parts.pop_back();
    } else if (!part.empty() && part != ".") {
      resolved.parts.push_back(part);
    }
    start = end + 1;
  }
  return resolved;
}

std::string FakeFileSystem::Key(const Resolved& resolved) const {
  std::string key = Lower(resolved.drive);
  for (const auto& part : resolved.parts) key += "\\" + Lower(part);
  return key;
}

FakeFileSystem::Node* FakeFileSystem::Find(const Resolved& resolved) const {
  const auto drive = drives_.find(Lower(resolved.drive));
  if (drive == drives_.end()) return nullptr;
  Node* node = drive->second.get();
  for (const auto& part : resolved.parts) {
    if (!node->IsFolder()) return nullptr;
    const auto child = node->children.find(Lower(part));
    if (child == node->children.end()) return nullptr;
    node = child->second.get();
  }
  return node;
}

FakeFileSystem::Node* FakeFileSystem::Find(const std::string& path) const {
  const auto resolved = Resolve(path);
  return resolved ? Find(*resolved) : nullptr;
}

FakeFileSystem::Node* FakeFileSystem::FindParent(const Resolved& resolved) const {
  if (resolved.parts.empty()) return nullptr;
  Resolved parent = resolved;
  parent.parts.pop_back();
  Node* node = Find(parent);
  return node != nullptr && node->IsFolder() ? node : nullptr;
}

bool FakeFileSystem::Refused(Op op, const std::optional<Resolved>& resolved) const {
  return resolved && refusals_.count({op, Key(*resolved)}) != 0;
}

std::size_t FakeFileSystem::TakeSpace(std::size_t count) {
  std::size_t taken = count;
  if (spaceLeft_) {
    taken = static_cast<std::size_t>(std::min<std::uint64_t>(count, *spaceLeft_));
    *spaceLeft_ -= taken;
  }
  bytesWritten_ += taken;
  return taken;
}

bool FakeFileSystem::Log(Op op, const std::string& path, bool ok) {
  calls_.push_back({op, path, ok});
  if (!journal_.empty()) Journal(op, ok);
  return ok;
}

void FakeFileSystem::LogClose(const std::string& path, bool ok) { Log(Op::kCloseFile, path, ok); }

// --- The port.

std::unique_ptr<FolderListing> FakeFileSystem::ListFolder(const std::string& pattern) {
  const std::lock_guard<std::recursive_mutex> lock(mutex_);
  const auto resolved = Resolve(pattern);
  if (!resolved || resolved->parts.empty() || Refused(Op::kListFolder, resolved)) {
    Log(Op::kListFolder, pattern, false);
    return nullptr;
  }
  Resolved folderPath = *resolved;
  const std::string mask = folderPath.parts.back();
  folderPath.parts.pop_back();
  const Node* folder = Find(folderPath);
  if (folder == nullptr || !folder->IsFolder()) {
    Log(Op::kListFolder, pattern, false);
    return nullptr;
  }
  std::vector<FolderEntry> entries;
  if (!folderPath.parts.empty()) {
    for (const char* dots : {".", ".."}) {
      if (Matches(mask, dots)) entries.push_back({dots, folder->attributes, 0});
    }
  }
  for (const auto& [key, child] : folder->children) {
    const std::uint64_t size = child->file ? child->file->bytes.size() : 0;
    if (Matches(mask, child->name)) entries.push_back({child->name, child->attributes, size});
  }
  if (entries.empty()) {
    Log(Op::kListFolder, pattern, false);
    return nullptr;
  }
  Log(Op::kListFolder, pattern, true);
  return std::make_unique<FakeListing>(std::move(entries), openListings_);
}

bool FakeFileSystem::RemoveFile(const std::string& path) {
  const std::lock_guard<std::recursive_mutex> lock(mutex_);
  if (beforeChange) beforeChange(Op::kRemoveFile, path);
  const auto resolved = Resolve(path);
  Node* node = resolved ? Find(*resolved) : nullptr;
  Node* parent = resolved ? FindParent(*resolved) : nullptr;
  if (node == nullptr || parent == nullptr || node->IsFolder() || Refused(Op::kRemoveFile, resolved) ||
      (node->attributes & kAttrReadOnly) != 0 || node->file->readers > 0 || node->file->writers > 0 ||
      node->file->held) {
    return Log(Op::kRemoveFile, path, false);
  }
  parent->children.erase(Lower(resolved->parts.back()));
  return Log(Op::kRemoveFile, path, true);
}

bool FakeFileSystem::RemoveFolder(const std::string& path) {
  const std::lock_guard<std::recursive_mutex> lock(mutex_);
  const auto resolved = Resolve(path);
  Node* node = resolved ? Find(*resolved) : nullptr;
  Node* parent = resolved ? FindParent(*resolved) : nullptr;
  const bool isLink = node != nullptr && (node->attributes & kAttrReparsePoint) != 0;
  if (node == nullptr || parent == nullptr || !node->IsFolder() || Refused(Op::kRemoveFolder, resolved) ||
      (!node->children.empty() && !isLink) || (node->attributes & kAttrReadOnly) != 0 ||
      Key(*resolved) == Key(current_) || node->heldAsFolder > 0) {
    return Log(Op::kRemoveFolder, path, false);
  }
  parent->children.erase(Lower(resolved->parts.back()));
  return Log(Op::kRemoveFolder, path, true);
}

bool FakeFileSystem::MakeFolder(const std::string& path, WriteFailure& failure) {
  const std::lock_guard<std::recursive_mutex> lock(mutex_);
  const auto resolved = Resolve(path);
  Node* parent = resolved ? FindParent(*resolved) : nullptr;
  if (parent == nullptr || Find(*resolved) != nullptr || !ValidName(resolved->parts.back()) ||
      Refused(Op::kMakeFolder, resolved)) {
    failure = Refused(Op::kMakeFolder, resolved) ? refusals_.at({Op::kMakeFolder, Key(*resolved)})
                                                 : WriteFailure::kThisFile;
    return Log(Op::kMakeFolder, path, false);
  }
  auto node = std::make_unique<Node>();
  node->name = resolved->parts.back();
  node->attributes = kAttrDirectory;
  parent->children[Lower(node->name)] = std::move(node);
  return Log(Op::kMakeFolder, path, true);
}

std::uint32_t FakeFileSystem::Attributes(const std::string& path) {
  const std::lock_guard<std::recursive_mutex> lock(mutex_);
  const auto resolved = Resolve(path);
  const Node* node = resolved ? Find(*resolved) : nullptr;
  if (node == nullptr || Refused(Op::kAttributes, resolved)) {
    Log(Op::kAttributes, path, false);
    return kInvalidAttributes;
  }
  Log(Op::kAttributes, path, true);
  return node->attributes;
}

bool FakeFileSystem::HoldsAny(const Node& node) {
  if (node.file) return node.file->held || node.file->readers > 0 || node.file->writers > 0;
  if (node.heldAsFolder > 0) return true;
  for (const auto& [key, child] : node.children) {
    if (HoldsAny(*child)) return true;
  }
  return false;
}

bool FakeFileSystem::Rename(const std::string& from, const std::string& to) {
  const std::lock_guard<std::recursive_mutex> lock(mutex_);
  if (beforeChange) beforeChange(Op::kRename, from);
  const auto source = Resolve(from);
  const auto target = Resolve(to);
  Node* node = source ? Find(*source) : nullptr;
  Node* oldParent = source ? FindParent(*source) : nullptr;
  Node* newParent = target ? FindParent(*target) : nullptr;
  const auto inside = [](const Resolved& outer, const Resolved& inner) {
    return inner.parts.size() >= outer.parts.size() &&
           std::equal(outer.parts.begin(), outer.parts.end(), inner.parts.begin(),
                      [](const std::string& a, const std::string& b) { return Lower(a) == Lower(b); });
  };
  if (node == nullptr || oldParent == nullptr || newParent == nullptr || Find(*target) != nullptr ||
      Lower(source->drive) != Lower(target->drive) || !ValidName(target->parts.back()) ||
      Refused(Op::kRename, source) || HoldsAny(*node) || inside(*source, *target) ||
      (Lower(current_.drive) == Lower(source->drive) && inside(*source, current_))) {
    return Log(Op::kRename, from, false);
  }
  std::unique_ptr<Node> moved = std::move(oldParent->children.at(Lower(source->parts.back())));
  oldParent->children.erase(Lower(source->parts.back()));
  moved->name = target->parts.back();
  newParent->children[Lower(moved->name)] = std::move(moved);
  return Log(Op::kRename, from, true);
}

bool FakeFileSystem::InUse(const std::string& path) {
  const std::lock_guard<std::recursive_mutex> lock(mutex_);
  const Node* node = Find(path);
  const bool held = node != nullptr && node->file && node->file->held;
  Log(Op::kInUse, path, !held);
  return held;
}

void FakeFileSystem::Hold(const std::string& path) {
  const std::lock_guard<std::recursive_mutex> lock(mutex_);
  Node* node = Find(path);
  if (node != nullptr && node->file) node->file->held = true;
}

void FakeFileSystem::Release(const std::string& path) {
  const std::lock_guard<std::recursive_mutex> lock(mutex_);
  Node* node = Find(path);
  if (node != nullptr && node->file) node->file->held = false;
}

std::unique_ptr<InputFile> FakeFileSystem::OpenForRead(const std::string& path) {
  const std::lock_guard<std::recursive_mutex> lock(mutex_);
  const auto resolved = Resolve(path);
  const Node* node = resolved ? Find(*resolved) : nullptr;
  if (node == nullptr || node->IsFolder() || node->file->writers > 0 || Refused(Op::kOpenForRead, resolved)) {
    Log(Op::kOpenForRead, path, false);
    return nullptr;
  }
  Log(Op::kOpenForRead, path, true);
  return std::make_unique<FakeInputFile>(*this, node->file, openFiles_);
}

std::unique_ptr<OutputFile> FakeFileSystem::CreateForWrite(const std::string& path, WriteFailure& failure) {
  const std::lock_guard<std::recursive_mutex> lock(mutex_);
  const auto resolved = Resolve(path);
  Node* parent = resolved ? FindParent(*resolved) : nullptr;
  Node* node = parent != nullptr ? Find(*resolved) : nullptr;
  const bool refused = parent == nullptr || !ValidName(resolved->parts.back()) ||
                       Refused(Op::kCreateForWrite, resolved) ||
                       (node != nullptr &&
                        (node->IsFolder() || (node->attributes & (kAttrReadOnly | kAttrReparsePoint)) != 0 ||
                         node->file->readers > 0 || node->file->writers > 0 || node->file->held));
  if (refused) {
    failure = Refused(Op::kCreateForWrite, resolved) ? refusals_.at({Op::kCreateForWrite, Key(*resolved)})
                                                     : WriteFailure::kThisFile;
    Log(Op::kCreateForWrite, path, false);
    return nullptr;
  }
  if (node == nullptr) {
    auto made = std::make_unique<Node>();
    made->name = resolved->parts.back();
    made->attributes = kAttrArchive;
    made->file = std::make_shared<FileData>();
    node = made.get();
    parent->children[Lower(made->name)] = std::move(made);
  } else {
    node->attributes |= kAttrArchive;
  }
  node->file->bytes.clear();
  node->file->failWrites = failingWrites_.count(Key(*resolved)) != 0;
  Log(Op::kCreateForWrite, path, true);
  return std::make_unique<FakeOutputFile>(*this, path, node->file, openFiles_);
}

std::string FakeFileSystem::CurrentFolder() {
  const std::lock_guard<std::recursive_mutex> lock(mutex_);
  Log(Op::kCurrentFolder, "", true);
  return CurrentFolderText();
}

std::string FakeFileSystem::CurrentFolderText() const {
  std::string text = current_.drive;
  if (current_.parts.empty()) return text + "\\";
  // The names as they are stored, as the system spells the current folder.
  const Node* node = drives_.at(Lower(current_.drive)).get();
  for (const auto& part : current_.parts) {
    node = node->children.at(Lower(part)).get();
    text += "\\" + node->name;
  }
  return text;
}

bool FakeFileSystem::SetCurrentFolder(const std::string& path) {
  const std::lock_guard<std::recursive_mutex> lock(mutex_);
  const auto resolved = Resolve(path);
  const Node* node = resolved ? Find(*resolved) : nullptr;
  if (node == nullptr || !node->IsFolder() || Refused(Op::kSetCurrentFolder, resolved)) {
    return Log(Op::kSetCurrentFolder, path, false);
  }
  current_ = *resolved;
  return Log(Op::kSetCurrentFolder, path, true);
}

std::string FakeFileSystem::FullPath(const std::string& path) {
  const std::lock_guard<std::recursive_mutex> lock(mutex_);
  const std::string full = testing::WindowsFullPath(path, CurrentFolderText());
  Log(Op::kFullPath, path, !full.empty());
  return full;
}

std::string FakeFileSystem::TempFolder() {
  const std::lock_guard<std::recursive_mutex> lock(mutex_);
  Log(Op::kTempFolder, "", true);
  return tempFolder_;
}

bool FakeFileSystem::FlushVolume(const std::string& path) {
  const std::lock_guard<std::recursive_mutex> lock(mutex_);
  const auto resolved = Resolve(path);
  const bool known =
      resolved && drives_.count(Lower(resolved->drive)) != 0 && !Refused(Op::kFlushVolume, resolved);
  return Log(Op::kFlushVolume, path, known);
}

bool FakeFileSystem::RemoveAtRestart(const std::string& path) {
  const std::lock_guard<std::recursive_mutex> lock(mutex_);
  const auto resolved = Resolve(path);
  const bool there = resolved && Find(*resolved) != nullptr && !Refused(Op::kRemoveAtRestart, resolved);
  return Log(Op::kRemoveAtRestart, path, there);
}

// --- Building and inspecting.

std::optional<std::uint64_t> FakeFileSystem::FreeSpace(const std::string& path) {
  const std::lock_guard<std::recursive_mutex> lock(mutex_);
  const auto resolved = Resolve(path);
  if (!resolved || drives_.count(Lower(resolved->drive)) == 0) return std::nullopt;
  const auto found = freeSpace_.find(Lower(resolved->drive));
  if (found == freeSpace_.end()) return kPlentyOfSpace;
  return found->second;
}

void FakeFileSystem::SetFreeSpace(const std::string& drive, std::optional<std::uint64_t> bytes) {
  const std::lock_guard<std::recursive_mutex> lock(mutex_);
  freeSpace_[Lower(drive.substr(0, 2))] = bytes;
}

void FakeFileSystem::AddDrive(const std::string& drive) {
  const std::lock_guard<std::recursive_mutex> lock(mutex_);
  const std::string key = Lower(drive.substr(0, 2));
  if (drives_.count(key) != 0) return;
  auto node = std::make_unique<Node>();
  node->name = drive.substr(0, 2);
  node->name[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(node->name[0])));
  node->attributes = kAttrDirectory;
  drives_[key] = std::move(node);
}

FakeFileSystem::Node* FakeFileSystem::Ensure(const Resolved& resolved, std::size_t count) {
  AddDrive(resolved.drive);
  Node* node = drives_.at(Lower(resolved.drive)).get();
  for (std::size_t i = 0; i < count; ++i) {
    auto& child = node->children[Lower(resolved.parts[i])];
    if (!child) {
      child = std::make_unique<Node>();
      child->name = resolved.parts[i];
      child->attributes = kAttrDirectory;
    } else if (!child->IsFolder()) {
      child->attributes = kAttrDirectory;  // a test asked for a folder where a file was
      child->file.reset();
    }
    node = child.get();
  }
  return node;
}

void FakeFileSystem::AddFolder(const std::string& path, std::uint32_t attributes) {
  const std::lock_guard<std::recursive_mutex> lock(mutex_);
  const auto resolved = Resolve(path);
  if (!resolved) return;
  Node* node = Ensure(*resolved, resolved->parts.size());
  if (!resolved->parts.empty()) node->attributes = attributes | kAttrDirectory;
}

void FakeFileSystem::AddFile(const std::string& path, const std::string& content, std::uint32_t attributes) {
  const std::lock_guard<std::recursive_mutex> lock(mutex_);
  const auto resolved = Resolve(path);
  if (!resolved || resolved->parts.empty()) return;
  Node* parent = Ensure(*resolved, resolved->parts.size() - 1);
  auto node = std::make_unique<Node>();
  node->name = resolved->parts.back();
  node->attributes = attributes & ~kAttrDirectory;
  node->file = std::make_shared<FileData>();
  node->file->bytes.assign(content.begin(), content.end());
  parent->children[Lower(node->name)] = std::move(node);
}

bool FakeFileSystem::SetAttributes(const std::string& path, std::uint32_t attributes) {
  const std::lock_guard<std::recursive_mutex> lock(mutex_);
  Node* node = Find(path);
  if (node == nullptr) return false;
  node->attributes = node->IsFolder() ? (attributes | kAttrDirectory) : (attributes & ~kAttrDirectory);
  return true;
}

bool FakeFileSystem::Exists(const std::string& path) const {
  const std::lock_guard<std::recursive_mutex> lock(mutex_);
  return Find(path) != nullptr;
}

bool FakeFileSystem::IsFolder(const std::string& path) const {
  const std::lock_guard<std::recursive_mutex> lock(mutex_);
  const Node* node = Find(path);
  return node != nullptr && node->IsFolder();
}

bool FakeFileSystem::IsFile(const std::string& path) const {
  const std::lock_guard<std::recursive_mutex> lock(mutex_);
  const Node* node = Find(path);
  return node != nullptr && !node->IsFolder();
}

std::optional<std::string> FakeFileSystem::Content(const std::string& path) const {
  const std::lock_guard<std::recursive_mutex> lock(mutex_);
  const Node* node = Find(path);
  if (node == nullptr || node->IsFolder()) return std::nullopt;
  return std::string(node->file->bytes.begin(), node->file->bytes.end());
}

void FakeFileSystem::Collect(const Node& node, const std::string& prefix, std::vector<const Node*>* nodes,
                             std::vector<std::string>* paths) const {
  const std::string path = prefix + node.name + (node.IsFolder() ? "\\" : "");
  nodes->push_back(&node);
  paths->push_back(path);
  for (const auto& [key, child] : node.children) Collect(*child, path, nodes, paths);
}

std::vector<std::string> FakeFileSystem::Paths() const {
  const std::lock_guard<std::recursive_mutex> lock(mutex_);
  std::vector<const Node*> nodes;
  std::vector<std::string> paths;
  for (const auto& [key, drive] : drives_) Collect(*drive, "", &nodes, &paths);
  return paths;
}

std::string FakeFileSystem::Dump() const {
  const std::lock_guard<std::recursive_mutex> lock(mutex_);
  std::vector<const Node*> nodes;
  std::vector<std::string> paths;
  for (const auto& [key, drive] : drives_) Collect(*drive, "", &nodes, &paths);
  std::ostringstream out;
  for (std::size_t i = 0; i < nodes.size(); ++i) {
    out << paths[i];
    const std::uint32_t a = nodes[i]->attributes;
    std::string flags;
    if (a & kAttrReadOnly) flags += 'R';
    if (a & kAttrHidden) flags += 'H';
    if (a & kAttrSystem) flags += 'S';
    if (a & kAttrReparsePoint) flags += 'L';
    if (!flags.empty()) out << " [" << flags << "]";
    if (!nodes[i]->IsFolder()) out << " (" << nodes[i]->file->bytes.size() << " bytes)";
    out << "\n";
  }
  return out.str();
}

// --- Failures on demand.

void FakeFileSystem::Refuse(Op op, const std::string& path, WriteFailure failure) {
  const std::lock_guard<std::recursive_mutex> lock(mutex_);
  if (const auto resolved = Resolve(path)) refusals_[{op, Key(*resolved)}] = failure;
}

void FakeFileSystem::FillDiskAfter(std::uint64_t bytes) {
  const std::lock_guard<std::recursive_mutex> lock(mutex_);
  spaceLeft_ = bytes;
}

std::uint64_t FakeFileSystem::BytesWritten() const {
  const std::lock_guard<std::recursive_mutex> lock(mutex_);
  return bytesWritten_;
}

void FakeFileSystem::Allow(Op op, const std::string& path) {
  const std::lock_guard<std::recursive_mutex> lock(mutex_);
  if (const auto resolved = Resolve(path)) refusals_.erase({op, Key(*resolved)});
}

void FakeFileSystem::FailWrites(const std::string& path) {
  const std::lock_guard<std::recursive_mutex> lock(mutex_);
  const auto resolved = Resolve(path);
  if (!resolved) return;
  failingWrites_.insert(Key(*resolved));
  if (Node* node = Find(*resolved); node != nullptr && node->file) node->file->failWrites = true;
}

std::vector<std::string> FakeFileSystem::CallTexts() const {
  const std::lock_guard<std::recursive_mutex> lock(mutex_);
  std::vector<std::string> texts;
  for (const auto& call : calls_) texts.push_back(call.Text());
  return texts;
}

std::vector<std::string> FakeFileSystem::PathsOf(Op op) const {
  const std::lock_guard<std::recursive_mutex> lock(mutex_);
  std::vector<std::string> paths;
  for (const auto& call : calls_) {
    if (call.op == op) paths.push_back(call.path);
  }
  return paths;
}

// --- The calls for folders other programs may write.

bool FakeFileSystem::ThroughLink(const Resolved& resolved) const {
  const auto drive = drives_.find(Lower(resolved.drive));
  if (drive == drives_.end()) return false;
  const Node* node = drive->second.get();
  for (std::size_t i = 0; i + 1 < resolved.parts.size(); ++i) {
    const auto child = node->children.find(Lower(resolved.parts[i]));
    if (child == node->children.end()) return false;
    node = child->second.get();
    if ((node->attributes & kAttrReparsePoint) != 0) return true;
  }
  return false;
}

bool FakeFileSystem::MakeNewFolder(const std::string& path, NewFolderAccess access, WriteFailure& failure) {
  const std::lock_guard<std::recursive_mutex> lock(mutex_);
  const auto resolved = Resolve(path);
  Node* parent = resolved ? FindParent(*resolved) : nullptr;
  if (parent == nullptr || Find(*resolved) != nullptr || ThroughLink(*resolved) ||
      !ValidName(resolved->parts.back()) || Refused(Op::kMakeNewFolder, resolved)) {
    failure = Refused(Op::kMakeNewFolder, resolved) ? refusals_.at({Op::kMakeNewFolder, Key(*resolved)})
                                                    : WriteFailure::kThisFile;
    return Log(Op::kMakeNewFolder, path, false);
  }
  auto node = std::make_unique<Node>();
  node->name = resolved->parts.back();
  node->attributes = kAttrDirectory;
  parent->children[Lower(node->name)] = std::move(node);
  access_[Key(*resolved)] = access;
  return Log(Op::kMakeNewFolder, path, true);
}

std::unique_ptr<OutputFile> FakeFileSystem::CreateNewFile(const std::string& path, WriteFailure& failure) {
  const std::lock_guard<std::recursive_mutex> lock(mutex_);
  const auto resolved = Resolve(path);
  Node* parent = resolved ? FindParent(*resolved) : nullptr;
  if (parent == nullptr || Find(*resolved) != nullptr || ThroughLink(*resolved) ||
      !ValidName(resolved->parts.back()) || Refused(Op::kCreateNewFile, resolved)) {
    failure = Refused(Op::kCreateNewFile, resolved) ? refusals_.at({Op::kCreateNewFile, Key(*resolved)})
                                                    : WriteFailure::kThisFile;
    Log(Op::kCreateNewFile, path, false);
    return nullptr;
  }
  auto made = std::make_unique<Node>();
  made->name = resolved->parts.back();
  made->attributes = kAttrArchive;
  made->file = std::make_shared<FileData>();
  made->file->id = nextFileId_++;
  made->file->failWrites = failingWrites_.count(Key(*resolved)) != 0;
  auto data = made->file;
  parent->children[Lower(made->name)] = std::move(made);
  Log(Op::kCreateNewFile, path, true);
  return std::make_unique<FakeOutputFile>(*this, path, std::move(data), openFiles_);
}

std::unique_ptr<HeldFile> FakeFileSystem::HoldPlainFile(const std::string& path) {
  const std::lock_guard<std::recursive_mutex> lock(mutex_);
  const auto resolved = Resolve(path);
  Node* node = resolved ? Find(*resolved) : nullptr;
  if (node == nullptr || node->IsFolder() || ThroughLink(*resolved) ||
      (node->attributes & kAttrReparsePoint) != 0 || node->file->names != 1 || node->file->writers > 0 ||
      Refused(Op::kHoldPlainFile, resolved)) {
    Log(Op::kHoldPlainFile, path, false);
    return nullptr;
  }
  if (node->file->id == 0) node->file->id = nextFileId_++;
  Log(Op::kHoldPlainFile, path, true);
  return std::make_unique<HeldFile>(std::make_unique<FakeInputFile>(*this, node->file, openFiles_),
                                    FileId{1, node->file->id});
}

bool FakeFileSystem::IsPlain(const std::string& path) {
  const std::lock_guard<std::recursive_mutex> lock(mutex_);
  const auto resolved = Resolve(path);
  const Node* node = resolved ? Find(*resolved) : nullptr;
  const bool plain = node != nullptr && !ThroughLink(*resolved) &&
                     (node->attributes & kAttrReparsePoint) == 0 &&
                     (node->IsFolder() || node->file->names == 1) && !Refused(Op::kIsPlain, resolved);
  return Log(Op::kIsPlain, path, plain);
}

bool FakeFileSystem::ReplaceByRename(const std::string& from, const std::string& to) {
  const std::lock_guard<std::recursive_mutex> lock(mutex_);
  const auto source = Resolve(from);
  const auto target = Resolve(to);
  Node* node = source ? Find(*source) : nullptr;
  Node* parent = source ? FindParent(*source) : nullptr;
  Node* targetParent = target ? FindParent(*target) : nullptr;
  const Node* there = target ? Find(*target) : nullptr;
  const auto call = [&](bool ok) { return Log(Op::kReplaceByRename, from + " -> " + to, ok); };
  if (node == nullptr || parent == nullptr || parent != targetParent || node->IsFolder() ||
      (node->attributes & kAttrReparsePoint) != 0 || node->file->names != 1 || ThroughLink(*source) ||
      node->file->readers > 0 || node->file->writers > 0 || Refused(Op::kReplaceByRename, target) ||
      (there != nullptr && there->IsFolder() && (there->attributes & kAttrReparsePoint) == 0)) {
    return call(false);
  }
  auto moved = std::move(parent->children.at(Lower(source->parts.back())));
  parent->children.erase(Lower(source->parts.back()));
  if (there != nullptr && there->file) --there->file->names;  // the name goes, not the file it named
  moved->name = target->parts.back();
  parent->children[Lower(moved->name)] = std::move(moved);
  return call(true);
}

bool FakeFileSystem::AddHardLink(const std::string& existing, const std::string& path) {
  const std::lock_guard<std::recursive_mutex> lock(mutex_);
  Node* node = Find(existing);
  const auto resolved = Resolve(path);
  if (node == nullptr || node->IsFolder() || !resolved || resolved->parts.empty()) return false;
  Node* parent = Ensure(*resolved, resolved->parts.size() - 1);
  auto link = std::make_unique<Node>();
  link->name = resolved->parts.back();
  link->attributes = node->attributes;
  link->file = node->file;
  ++node->file->names;
  parent->children[Lower(link->name)] = std::move(link);
  return true;
}

std::optional<FileSystem::NewFolderAccess> FakeFileSystem::AccessOf(const std::string& path) const {
  const std::lock_guard<std::recursive_mutex> lock(mutex_);
  const auto resolved = Resolve(path);
  if (!resolved || Find(*resolved) == nullptr) return std::nullopt;
  const auto found = access_.find(Key(*resolved));
  if (found == access_.end()) return std::nullopt;
  return found->second;
}

std::optional<FileId> FakeFileSystem::IdOf(const std::string& path) const {
  const std::lock_guard<std::recursive_mutex> lock(mutex_);
  const Node* node = Find(path);
  if (node == nullptr || node->IsFolder() || node->file->id == 0) return std::nullopt;
  return FileId{1, node->file->id};
}

// --- Held folders: reached from the drive down through folders that are no links, kept in place
// while held, their calls going through the fake's own port calls.

namespace {

bool IsSingleName(const std::string& name) {
  return !name.empty() && name != "." && name != ".." && name.find_first_of("\\/:") == std::string::npos;
}

}  // namespace

class FakeHeldFolder final : public HeldFolder {
 public:
  FakeHeldFolder(FakeFileSystem& files, FakeFileSystem::Node* node, std::string path)
      : files_(files), node_(node), path_(std::move(path)), held_(files.heldFolders_) {
    ++node_->heldAsFolder;
    ++*held_;
  }
  ~FakeHeldFolder() override {
    const std::lock_guard<std::recursive_mutex> lock(files_.mutex_);
    --node_->heldAsFolder;
    --*held_;
  }

  const std::string& Path() const override { return path_; }
  bool StillInPlace() override {
    const std::lock_guard<std::recursive_mutex> lock(files_.mutex_);
    return files_.Find(path_) == node_;
  }

  std::unique_ptr<HeldFolder> OpenFolder(const std::string& name) override {
    if (!IsSingleName(name)) return nullptr;
    return files_.HoldFolder(Below(name));
  }
  std::unique_ptr<HeldFolder> MakeFolder(const std::string& name, NewFolderAccess access,
                                         WriteFailure& failure) override {
    failure = WriteFailure::kThisFile;
    if (!IsSingleName(name) || !files_.MakeNewFolder(Below(name), access, failure)) return nullptr;
    return files_.HoldFolder(Below(name));
  }
  std::unique_ptr<OutputFile> CreateNewFile(const std::string& name, WriteFailure& failure) override {
    failure = WriteFailure::kThisFile;
    if (!IsSingleName(name)) return nullptr;
    return files_.CreateNewFile(Below(name), failure);
  }
  std::unique_ptr<HeldFile> HoldFile(const std::string& name) override {
    if (!IsSingleName(name)) return nullptr;
    return files_.HoldPlainFile(Below(name));
  }
  bool RemoveFile(const std::string& name) override {
    return IsSingleName(name) && files_.RemoveFile(Below(name));
  }
  bool RemoveFolder(const std::string& name) override {
    return IsSingleName(name) && files_.RemoveFolder(Below(name));
  }

 private:
  std::string Below(const std::string& name) const {
    return (path_.back() == '\\' ? path_ : path_ + "\\") + name;
  }

  FakeFileSystem& files_;
  FakeFileSystem::Node* node_;
  std::string path_;
  std::shared_ptr<int> held_;
};

std::unique_ptr<HeldFolder> FakeFileSystem::HoldFolder(const std::string& path) {
  const std::lock_guard<std::recursive_mutex> lock(mutex_);
  const auto resolved = Resolve(path);
  Node* node = resolved ? Find(*resolved) : nullptr;
  if (node == nullptr || !node->IsFolder() || (node->attributes & kAttrReparsePoint) != 0 ||
      ThroughLink(*resolved) || Refused(Op::kHoldFolder, resolved)) {
    Log(Op::kHoldFolder, path, false);
    return nullptr;
  }
  // The names as they are stored, as the system spells the folder it holds.
  std::string spelled = resolved->drive;
  const Node* at = drives_.at(Lower(resolved->drive)).get();
  for (const auto& part : resolved->parts) {
    at = at->children.at(Lower(part)).get();
    spelled += "\\" + at->name;
  }
  if (resolved->parts.empty()) spelled += "\\";
  Log(Op::kHoldFolder, path, true);
  return std::make_unique<FakeHeldFolder>(*this, node, spelled);
}

std::optional<bool> FakeFileSystem::UsersCanChange(const std::string& path) {
  const std::lock_guard<std::recursive_mutex> lock(mutex_);
  const auto resolved = Resolve(path);
  if (!resolved) return std::nullopt;
  const auto found = usersCanChange_.find(Key(*resolved));
  return found == usersCanChange_.end() ? std::nullopt : found->second;
}

void FakeFileSystem::SetUsersCanChange(const std::string& path, std::optional<bool> canChange) {
  const std::lock_guard<std::recursive_mutex> lock(mutex_);
  if (const auto resolved = Resolve(path)) usersCanChange_[Key(*resolved)] = canChange;
}

std::optional<bool> FakeFileSystem::UserMayChange(const std::string& path) {
  const std::lock_guard<std::recursive_mutex> lock(mutex_);
  auto resolved = Resolve(path);
  if (!resolved) return std::nullopt;
  // The nearest folder set, at the path or above it.
  for (Resolved level = *resolved;; level.parts.pop_back()) {
    const auto found = userMayChange_.find(Key(level));
    if (found != userMayChange_.end()) return found->second;
    if (level.parts.empty()) break;
  }
  // The system's own folders, and the users' folder but for the user's own profile.
  const std::string key = Key(*resolved);
  const std::string profile = Lower(kUserProfile);
  const auto atOrBelow = [&key](const std::string& folder) {
    return key == folder || key.rfind(folder + "\\", 0) == 0;
  };
  if (atOrBelow(profile)) return true;
  if (resolved->parts.empty()) return false;
  for (const char* system :
       {"\\windows", "\\program files", "\\program files (x86)", "\\programdata", "\\users"}) {
    if (atOrBelow(Lower(resolved->drive) + system)) return false;
  }
  return true;
}

void FakeFileSystem::SetUserMayChange(const std::string& path, std::optional<bool> mayChange) {
  const std::lock_guard<std::recursive_mutex> lock(mutex_);
  if (const auto resolved = Resolve(path)) userMayChange_[Key(*resolved)] = mayChange;
}

// --- Power cuts: a journal of the folders' entries, and each file's durable bytes.

namespace {

using Tree = std::map<std::string, std::unique_ptr<FakeFileSystem::Node>>;

bool ChangesEntries(FakeFileSystem::Op op) {
  using Op = FakeFileSystem::Op;
  switch (op) {
    case Op::kRemoveFile:
    case Op::kRemoveFolder:
    case Op::kMakeFolder:
    case Op::kCreateForWrite:
    case Op::kMakeNewFolder:
    case Op::kCreateNewFile:
    case Op::kReplaceByRename:
    case Op::kRename:
      return true;
    default:
      return false;
  }
}

// The entries copied; the files' data shared, as a cut loses data by file, not by entry.
std::unique_ptr<FakeFileSystem::Node> CopyNode(const FakeFileSystem::Node& node) {
  auto copy = std::make_unique<FakeFileSystem::Node>();
  copy->name = node.name;
  copy->attributes = node.attributes;
  copy->file = node.file;
  for (const auto& [key, child] : node.children) copy->children[key] = CopyNode(*child);
  return copy;
}

Tree CopyTree(const Tree& tree) {
  Tree copy;
  for (const auto& [key, drive] : tree) copy[key] = CopyNode(*drive);
  return copy;
}

void EachFile(const FakeFileSystem::Node& node, const std::string& path,
              const std::function<void(FakeFileSystem::FileData&, const std::string&)>& visit) {
  const std::string here = path.empty() ? node.name : path + "\\" + node.name;
  if (node.file) visit(*node.file, here);
  for (const auto& [key, child] : node.children) EachFile(*child, here, visit);
}

}  // namespace

void FakeFileSystem::TrackDurability() {
  const std::lock_guard<std::recursive_mutex> lock(mutex_);
  MakeDurable();
}

void FakeFileSystem::MakeDurable() {
  const std::lock_guard<std::recursive_mutex> lock(mutex_);
  for (const auto& [key, drive] : drives_)
    EachFile(*drive, "", [](FileData& file, const std::string&) { file.durable = file.bytes; });
  journal_.clear();
  journal_.push_back(CopyTree(drives_));
}

void FakeFileSystem::Journal(Op op, bool ok) {
  if (!ok) return;
  if (op == Op::kFlushVolume) {
    MakeDurable();  // the fake has one volume's worth of disk: every drive is flushed together
  } else if (op == Op::kRename) {
    journal_.clear();  // written through, and the journal keeps its order
    journal_.push_back(CopyTree(drives_));
  } else if (ChangesEntries(op)) {
    journal_.push_back(CopyTree(drives_));
  }
}

std::string FakeFileSystem::CutPower(std::mt19937_64& random) {
  const std::lock_guard<std::recursive_mutex> lock(mutex_);
  if (journal_.empty()) return "";
  std::ostringstream lost;
  const std::size_t kept = std::uniform_int_distribution<std::size_t>(0, journal_.size() - 1)(random);
  if (kept + 1 < journal_.size())
    lost << "the journal's last " << journal_.size() - 1 - kept << " entry changes undone\n";
  drives_ = CopyTree(journal_[kept]);
  for (const auto& [key, drive] : drives_) {
    EachFile(*drive, "", [&](FileData& file, const std::string& path) {
      if (file.bytes == file.durable) return;
      switch (std::uniform_int_distribution<int>(0, 2)(random)) {
        case 0:
          return;  // it reached the disk
        case 1:
          file.bytes = file.durable;
          lost << path << ": its new data lost\n";
          return;
        default: {
          const std::size_t size = file.bytes.empty() ? 0
                                                      : std::uniform_int_distribution<std::size_t>(
                                                            0, file.bytes.size() - 1)(random);
          file.bytes.resize(size);
          lost << path << ": cut short to " << size << " bytes\n";
        }
      }
    });
  }
  MakeDurable();
  return lost.str();
}

}  // namespace qf

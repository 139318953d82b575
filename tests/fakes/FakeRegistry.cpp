#include "fakes/FakeRegistry.h"

#include <algorithm>
#include <cstdio>
#include <stdexcept>
#include <utility>

#include "fakes/CaseFold.h"

namespace qf {

namespace {

constexpr long kErrorBadPathname = 161;
constexpr long kErrorKeyDeleted = 1018;

std::string Fold(std::string_view text) { return FoldCase(text); }

// Splits "a\\b\\c"; one trailing separator names the key itself ("a\\" is "a"), any other empty part
// makes the whole path invalid (nullopt). "" gives no parts.
std::optional<std::vector<std::string>> SplitStrict(std::string path) {
  std::vector<std::string> parts;
  if (path.size() > 1 && path.back() == '\\') path.pop_back();
  if (path.empty()) return parts;
  size_t start = 0;
  while (true) {
    const size_t end = path.find('\\', start);
    std::string part = path.substr(start, end == std::string::npos ? std::string::npos : end - start);
    if (part.empty()) return std::nullopt;
    parts.push_back(std::move(part));
    if (end == std::string::npos) return parts;
    start = end + 1;
  }
}

// The 32-bit view of a path below HKEY_LOCAL_MACHINE, as 64-bit Windows redirects it:
// "SOFTWARE\\x" is "SOFTWARE\\WOW6432Node\\x"; other keys are shared by both views.
std::string In32BitView(const std::string& path) {
  const size_t end = path.find('\\');
  if (Fold(path.substr(0, end)) != "software") return path;
  return path.substr(0, end) + "\\WOW6432Node" + (end == std::string::npos ? "" : path.substr(end));
}

bool IsText(std::uint32_t type) { return type == kRegSz || type == kRegExpandSz; }

// A text as the system stores it: up to the first zero byte of what it was given, then one zero.
std::vector<std::uint8_t> TextAsStored(const std::vector<std::uint8_t>& data) {
  std::vector<std::uint8_t> text(data.begin(), std::find(data.begin(), data.end(), std::uint8_t{0}));
  text.push_back(0);
  return text;
}

// The helpers' paths: lenient about stray separators.
std::vector<std::string> SplitLenient(const std::string& path) {
  std::vector<std::string> parts;
  size_t start = 0;
  while (start <= path.size()) {
    const size_t end = path.find('\\', start);
    const size_t stop = end == std::string::npos ? path.size() : end;
    if (stop > start) parts.push_back(path.substr(start, stop - start));
    if (end == std::string::npos) break;
    start = end + 1;
  }
  return parts;
}

std::string Hex(const std::vector<std::uint8_t>& data) {
  std::string hex;
  char byte[3];
  for (std::uint8_t b : data) {
    std::snprintf(byte, sizeof byte, "%02x", b);
    hex += byte;
  }
  return hex;
}

std::string TextOf(const std::vector<std::uint8_t>& data) {
  std::string text(data.begin(), data.end());
  const auto zero = text.find('\0');
  if (zero != std::string::npos) text.resize(zero);
  return text;
}

std::string Shown(std::uint32_t type, const std::vector<std::uint8_t>& data) {
  switch (type) {
    case kRegDword:
      if (data.size() == 4) {
        const std::uint32_t number =
            data[0] | (data[1] << 8) | (data[2] << 16) | (static_cast<std::uint32_t>(data[3]) << 24);
        return "dword:" + std::to_string(number);
      }
      return "dword-bytes:" + Hex(data);
    case kRegSz:
      return "sz:" + TextOf(data);
    case kRegExpandSz:
      return "expand_sz:" + TextOf(data);
    case kRegBinary:
      return "binary:" + Hex(data);
    default:
      return "type" + std::to_string(type) + ":" + Hex(data);
  }
}

}  // namespace

struct FakeRegistry::Node {
  std::string name;  // as spelled when created; the hive's short name for a root
  std::weak_ptr<Node> parent;
  std::map<std::string, std::shared_ptr<Node>> children;        // folded name -> key
  std::map<std::string, std::pair<std::string, Value>> values;  // folded name -> (spelling, value)
  bool deleted = false;
};

FakeRegistry::FakeRegistry() {
  currentUserHandle_.node = std::make_shared<Node>();
  currentUserHandle_.node->name = currentUserHandle_.shownPath = "HKCU";
  localMachineHandle_.node = std::make_shared<Node>();
  localMachineHandle_.node->name = localMachineHandle_.shownPath = "HKLM";
}

FakeRegistry::~FakeRegistry() = default;

// --- Helpers' paths ----------------------------------------------------------------------------

// "HKEY_LOCAL_MACHINE\\Software\\" -> "hklm\\software": the form refusals are matched in.
std::string FakeRegistry::Canonical(const std::string& keyPath) {
  const std::vector<std::string> parts = SplitLenient(keyPath);
  std::string canonical = HiveOf(parts, keyPath) == Hive::kLocalMachine ? "hklm" : "hkcu";
  for (size_t i = 1; i < parts.size(); ++i) canonical += "\\" + Fold(parts[i]);
  return canonical;
}

FakeRegistry::Hive FakeRegistry::HiveOf(const std::vector<std::string>& parts, const std::string& keyPath) {
  const std::string hive = parts.empty() ? std::string() : Fold(parts[0]);
  if (hive == "hklm" || hive == "hkey_local_machine") return Hive::kLocalMachine;
  if (hive == "hkcu" || hive == "hkey_current_user") return Hive::kCurrentUser;
  // A typo in a test's path must not pass silently as a missing key.
  throw std::invalid_argument("FakeRegistry: a path starts with HKLM or HKCU, not: " + keyPath);
}

std::shared_ptr<FakeRegistry::Node> FakeRegistry::Walk(const std::string& keyPath, bool create) const {
  const std::vector<std::string> parts = SplitLenient(keyPath);
  std::shared_ptr<Node> node =
      HiveOf(parts, keyPath) == Hive::kLocalMachine ? localMachineHandle_.node : currentUserHandle_.node;
  for (size_t i = 1; i < parts.size(); ++i) {
    auto found = node->children.find(Fold(parts[i]));
    if (found == node->children.end()) {
      if (!create) return nullptr;
      auto child = std::make_shared<Node>();
      child->name = parts[i];
      child->parent = node;
      found = node->children.emplace(Fold(parts[i]), std::move(child)).first;
    }
    node = found->second;
  }
  return node;
}

std::string FakeRegistry::FullPath(const Node& node) const {
  std::string path = node.name;
  for (auto parent = node.parent.lock(); parent; parent = parent->parent.lock()) {
    path = parent->name + "\\" + path;
  }
  return path;
}

void FakeRegistry::AddKey(const std::string& keyPath) { Walk(keyPath, true); }

void FakeRegistry::PutValue(const std::string& keyPath, const std::string& name, std::uint32_t type,
                            std::vector<std::uint8_t> data) {
  auto node = Walk(keyPath, true);
  auto& slot = node->values[Fold(name)];
  if (slot.first.empty()) slot.first = name;
  slot.second = Value{type, std::move(data)};
}

void FakeRegistry::PutDword(const std::string& keyPath, const std::string& name, std::uint32_t number) {
  PutValue(keyPath, name, kRegDword,
           {static_cast<std::uint8_t>(number), static_cast<std::uint8_t>(number >> 8),
            static_cast<std::uint8_t>(number >> 16), static_cast<std::uint8_t>(number >> 24)});
}

void FakeRegistry::PutText(const std::string& keyPath, const std::string& name, const std::string& text,
                           std::uint32_t type) {
  std::vector<std::uint8_t> data(text.begin(), text.end());
  data.push_back(0);
  PutValue(keyPath, name, type, std::move(data));
}

bool FakeRegistry::KeyExists(const std::string& keyPath) const { return Walk(keyPath, false) != nullptr; }

std::optional<FakeRegistry::Value> FakeRegistry::FindValue(const std::string& keyPath,
                                                           const std::string& name) const {
  auto node = Walk(keyPath, false);
  if (!node) return std::nullopt;
  auto found = node->values.find(Fold(name));
  if (found == node->values.end()) return std::nullopt;
  return found->second.second;
}

std::optional<std::string> FakeRegistry::Text(const std::string& keyPath, const std::string& name) const {
  auto value = FindValue(keyPath, name);
  if (!value || (value->type != kRegSz && value->type != kRegExpandSz)) return std::nullopt;
  return TextOf(value->data);
}

std::optional<std::uint32_t> FakeRegistry::Dword(const std::string& keyPath, const std::string& name) const {
  auto value = FindValue(keyPath, name);
  if (!value || value->type != kRegDword || value->data.size() != 4) return std::nullopt;
  const auto& d = value->data;
  return d[0] | (d[1] << 8) | (d[2] << 16) | (static_cast<std::uint32_t>(d[3]) << 24);
}

std::vector<std::string> FakeRegistry::SubkeyNames(const std::string& keyPath) const {
  std::vector<std::string> names;
  if (auto node = Walk(keyPath, false)) {
    for (const auto& [folded, child] : node->children) names.push_back(child->name);
  }
  return names;
}

std::vector<std::string> FakeRegistry::ValueNames(const std::string& keyPath) const {
  std::vector<std::string> names;
  if (auto node = Walk(keyPath, false)) {
    for (const auto& [folded, value] : node->values) names.push_back(value.first);
  }
  return names;
}

std::string FakeRegistry::Dump() const {
  std::string out;
  auto dump = [&out](auto& self, const Node& node, int depth) -> void {
    out += std::string(2 * depth, ' ') + node.name + "\n";
    for (const auto& [folded, value] : node.values) {
      out += std::string(2 * depth + 2, ' ') + value.first + " = " +
             Shown(value.second.type, value.second.data) + "\n";
    }
    for (const auto& [folded, child] : node.children) self(self, *child, depth + 1);
  };
  dump(dump, *currentUserHandle_.node, 0);
  dump(dump, *localMachineHandle_.node, 0);
  return out;
}

// --- Handles and refusals ----------------------------------------------------------------------

int FakeRegistry::OpenHandleCount() const { return static_cast<int>(handles_.size()); }

std::vector<std::string> FakeRegistry::OpenHandlePaths() const {
  std::vector<std::string> paths;
  for (const auto& [key, handle] : handles_) paths.push_back(handle.shownPath);
  return paths;
}

void FakeRegistry::RefuseOpen(const std::string& keyPath, long error) {
  refusedOpens_[Canonical(keyPath)] = error;
}

void FakeRegistry::RefuseCreate(const std::string& keyPath, long error) {
  refusedCreates_[Canonical(keyPath)] = error;
}

void FakeRegistry::RefuseWriteNumber(int n, long error) { refusedWriteNumbers_[n] = error; }

void FakeRegistry::RefuseWriteOf(const std::string& valueName, const std::string& keyPath, long error) {
  refusedWrites_.push_back({Fold(valueName), keyPath.empty() ? std::string() : Canonical(keyPath), error});
}

void FakeRegistry::RefuseDelete(const std::string& keyPath, long error) {
  refusedDeletes_[Canonical(keyPath)] = error;
}

void FakeRegistry::RefuseEnum(const std::string& keyPath, std::uint32_t index, long error) {
  refusedEnums_[{Canonical(keyPath), index}] = error;
}

void FakeRegistry::ClearRefusals() {
  refusedOpens_.clear();
  refusedCreates_.clear();
  refusedDeletes_.clear();
  refusedWriteNumbers_.clear();
  refusedWrites_.clear();
  refusedEnums_.clear();
}

std::vector<std::string> FakeRegistry::LogOf(std::initializer_list<std::string_view> verbs) const {
  std::vector<std::string> entries;
  for (const std::string& entry : log_) {
    const std::string_view verb = std::string_view(entry).substr(0, entry.find(' '));
    for (std::string_view wanted : verbs) {
      if (verb == wanted) {
        entries.push_back(entry);
        break;
      }
    }
  }
  return entries;
}

// --- RegistryApi -------------------------------------------------------------------------------

long FakeRegistry::Logged(std::string entry, long status) {
  if (status != kErrorSuccess) entry += " -> error " + std::to_string(status);
  log_.push_back(std::move(entry));
  return status;
}

const FakeRegistry::Handle* FakeRegistry::Find(RegKey key) {
  // The hives are predefined handles: always open, never counted.
  if (key == kHkeyCurrentUser) return &currentUserHandle_;
  if (key == kHkeyLocalMachine || key == kHkeyLocalMachine32) return &localMachineHandle_;
  auto found = handles_.find(key);
  if (found == handles_.end()) {
    ++invalidHandleUses_;
    return nullptr;
  }
  return &found->second;
}

long FakeRegistry::OpenOrCreate(const char* verb, RegKey parent, const std::string& givenPath, bool create,
                                RegKey& opened) {
  const std::string path = parent == kHkeyLocalMachine32 ? In32BitView(givenPath) : givenPath;
  const Handle* from = Find(parent);
  if (!from) return Logged(std::string(verb) + " <invalid handle>\\" + path, kErrorInvalidHandle);
  const std::string shown = from->shownPath + (path.empty() ? "" : "\\" + path);
  if (from->node->deleted) return Logged(verb + (" " + shown), kErrorKeyDeleted);
  const auto parts = SplitStrict(path);
  if (!parts) return Logged(verb + (" " + shown), kErrorBadPathname);

  std::string target = Fold(FullPath(*from->node));
  for (const std::string& part : *parts) target += "\\" + Fold(part);
  const auto& refusals = create ? refusedCreates_ : refusedOpens_;
  if (auto refused = refusals.find(target); refused != refusals.end()) {
    return Logged(verb + (" " + shown), refused->second);
  }

  std::shared_ptr<Node> node = from->node;
  for (const std::string& part : *parts) {
    auto found = node->children.find(Fold(part));
    if (found == node->children.end()) {
      if (!create) return Logged(verb + (" " + shown), kErrorFileNotFound);
      auto child = std::make_shared<Node>();
      child->name = part;
      child->parent = node;
      found = node->children.emplace(Fold(part), std::move(child)).first;
    }
    node = found->second;
  }
  opened = nextHandle_++;
  handles_[opened] = Handle{node, shown};
  return Logged(verb + (" " + shown), kErrorSuccess);
}

long FakeRegistry::OpenKey(RegKey parent, const std::string& path, RegKey& opened) {
  return OpenOrCreate("open", parent, path, false, opened);
}

long FakeRegistry::CreateKey(RegKey parent, const std::string& path, RegKey& opened) {
  return OpenOrCreate("create", parent, path, true, opened);
}

void FakeRegistry::CloseKey(RegKey key) {
  if (key == kHkeyCurrentUser || key == kHkeyLocalMachine || key == kHkeyLocalMachine32) {
    Logged("close " + Find(key)->shownPath, kErrorSuccess);
    return;
  }
  auto found = handles_.find(key);
  if (found == handles_.end()) {
    ++invalidHandleUses_;
    Logged("close <invalid handle>", kErrorInvalidHandle);
    return;
  }
  Logged("close " + found->second.shownPath, kErrorSuccess);
  handles_.erase(found);
}

long FakeRegistry::QueryValue(RegKey key, const std::string& name, std::uint32_t& type,
                              std::vector<std::uint8_t>& data) {
  const std::string entry = "query " + name;
  const Handle* handle = Find(key);
  if (!handle) return Logged(entry, kErrorInvalidHandle);
  if (handle->node->deleted) return Logged(entry, kErrorKeyDeleted);
  auto found = handle->node->values.find(Fold(name));
  if (found == handle->node->values.end()) return Logged(entry, kErrorFileNotFound);
  type = found->second.second.type;
  // Set up through the helpers, a text may lack its zero, as the system's own values may; it comes
  // back with one, and one stored with no bytes comes back empty.
  const Value& value = found->second.second;
  data = IsText(type) && !value.data.empty() ? TextAsStored(value.data) : value.data;
  return Logged(entry, kErrorSuccess);
}

long FakeRegistry::SetValue(RegKey key, const std::string& name, std::uint32_t type,
                            const std::vector<std::uint8_t>& data) {
  const int number = ++writeCount_;
  const std::string entry = "set " + name + "=" + Shown(type, data);
  const Handle* handle = Find(key);
  if (!handle) return Logged(entry, kErrorInvalidHandle);
  if (handle->node->deleted) return Logged(entry, kErrorKeyDeleted);
  if (auto refused = refusedWriteNumbers_.find(number); refused != refusedWriteNumbers_.end()) {
    return Logged(entry, refused->second);
  }
  const std::string keyPath = Fold(FullPath(*handle->node));
  for (const WriteRefusal& refusal : refusedWrites_) {
    if (refusal.valueName == Fold(name) && (refusal.keyPath.empty() || refusal.keyPath == keyPath)) {
      return Logged(entry, refusal.error);
    }
  }
  auto& slot = handle->node->values[Fold(name)];
  if (slot.first.empty()) slot.first = name;
  slot.second = Value{type, IsText(type) ? TextAsStored(data) : data};
  return Logged(entry, kErrorSuccess);
}

long FakeRegistry::DeleteValue(RegKey key, const std::string& name) {
  const std::string entry = "delete value " + name;
  const Handle* handle = Find(key);
  if (!handle) return Logged(entry, kErrorInvalidHandle);
  if (handle->node->deleted) return Logged(entry, kErrorKeyDeleted);
  return Logged(entry, handle->node->values.erase(Fold(name)) != 0 ? kErrorSuccess : kErrorFileNotFound);
}

long FakeRegistry::DeleteKey(RegKey parent, const std::string& givenPath) {
  const std::string path = parent == kHkeyLocalMachine32 ? In32BitView(givenPath) : givenPath;
  const Handle* from = Find(parent);
  if (!from) return Logged("delete <invalid handle>\\" + path, kErrorInvalidHandle);
  const std::string entry = "delete " + from->shownPath + (path.empty() ? "" : "\\" + path);
  if (from->node->deleted) return Logged(entry, kErrorKeyDeleted);
  const auto parts = SplitStrict(path);
  if (!parts) return Logged(entry, kErrorBadPathname);
  // Deleting a hive itself, or the parent handle's own key, is not ours to allow.
  if (parts->empty()) return Logged(entry, kErrorAccessDenied);

  std::shared_ptr<Node> node = from->node;
  for (const std::string& part : *parts) {
    auto found = node->children.find(Fold(part));
    if (found == node->children.end()) return Logged(entry, kErrorFileNotFound);
    node = found->second;
  }
  if (auto refused = refusedDeletes_.find(Fold(FullPath(*node))); refused != refusedDeletes_.end()) {
    return Logged(entry, refused->second);
  }
  if (!node->children.empty()) return Logged(entry, kErrorAccessDenied);
  auto parentNode = node->parent.lock();
  parentNode->children.erase(Fold(node->name));
  node->deleted = true;
  node->parent.reset();
  return Logged(entry, kErrorSuccess);
}

long FakeRegistry::CountSubkeys(RegKey key, std::uint32_t& count) {
  const Handle* handle = Find(key);
  if (!handle) return Logged("subkeys <invalid handle>", kErrorInvalidHandle);
  const std::string entry = "subkeys " + handle->shownPath;
  if (handle->node->deleted) return Logged(entry, kErrorKeyDeleted);
  count = static_cast<std::uint32_t>(handle->node->children.size());
  return Logged(entry, kErrorSuccess);
}

long FakeRegistry::EnumKey(RegKey key, std::uint32_t index, std::string& name) {
  const Handle* handle = Find(key);
  if (!handle) return Logged("enum <invalid handle> #" + std::to_string(index), kErrorInvalidHandle);
  const std::string entry = "enum " + handle->shownPath + " #" + std::to_string(index);
  if (handle->node->deleted) return Logged(entry, kErrorKeyDeleted);
  if (auto refused = refusedEnums_.find({Fold(FullPath(*handle->node)), index});
      refused != refusedEnums_.end()) {
    return Logged(entry, refused->second);
  }
  if (index >= handle->node->children.size()) return Logged(entry, kErrorNoMoreItems);
  auto it = handle->node->children.begin();
  std::advance(it, index);
  name = it->second->name;
  return Logged(entry, kErrorSuccess);
}

}  // namespace qf

#include "toolkit/TRegistry.h"

#include <cstdint>
#include <vector>

namespace qf {

namespace {

// The class library's own messages, in its own language: they reach the user unchanged through
// the default error report.
constexpr const char* kSetDataFailed = "Failed to set data for '";
constexpr const char* kGetDataFailed = "Failed to get data for '";
constexpr const char* kInvalidDataType = "Invalid data type for '";

[[noreturn]] void Raise(const char* message, const std::string& name) {
  throw ERegistryException(message + name + "'");
}

// Paths are absolute from the root key; only the one leading separator is dropped.
std::string WithoutLeadingBackslash(const std::string& path) {
  if (!path.empty() && path.front() == '\\') return path.substr(1);
  return path;
}

// Closes the handle that DeleteKey opens for itself, on every way out of its loop.
class ScopedKey {
 public:
  ScopedKey(RegistryApi& api, RegKey key) : api_(api), key_(key) {}
  ~ScopedKey() { api_.CloseKey(key_); }
  ScopedKey(const ScopedKey&) = delete;
  ScopedKey& operator=(const ScopedKey&) = delete;

 private:
  RegistryApi& api_;
  RegKey key_;
};

}  // namespace

TRegistry::TRegistry(RegistryApi& api) : api_(api) {}

TRegistry::~TRegistry() { CloseKey(); }

void TRegistry::SetRootKey(RegKey root) {
  if (root == root_) return;
  CloseKey();
  root_ = root;
}

bool TRegistry::OpenKey(const std::string& path, bool canCreate) {
  const std::string relative = WithoutLeadingBackslash(path);
  RegKey opened = 0;
  const long status =
      canCreate ? api_.CreateKey(root_, relative, opened) : api_.OpenKey(root_, relative, opened);
  if (status != kErrorSuccess) return false;
  CloseKey();
  current_ = opened;
  return true;
}

void TRegistry::CloseKey() {
  if (current_ == 0) return;
  api_.CloseKey(current_);
  current_ = 0;
}

std::string TRegistry::ReadString(const std::string& name) {
  // No key open reads like a missing value: the system would refuse the null handle the same way.
  if (current_ == 0) return {};
  std::uint32_t type = 0;
  std::vector<std::uint8_t> data;
  if (api_.QueryValue(current_, name, type, data) != kErrorSuccess || data.empty()) return {};
  if (type != kRegSz && type != kRegExpandSz) Raise(kInvalidDataType, name);
  std::string text(data.begin(), data.end());
  const auto zero = text.find('\0');
  if (zero != std::string::npos) text.resize(zero);
  return text;
}

bool TRegistry::ReadBool(const std::string& name) {
  if (current_ == 0) Raise(kGetDataFailed, name);
  std::uint32_t type = 0;
  std::vector<std::uint8_t> data;
  // The buffer holds one 32-bit number; anything longer does not fit and the read fails.
  if (api_.QueryValue(current_, name, type, data) != kErrorSuccess || data.size() > 4) {
    Raise(kGetDataFailed, name);
  }
  if (type != kRegDword) Raise(kInvalidDataType, name);
  // A short REG_DWORD fills only the low bytes of a zeroed number.
  std::uint32_t number = 0;
  for (size_t i = 0; i < data.size(); ++i) number |= static_cast<std::uint32_t>(data[i]) << (8 * i);
  return number != 0;
}

void TRegistry::WriteBool(const std::string& name, bool value) {
  Write(name, kRegDword, {static_cast<std::uint8_t>(value ? 1 : 0), 0, 0, 0});
}

void TRegistry::WriteInteger(const std::string& name, std::uint32_t value) {
  Write(name, kRegDword,
        {static_cast<std::uint8_t>(value), static_cast<std::uint8_t>(value >> 8),
         static_cast<std::uint8_t>(value >> 16), static_cast<std::uint8_t>(value >> 24)});
}

void TRegistry::WriteString(const std::string& name, const std::string& value) {
  std::vector<std::uint8_t> data(value.begin(), value.end());
  data.push_back(0);
  Write(name, kRegSz, data);
}

void TRegistry::Write(const std::string& name, std::uint32_t type, const std::vector<std::uint8_t>& data) {
  if (current_ == 0 || api_.SetValue(current_, name, type, data) != kErrorSuccess)
    Raise(kSetDataFailed, name);
}

bool TRegistry::DeleteKey(const std::string& path) {
  const std::string relative = WithoutLeadingBackslash(path);
  // An empty path names the root key itself: never empty a whole hive.
  if (relative.empty()) return false;
  return DeleteTree(root_, relative);
}

bool TRegistry::DeleteTree(RegKey parent, const std::string& relative) {
  RegKey key = 0;
  if (api_.OpenKey(parent, relative, key) == kErrorSuccess) {
    ScopedKey release(api_, key);
    std::uint32_t count = 0;
    if (api_.CountSubkeys(key, count) == kErrorSuccess) {
      // From the last index down, so that each delete leaves the lower indices in place.
      for (std::uint32_t index = count; index-- > 0;) {
        std::string subkey;
        if (api_.EnumKey(key, index, subkey) == kErrorSuccess && !subkey.empty()) DeleteTree(key, subkey);
      }
    }
  }
  return api_.DeleteKey(parent, relative) == kErrorSuccess;
}

}  // namespace qf

#pragma once
// The registry accessor: one root key and at most one open ("current") key.
// Opens and deletes report false; failed reads and writes raise ERegistryException.

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/RegistryApi.h"

namespace qf {

class ERegistryException : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class TRegistry {
 public:
  // Root key HKEY_CURRENT_USER, no key open.
  explicit TRegistry(RegistryApi& api);
  // Release: closes the current key.
  ~TRegistry();
  TRegistry(const TRegistry&) = delete;
  TRegistry& operator=(const TRegistry&) = delete;

  RegKey RootKey() const { return root_; }
  // A different root closes the current key first; the same root changes nothing.
  void SetRootKey(RegKey root);
  bool HasCurrentKey() const { return current_ != 0; }

  // `path` is absolute from the root (its leading "\" is dropped). On success the current key is
  // closed and the new one takes its place; on any failure nothing changes and the result is false.
  bool OpenKey(const std::string& path, bool canCreate);
  void CloseKey();

  // Empty text when there is no such value, no key is open, or the value is empty.
  // A type other than REG_SZ / REG_EXPAND_SZ raises "Invalid data type for '<name>'".
  std::string ReadString(const std::string& name);
  // Raises "Failed to get data for '<name>'" (missing, no key, more than 4 bytes) or
  // "Invalid data type for '<name>'" (not REG_DWORD). True when the number is not 0.
  bool ReadBool(const std::string& name);
  // Raise "Failed to set data for '<name>'" when refused or no key is open.
  void WriteBool(const std::string& name, bool value);
  void WriteString(const std::string& name, const std::string& value);
  // A REG_DWORD, little-endian.
  void WriteInteger(const std::string& name, std::uint32_t value);

  // Deletes the key with all its subkeys; false when it does not exist or cannot be deleted.
  bool DeleteKey(const std::string& path);

 private:
  // Deletes `relative` below `parent`, its subkeys first, on a handle of its own.
  bool DeleteTree(RegKey parent, const std::string& relative);
  // Raises "Failed to set data for '<name>'" when no key is open or the write is refused.
  void Write(const std::string& name, std::uint32_t type, const std::vector<std::uint8_t>& data);

  RegistryApi& api_;
  RegKey root_ = kHkeyCurrentUser;
  RegKey current_ = 0;
};

}  // namespace qf

#pragma once
// An in-memory registry behind the RegistryApi port, for tests.
//
// Two hives, "HKCU" and "HKLM", reached through kHkeyCurrentUser and kHkeyLocalMachine. Below
// kHkeyLocalMachine32 a path is seen as 64-bit Windows shows it to the 32-bit view:
// "SOFTWARE\\x" lands in "HKLM\\SOFTWARE\\WOW6432Node\\x" (and is logged so). Key and
// value names compare case-insensitively (accented letters too, see CaseFold.h), as Windows does,
// and keep the spelling they were created with; subkeys enumerate in name order. It behaves as the
// system does where the accessor can tell (RegistryContract.h holds it to that, and runs the same
// table against the real registry): a key with subkeys cannot be deleted (error 5), a deleted key's
// open handles keep working only for CloseKey (error 1018 otherwise), a closed or unknown handle
// gives error 6, a path with an empty part ("\\SOFTWARE", "a\\\\b") is refused with error 161, one
// trailing separator is taken as none, an empty path opens its parent again. A text value is kept
// up to the first zero byte it was written with, and reads back with one zero byte after it.
//
// Paths given to the helpers below are full: "HKLM\\SOFTWARE\\Tarnwick" ("HKEY_LOCAL_MACHINE\\..."
// and "HKEY_CURRENT_USER\\..." work too), any case. Setting state up through the helpers is neither
// logged nor counted as a write.
//
// The call log has one entry per port call, in order:
//   "open HKLM\\SOFTWARE\\Tarnwick\\Quillfen"     OpenKey   (parent's path + "\\" + path as given)
//   "create HKLM\\SOFTWARE\\Tarnwick"             CreateKey
//   "close HKLM\\SOFTWARE\\Tarnwick"              CloseKey  (the path the handle was opened with)
//   "query Installed"                              QueryValue
//   "set Installed=dword:0"                        SetValue: dword:<decimal>, sz:<text>,
//   "set Path=sz:C:\\Program Files\\Tarnwick"               expand_sz:<text>, binary:<hex>, type<N>:<hex>
//   "delete value Installed"                       DeleteValue
//   "delete HKLM\\SOFTWARE\\Tarnwick\\Quillfen"   DeleteKey
//   "subkeys HKLM\\SOFTWARE\\Tarnwick\\Quillfen"  CountSubkeys
//   "enum HKLM\\SOFTWARE\\Tarnwick\\Quillfen #2"  EnumKey of index 2
// A call that fails has " -> error <code>" appended ("open HKLM\\SOFTWARE\\Nope -> error 2").

#include <cstdint>
#include <initializer_list>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/RegistryApi.h"

namespace qf {

class FakeRegistry : public RegistryApi {
 public:
  struct Value {
    std::uint32_t type = 0;
    std::vector<std::uint8_t> data;
  };

  FakeRegistry();
  ~FakeRegistry() override;

  // --- State: set up ---------------------------------------------------------------------------
  // Each makes the key, and any missing key above it.
  void AddKey(const std::string& keyPath);
  void PutValue(const std::string& keyPath, const std::string& name, std::uint32_t type,
                std::vector<std::uint8_t> data);
  void PutDword(const std::string& keyPath, const std::string& name, std::uint32_t number);
  // The text's bytes and one zero byte, as the system stores a text.
  void PutText(const std::string& keyPath, const std::string& name, const std::string& text,
               std::uint32_t type = kRegSz);

  // --- State: inspect --------------------------------------------------------------------------
  bool KeyExists(const std::string& keyPath) const;
  std::optional<Value> FindValue(const std::string& keyPath, const std::string& name) const;
  // REG_SZ / REG_EXPAND_SZ up to the first zero byte; nullopt when missing or of another type.
  std::optional<std::string> Text(const std::string& keyPath, const std::string& name) const;
  // REG_DWORD of exactly 4 bytes; nullopt otherwise.
  std::optional<std::uint32_t> Dword(const std::string& keyPath, const std::string& name) const;
  // Names as spelled, in enumeration order. Empty when the key does not exist.
  std::vector<std::string> SubkeyNames(const std::string& keyPath) const;
  std::vector<std::string> ValueNames(const std::string& keyPath) const;
  // Every key and value, one a line, indented by depth: handy in a failure message.
  std::string Dump() const;

  // --- Handles ---------------------------------------------------------------------------------
  int OpenHandleCount() const;
  // The paths the open handles were opened with, e.g. to name a leak in a failure message.
  std::vector<std::string> OpenHandlePaths() const;
  // Calls made with a handle that was never opened or was already closed (double close included).
  int InvalidHandleUses() const { return invalidHandleUses_; }

  // --- Refusals (each lasts until ClearRefusals) -----------------------------------------------
  // OpenKey / CreateKey of exactly that key fail, as for a key without full access.
  void RefuseOpen(const std::string& keyPath, long error = kErrorAccessDenied);
  void RefuseCreate(const std::string& keyPath, long error = kErrorAccessDenied);
  // The Nth SetValue call (1-based, counted from construction, refused or not) fails.
  void RefuseWriteNumber(int n, long error = kErrorAccessDenied);
  // Every SetValue of that value name fails; with a keyPath, only in that key.
  void RefuseWriteOf(const std::string& valueName, const std::string& keyPath = "",
                     long error = kErrorAccessDenied);
  // DeleteKey of exactly that key fails.
  void RefuseDelete(const std::string& keyPath, long error = kErrorAccessDenied);
  // EnumKey of that index in that key fails.
  void RefuseEnum(const std::string& keyPath, std::uint32_t index, long error = kErrorAccessDenied);
  void ClearRefusals();

  // SetValue calls so far, refused ones included.
  int WriteCount() const { return writeCount_; }

  // --- Call log --------------------------------------------------------------------------------
  const std::vector<std::string>& Log() const { return log_; }
  // Only the entries whose first word is one of `verbs`, e.g. LogOf({"open", "create", "set", "close"}).
  std::vector<std::string> LogOf(std::initializer_list<std::string_view> verbs) const;
  void ClearLog() { log_.clear(); }

  // --- RegistryApi -----------------------------------------------------------------------------
  long OpenKey(RegKey parent, const std::string& path, RegKey& opened) override;
  long CreateKey(RegKey parent, const std::string& path, RegKey& opened) override;
  void CloseKey(RegKey key) override;
  long QueryValue(RegKey key, const std::string& name, std::uint32_t& type,
                  std::vector<std::uint8_t>& data) override;
  long SetValue(RegKey key, const std::string& name, std::uint32_t type,
                const std::vector<std::uint8_t>& data) override;
  long DeleteValue(RegKey key, const std::string& name) override;
  long DeleteKey(RegKey parent, const std::string& path) override;
  long CountSubkeys(RegKey key, std::uint32_t& count) override;
  long EnumKey(RegKey key, std::uint32_t index, std::string& name) override;

 private:
  struct Node;
  struct Handle {
    std::shared_ptr<Node> node;
    std::string shownPath;  // as logged by the open that made it
  };
  enum class Hive { kCurrentUser, kLocalMachine };
  struct WriteRefusal {
    std::string valueName;  // folded
    std::string keyPath;    // folded full path; empty for any key
    long error;
  };

  long OpenOrCreate(const char* verb, RegKey parent, const std::string& path, bool create, RegKey& opened);
  // Resolves a handle, counting a bad one; nullptr when unknown.
  const Handle* Find(RegKey key);
  static Hive HiveOf(const std::vector<std::string>& parts, const std::string& keyPath);
  static std::string Canonical(const std::string& keyPath);
  std::shared_ptr<Node> Walk(const std::string& keyPath, bool create) const;
  std::string FullPath(const Node& node) const;
  long Logged(std::string entry, long status);

  Handle currentUserHandle_;
  Handle localMachineHandle_;
  std::map<RegKey, Handle> handles_;
  RegKey nextHandle_ = 0x1000;
  int invalidHandleUses_ = 0;
  int writeCount_ = 0;

  std::map<std::string, long> refusedOpens_;    // Canonical path -> error
  std::map<std::string, long> refusedCreates_;  // Canonical path -> error
  std::map<std::string, long> refusedDeletes_;  // Canonical path -> error
  std::map<int, long> refusedWriteNumbers_;     // 1-based write number -> error
  std::vector<WriteRefusal> refusedWrites_;
  std::map<std::pair<std::string, std::uint32_t>, long> refusedEnums_;

  std::vector<std::string> log_;
};

}  // namespace qf

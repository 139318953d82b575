#pragma once
// What the registry accessor and the sequences rely on from the registry port, as one table of cases
// that runs over any adapter: natively over FakeRegistry, and under Wine over the Win32 adapter against
// the real registry, so that the fake cannot drift from what Windows does.

#include <algorithm>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/RegistryApi.h"

namespace qf {

namespace contract {

inline constexpr long kErrorBadPathname = 161;
inline constexpr long kErrorKeyDeleted = 1018;

using Bytes = std::vector<std::uint8_t>;

inline Bytes BytesOf(const std::string& text) { return Bytes(text.begin(), text.end()); }
// A text as the port hands it over: its UTF-8 bytes and one zero byte.
inline Bytes TextBytes(const std::string& text) {
  Bytes bytes = BytesOf(text);
  bytes.push_back(0);
  return bytes;
}

// A key opened for one case, closed when the case ends, whatever it found.
class OpenedKey {
 public:
  OpenedKey(RegistryApi& registry, RegKey parent, const std::string& path, bool create)
      : registry_(registry),
        status_(create ? registry.CreateKey(parent, path, key_) : registry.OpenKey(parent, path, key_)) {}
  ~OpenedKey() { Close(); }
  OpenedKey(const OpenedKey&) = delete;
  OpenedKey& operator=(const OpenedKey&) = delete;

  long status() const { return status_; }
  bool ok() const { return status_ == kErrorSuccess; }
  RegKey key() const { return key_; }
  void Close() {
    if (ok() && !closed_) registry_.CloseKey(key_);
    closed_ = true;
  }

 private:
  RegistryApi& registry_;
  RegKey key_ = 0;
  long status_;
  bool closed_ = false;
};

}  // namespace contract

// Runs every case inside `scratch`, an empty key below `root` that exists, and gives one line per
// case whose outcome differs. `storeTextWithoutZero(name, text)` stores a REG_SZ value in the scratch
// key whose stored bytes lack the terminating zero (not a port call: the system's own values may be
// stored so). Every handle the cases open is closed again.
inline std::vector<std::string> CheckRegistryContract(
    RegistryApi& registry, RegKey root, const std::string& scratch,
    const std::function<void(const std::string&, const std::string&)>& storeTextWithoutZero) {
  using contract::Bytes;
  using contract::BytesOf;
  using contract::kErrorBadPathname;
  using contract::kErrorKeyDeleted;
  using contract::OpenedKey;
  using contract::TextBytes;

  OpenedKey base(registry, root, scratch, false);
  if (!base.ok()) return {"the scratch key opens (error " + std::to_string(base.status()) + ")"};
  const RegKey at = base.key();

  const auto open = [&registry](RegKey parent, const std::string& path) {
    RegKey key = 0;
    const long status = registry.OpenKey(parent, path, key);
    if (status == kErrorSuccess) registry.CloseKey(key);
    return status;
  };
  const auto make = [&registry](RegKey parent, const std::string& path) {
    RegKey key = 0;
    const long status = registry.CreateKey(parent, path, key);
    if (status == kErrorSuccess) registry.CloseKey(key);
    return status == kErrorSuccess;
  };
  struct Read {
    long status = -1;
    std::uint32_t type = 0;
    Bytes data;
    bool operator==(const Read&) const = default;
  };
  const auto query = [&registry](RegKey key, const std::string& name) {
    Read read;
    read.status = registry.QueryValue(key, name, read.type, read.data);
    return read;
  };
  const auto stored = [](std::uint32_t type, Bytes data) {
    return Read{kErrorSuccess, type, std::move(data)};
  };
  // Every subkey name, sorted: the system promises no order of enumeration.
  const auto subkeys = [&registry](RegKey key) {
    std::vector<std::string> names;
    std::string name;
    for (std::uint32_t index = 0; registry.EnumKey(key, index, name) == kErrorSuccess; ++index) {
      names.push_back(name);
    }
    std::sort(names.begin(), names.end());
    return names;
  };
  const Bytes one = {1, 0, 0, 0};

  struct Case {
    std::string name;
    std::function<bool()> holds;
  };
  std::vector<Case> cases = {
      {"a missing key is not opened (error 2)", [&] { return open(at, "nada") == kErrorFileNotFound; }},
      {"a value deleted is gone, its key and the other values stay; a missing one is error 2",
       [&] {
         OpenedKey key(registry, at, "valores", true);
         return key.ok() && registry.SetValue(key.key(), "Installed", kRegDword, one) == kErrorSuccess &&
                registry.SetValue(key.key(), "Path", kRegSz, TextBytes("C:\\x")) == kErrorSuccess &&
                registry.DeleteValue(key.key(), "installed") == kErrorSuccess &&
                query(key.key(), "Installed").status == kErrorFileNotFound &&
                query(key.key(), "Path") == stored(kRegSz, TextBytes("C:\\x")) &&
                registry.DeleteValue(key.key(), "Installed") == kErrorFileNotFound &&
                open(at, "valores") == kErrorSuccess;
       }},
      {"an open makes no missing key above",
       [&] { return open(at, "x\\y") == kErrorFileNotFound && open(at, "x") == kErrorFileNotFound; }},
      {"a create makes the key and every missing key above it, from the root",
       [&] { return make(root, scratch + "\\a\\b\\c") && open(at, "a\\b\\c") == kErrorSuccess; }},
      {"a create of an existing key opens it with its values",
       [&] {
         OpenedKey first(registry, at, "a", true);
         if (!first.ok() || registry.SetValue(first.key(), "Installed", kRegDword, one) != kErrorSuccess) {
           return false;
         }
         OpenedKey again(registry, at, "a", true);
         return again.ok() && query(again.key(), "Installed") == stored(kRegDword, one);
       }},
      {"an opened key allows every change the accessor makes",
       [&] {
         OpenedKey key(registry, at, "a", false);
         std::uint32_t count = 0;
         std::string name;
         return key.ok() &&
                registry.SetValue(key.key(), "Path", kRegSz, TextBytes("C:\\x")) == kErrorSuccess &&
                make(key.key(), "tmp") && registry.CountSubkeys(key.key(), count) == kErrorSuccess &&
                count == 2 && registry.EnumKey(key.key(), 0, name) == kErrorSuccess &&
                registry.DeleteKey(key.key(), "tmp") == kErrorSuccess;
       }},
      {"a missing value is not read (error 2)",
       [&] { return query(at, "nada").status == kErrorFileNotFound; }},
      {"a write replaces a value of another type",
       [&] {
         return registry.SetValue(at, "Cambia", kRegDword, one) == kErrorSuccess &&
                registry.SetValue(at, "Cambia", kRegSz, TextBytes("1")) == kErrorSuccess &&
                query(at, "Cambia") == stored(kRegSz, TextBytes("1")) &&
                registry.SetValue(at, "Cambia", kRegBinary, {7}) == kErrorSuccess &&
                query(at, "Cambia") == stored(kRegBinary, {7});
       }},
      {"a text stored without its zero byte reads back with one",
       [&] {
         storeTextWithoutZero("SinCero", "ab");
         return query(at, "SinCero") == stored(kRegSz, TextBytes("ab"));
       }},
      {"a text stored with no bytes reads back empty",
       [&] {
         storeTextWithoutZero("Vacio", "");
         return query(at, "Vacio") == stored(kRegSz, {});
       }},
      {"value names match whatever their case",
       [&] {
         return registry.SetValue(at, "Installed", kRegDword, one) == kErrorSuccess &&
                query(at, "INSTALLED") == stored(kRegDword, one) &&
                registry.SetValue(at, "installed", kRegDword, {0, 0, 0, 0}) == kErrorSuccess &&
                query(at, "Installed") == stored(kRegDword, {0, 0, 0, 0});
       }},
      {"key names match whatever their case and keep their first spelling",
       [&] {
         OpenedKey key(registry, at, "Mayus", true);
         if (!key.ok() || !make(key.key(), "Sub") || !make(at, "MAYUS\\SUB")) return false;
         const auto top = subkeys(at);
         return open(at, "mayus\\sub") == kErrorSuccess &&
                subkeys(key.key()) == std::vector<std::string>{"Sub"} &&
                std::find(top.begin(), top.end(), "Mayus") != top.end() &&
                std::find(top.begin(), top.end(), "MAYUS") == top.end();
       }},
      {"names outside the code page keep their spelling",
       [&] {
         const std::string name = "Ωmega 日本 ñ";
         OpenedKey key(registry, at, "Unicode\\" + name, true);
         OpenedKey parent(registry, at, "Unicode", false);
         return key.ok() && parent.ok() &&
                registry.SetValue(key.key(), name, kRegSz, TextBytes(name)) == kErrorSuccess &&
                query(key.key(), name) == stored(kRegSz, TextBytes(name)) &&
                subkeys(parent.key()) == std::vector<std::string>{name};
       }},
      {"accented names match whatever their case",
       [&] {
         OpenedKey key(registry, at, "Acentos\\Más", true);
         return key.ok() && registry.SetValue(key.key(), "Versión", kRegDword, one) == kErrorSuccess &&
                open(at, "ACENTOS\\MÁS") == kErrorSuccess &&
                query(key.key(), "VERSIÓN").status == kErrorSuccess;
       }},
      {"a key with subkeys is not deleted (error 5)",
       [&] {
         return registry.DeleteKey(at, "a\\b") == kErrorAccessDenied && open(at, "a\\b\\c") == kErrorSuccess;
       }},
      {"a key without subkeys is deleted",
       [&] {
         return registry.DeleteKey(at, "A\\B\\C") == kErrorSuccess &&
                open(at, "a\\b\\c") == kErrorFileNotFound;
       }},
      {"a missing key is not deleted (error 2)",
       [&] {
         return registry.DeleteKey(at, "nada") == kErrorFileNotFound &&
                registry.DeleteKey(at, "x\\y") == kErrorFileNotFound;
       }},
      {"subkeys are counted and enumerated, then no more items (error 259)",
       [&] {
         if (!make(at, "Lista\\uno") || !make(at, "Lista\\dos") || !make(at, "Lista\\tres")) return false;
         OpenedKey list(registry, at, "Lista", false);
         std::uint32_t count = 0;
         std::string name;
         return list.ok() && registry.CountSubkeys(list.key(), count) == kErrorSuccess && count == 3 &&
                subkeys(list.key()) == std::vector<std::string>{"dos", "tres", "uno"} &&
                registry.EnumKey(list.key(), 3, name) == kErrorNoMoreItems;
       }},
      {"a key with no subkeys counts none and enumerates nothing",
       [&] {
         OpenedKey key(registry, at, "Lista\\uno", false);
         std::uint32_t count = 7;
         std::string name;
         return key.ok() && registry.CountSubkeys(key.key(), count) == kErrorSuccess && count == 0 &&
                registry.EnumKey(key.key(), 0, name) == kErrorNoMoreItems;
       }},
      {"a key opened twice gives two handles that close on their own",
       [&] {
         OpenedKey first(registry, at, "Lista", false);
         OpenedKey second(registry, at, "Lista", false);
         if (!first.ok() || !second.ok() || first.key() == second.key()) return false;
         first.Close();
         std::uint32_t count = 0;
         return registry.CountSubkeys(second.key(), count) == kErrorSuccess && count == 3;
       }},
      {"a closed handle is refused (error 6)",
       [&] {
         OpenedKey key(registry, at, "Lista", false);
         if (!key.ok()) return false;
         const RegKey closed = key.key();
         key.Close();
         std::uint32_t type = 0, count = 0;
         Bytes data;
         std::string name;
         RegKey sub = 0;
         return registry.QueryValue(closed, "Installed", type, data) == kErrorInvalidHandle &&
                registry.SetValue(closed, "Installed", kRegDword, one) == kErrorInvalidHandle &&
                registry.CountSubkeys(closed, count) == kErrorInvalidHandle &&
                registry.EnumKey(closed, 0, name) == kErrorInvalidHandle &&
                registry.OpenKey(closed, "uno", sub) == kErrorInvalidHandle &&
                registry.DeleteKey(closed, "uno") == kErrorInvalidHandle &&
                open(at, "Lista\\uno") == kErrorSuccess;
       }},
      {"a key deleted while open still closes but reaches nothing (error 1018)",
       [&] {
         OpenedKey key(registry, at, "Borrada", true);
         if (!key.ok() || registry.DeleteKey(at, "Borrada") != kErrorSuccess) return false;
         std::uint32_t count = 0;
         std::string name;
         RegKey sub = 0;
         return query(key.key(), "Installed").status == kErrorKeyDeleted &&
                registry.SetValue(key.key(), "Installed", kRegDword, one) == kErrorKeyDeleted &&
                registry.CountSubkeys(key.key(), count) == kErrorKeyDeleted &&
                registry.EnumKey(key.key(), 0, name) == kErrorKeyDeleted &&
                registry.CreateKey(key.key(), "x", sub) == kErrorKeyDeleted &&
                open(at, "Borrada") == kErrorFileNotFound;
       }},
      {"an empty path opens the key itself again",
       [&] {
         OpenedKey same(registry, at, "", false);
         OpenedKey created(registry, at, "", true);
         return same.ok() && created.ok() &&
                registry.SetValue(same.key(), "Propio", kRegDword, one) == kErrorSuccess &&
                query(created.key(), "Propio") == stored(kRegDword, one);
       }},
      {"a path starting with a backslash is refused (error 161)",
       [&] {
         RegKey key = 0;
         return registry.OpenKey(at, "\\Lista", key) == kErrorBadPathname &&
                registry.CreateKey(at, "\\Nueva", key) == kErrorBadPathname &&
                open(at, "Nueva") == kErrorFileNotFound;
       }},
      // One trailing separator is taken as none. (A doubled one is not legal either, but Wine takes it
      // as one while Windows refuses it; the fake keeps the refusal, see its own tests.)
      {"a trailing backslash names the key itself",
       [&] {
         OpenedKey made(registry, at, "Final\\", true);
         const auto names = subkeys(at);
         return open(at, "Lista\\") == kErrorSuccess && made.ok() && open(at, "Final") == kErrorSuccess &&
                std::find(names.begin(), names.end(), "Final") != names.end();
       }},
  };

  // Each value as written, and as the port hands it back.
  struct Stored {
    const char* what;
    std::uint32_t type;
    Bytes written;
    Bytes read;
  };
  const Stored values[] = {
      {"a text", kRegSz, TextBytes("C:\\Juegos\\instalación"), TextBytes("C:\\Juegos\\instalación")},
      {"an empty text", kRegSz, TextBytes(""), TextBytes("")},
      {"a text outside the code page", kRegSz, TextBytes("Ωmega 日本"), TextBytes("Ωmega 日本")},
      {"a text written without its zero byte", kRegSz, BytesOf("ab"), TextBytes("ab")},
      {"a text written with no bytes", kRegSz, {}, TextBytes("")},
      {"a text with a zero inside, up to it", kRegSz, BytesOf(std::string("ab\0cd", 6)), TextBytes("ab")},
      {"an expandable text, unexpanded", kRegExpandSz, TextBytes("%ProgramFiles%\\Tarnwick"),
       TextBytes("%ProgramFiles%\\Tarnwick")},
      {"a number", kRegDword, {2, 0, 0, 0}, {2, 0, 0, 0}},
      {"a short number", kRegDword, {1, 0}, {1, 0}},
      {"binary data with zeros", kRegBinary, {0, 1, 0, 255}, {0, 1, 0, 255}},
      {"empty binary data", kRegBinary, {}, {}},
      {"a type of its own", 11, {1, 2, 3, 4, 5, 6, 7, 8}, {1, 2, 3, 4, 5, 6, 7, 8}},
  };
  for (const Stored& value : values) {
    cases.push_back({std::string("a value reads back with its type: ") + value.what, [&, value] {
                       return registry.SetValue(at, value.what, value.type, value.written) == kErrorSuccess &&
                              query(at, value.what) == stored(value.type, value.read);
                     }});
  }

  std::vector<std::string> failures;
  for (const Case& c : cases) {
    if (!c.holds()) failures.push_back(c.name);
  }
  return failures;
}

}  // namespace qf

#pragma once
// The raw registry, as narrow as the registry accessor needs it.
// Every call returns a Win32 error code: 0 on success, anything else is a failure.
// Texts are UTF-8; the adapter converts at the boundary.

#include <cstdint>
#include <string>
#include <vector>

namespace qf {

using RegKey = std::uintptr_t;
inline constexpr RegKey kHkeyCurrentUser = 0x80000001u;
inline constexpr RegKey kHkeyLocalMachine = 0x80000002u;
// HKEY_LOCAL_MACHINE seen in the 32-bit view (KEY_WOW64_32KEY), where 32-bit programs keep their
// keys on 64-bit Windows. Not a system handle: opens, creates and deletes below it ask for that
// view; keys opened from it are ordinary handles. On 32-bit Windows it is HKEY_LOCAL_MACHINE.
inline constexpr RegKey kHkeyLocalMachine32 = 0x80000102u;

inline constexpr std::uint32_t kRegSz = 1;
inline constexpr std::uint32_t kRegExpandSz = 2;
inline constexpr std::uint32_t kRegBinary = 3;
inline constexpr std::uint32_t kRegDword = 4;

inline constexpr long kErrorSuccess = 0;
inline constexpr long kErrorFileNotFound = 2;
inline constexpr long kErrorAccessDenied = 5;
inline constexpr long kErrorInvalidHandle = 6;
inline constexpr long kErrorNoMoreItems = 259;

class RegistryApi {
 public:
  virtual ~RegistryApi() = default;

  // Opens an existing key below `parent` with full access (KEY_ALL_ACCESS).
  [[nodiscard]] virtual long OpenKey(RegKey parent, const std::string& path, RegKey& opened) = 0;
  // Opens the key or creates it, with every missing key above it; non-volatile, full access.
  [[nodiscard]] virtual long CreateKey(RegKey parent, const std::string& path, RegKey& opened) = 0;
  virtual void CloseKey(RegKey key) = 0;

  // Reads a whole value: its type and its bytes. Text types (REG_SZ, REG_EXPAND_SZ) come as
  // UTF-8 bytes with their terminating zero byte, exactly as the ANSI call would hand them over;
  // other types come as stored. A value stored with no data gives an empty `data`.
  [[nodiscard]] virtual long QueryValue(RegKey key, const std::string& name, std::uint32_t& type,
                                        std::vector<std::uint8_t>& data) = 0;
  // Writes a value, replacing one of that name whatever its type. Text data is UTF-8 with its zero byte.
  [[nodiscard]] virtual long SetValue(RegKey key, const std::string& name, std::uint32_t type,
                                      const std::vector<std::uint8_t>& data) = 0;

  // Deletes one value of an open key (the name compared as the system compares names);
  // kErrorFileNotFound when there is none of that name.
  [[nodiscard]] virtual long DeleteValue(RegKey key, const std::string& name) = 0;
  // Deletes a key that has no subkeys.
  [[nodiscard]] virtual long DeleteKey(RegKey parent, const std::string& path) = 0;
  [[nodiscard]] virtual long CountSubkeys(RegKey key, std::uint32_t& count) = 0;
  // The name of the subkey at `index`; kErrorNoMoreItems past the end.
  [[nodiscard]] virtual long EnumKey(RegKey key, std::uint32_t index, std::string& name) = 0;
};

}  // namespace qf

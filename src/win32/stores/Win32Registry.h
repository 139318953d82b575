#pragma once
// The system registry behind the RegistryApi port: advapi32's W functions, UTF-8 outside.
// Every open asks for KEY_ALL_ACCESS; created keys are non-volatile. Handles returned through
// `opened` belong to the caller, who gives them back with CloseKey.

#include "platform/RegistryApi.h"

namespace qf {

class Win32Registry : public RegistryApi {
 public:
  long OpenKey(RegKey parent, const std::string& path, RegKey& opened) override;
  long CreateKey(RegKey parent, const std::string& path, RegKey& opened) override;
  void CloseKey(RegKey key) override;
  // Text types are cut at their first zero character and handed over as UTF-8 plus one zero byte.
  long QueryValue(RegKey key, const std::string& name, std::uint32_t& type,
                  std::vector<std::uint8_t>& data) override;
  // Text types are stored as UTF-16 up to the first zero byte of `data`, with one zero character.
  long SetValue(RegKey key, const std::string& name, std::uint32_t type,
                const std::vector<std::uint8_t>& data) override;
  long DeleteValue(RegKey key, const std::string& name) override;
  long DeleteKey(RegKey parent, const std::string& path) override;
  long CountSubkeys(RegKey key, std::uint32_t& count) override;
  long EnumKey(RegKey key, std::uint32_t index, std::string& name) override;
};

}  // namespace qf

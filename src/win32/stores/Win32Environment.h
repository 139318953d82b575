#pragma once
// The environment port on GetEnvironmentVariableW: a value is taken whole, whatever its length.

#include "platform/Environment.h"

namespace qf {

class Win32Environment : public Environment {
 public:
  std::optional<std::string> Lookup(const std::string& name) override;
};

}  // namespace qf

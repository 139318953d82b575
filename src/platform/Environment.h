#pragma once
// Environment variables of the process.

#include <optional>
#include <string>

namespace qf {

class Environment {
 public:
  virtual ~Environment() = default;
  // The whole value of the variable, or nothing when it is not set.
  virtual std::optional<std::string> Lookup(const std::string& name) = 0;
};

}  // namespace qf

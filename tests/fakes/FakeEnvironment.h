#pragma once
// Environment variables for tests. Names match whatever their case, as on Windows.

#include <initializer_list>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/Environment.h"

namespace qf {

class FakeEnvironment : public Environment {
 public:
  FakeEnvironment() = default;
  FakeEnvironment(std::initializer_list<std::pair<const std::string, std::string>> variables) {
    for (const auto& [name, value] : variables) Set(name, value);
  }

  void Set(const std::string& name, const std::string& value) { variables_[Key(name)] = value; }
  void Unset(const std::string& name) { variables_.erase(Key(name)); }

  std::optional<std::string> Lookup(const std::string& name) override {
    lookups.push_back(name);
    const auto found = variables_.find(Key(name));
    if (found == variables_.end()) return std::nullopt;
    return found->second;
  }

  // Every name asked for, in order.
  std::vector<std::string> lookups;

 private:
  static std::string Key(std::string name) {
    for (char& c : name) {
      if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    }
    return name;
  }
  std::map<std::string, std::string> variables_;
};

}  // namespace qf

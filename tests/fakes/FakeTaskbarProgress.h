#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "platform/TaskbarProgress.h"

namespace qf {

// Remembers what the button was told: "progress <done>/<total>", "clear", "error on", "error off".
class FakeTaskbarProgress : public TaskbarProgress {
 public:
  void SetProgress(std::uint64_t done, std::uint64_t total) override {
    events.push_back("progress " + std::to_string(done) + "/" + std::to_string(total));
  }
  void Clear() override { events.push_back("clear"); }
  void SetError(bool on) override { events.push_back(on ? "error on" : "error off"); }
  std::vector<std::string> events;
};

}  // namespace qf

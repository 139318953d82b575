#pragma once
#include <functional>
#include <string>
#include <vector>

#include "platform/Log.h"

namespace qf {

// A log kept in memory, one entry per event.
class FakeLog : public Log {
 public:
  void Write(const std::string& event) override {
    events.push_back(event);
    if (onWrite) onWrite(event);
  }
  // True when some event holds `part`.
  bool Mentions(const std::string& part) const {
    for (const std::string& event : events)
      if (event.find(part) != std::string::npos) return true;
    return false;
  }
  std::vector<std::string> events;
  // Run after each event is kept; it may throw, to stand for the process dying right there.
  std::function<void(const std::string& event)> onWrite;
};

}  // namespace qf

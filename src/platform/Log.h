#pragma once
// The run's log: one event a line, each with the time it happened, kept where the user can send
// it. Paths and texts only: nothing read from the registry beyond the folders it names.

#include <string>

namespace qf {

class Log {
 public:
  virtual ~Log() = default;
  // Records one event (UTF-8). It is in the log when the call returns, so that a crash leaves
  // everything up to it. A log that cannot be written drops the event; nothing is raised.
  virtual void Write(const std::string& event) = 0;
};

}  // namespace qf

#pragma once
// The progress on the program's taskbar button. Where the system has no such thing (older
// Windows, Wine) every call does nothing; none of them fails.

#include <cstdint>

namespace qf {

class TaskbarProgress {
 public:
  virtual ~TaskbarProgress() = default;
  // The button shows done of total, in the normal state.
  virtual void SetProgress(std::uint64_t done, std::uint64_t total) = 0;
  // The button shows no progress, as before the first SetProgress.
  virtual void Clear() = 0;
  // While on, the button shows the error state (over the last progress, or full when none is
  // shown); off gives back what was shown before.
  virtual void SetError(bool on) = 0;
};

}  // namespace qf

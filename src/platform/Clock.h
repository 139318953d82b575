#pragma once
// The local clock and the user's regional settings.

#include <string>

namespace qf {

class Clock {
 public:
  virtual ~Clock() = default;
  // Today's local date in the user's short-date format, no time of day.
  virtual std::string ShortDateText() = 0;
};

}  // namespace qf

#pragma once
// The local clock and the user's regional settings.

#include <cstdint>
#include <string>

namespace qf {

class Clock {
 public:
  virtual ~Clock() = default;
  // Today's local date in the user's short-date format, no time of day.
  virtual std::string ShortDateText() = 0;
  // Today's local date as yyyymmdd, whatever the user's format (the form Settings › Apps reads).
  virtual std::string DateStamp() = 0;
  // A steady count of milliseconds, for telling how long something took; its origin means nothing.
  virtual std::uint64_t Milliseconds() = 0;
};

}  // namespace qf

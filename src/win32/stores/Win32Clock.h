#pragma once
// The Clock port on the system: the local date in the user's short-date format, and the tick count.

#include <cstdint>
#include <string>

#include "platform/Clock.h"

namespace qf {

class Win32Clock : public Clock {
 public:
  // Formatted by the system for the thread's locale; "M/d/yy" when the locale gives no format.
  std::string ShortDateText() override;
  // The local date as yyyymmdd.
  std::string DateStamp() override;
  // GetTickCount64.
  std::uint64_t Milliseconds() override;
};

}  // namespace qf

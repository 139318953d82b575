#pragma once
// The Clock port on the system: the local date in the user's short-date format.

#include "platform/Clock.h"

namespace qf {

class Win32Clock : public Clock {
 public:
  // Formatted by the system for the thread's locale; "M/d/yy" when the locale gives no format.
  std::string ShortDateText() override;
};

}  // namespace qf

#pragma once
#include <string>

#include "platform/Clock.h"

namespace qf {

// A clock stuck on one day, in the M/d/yyyy form of a fresh Wine prefix.
class FakeClock : public Clock {
 public:
  std::string ShortDateText() override {
    ++calls;
    return today;
  }
  std::string today = "12/16/2026";
  int calls = 0;
};

}  // namespace qf

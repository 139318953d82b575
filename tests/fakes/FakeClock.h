#pragma once
#include <cstdint>
#include <string>

#include "platform/Clock.h"

namespace qf {

// A clock stuck on one day, in the M/d/yyyy form of a fresh Wine prefix. Each reading of the
// milliseconds moves them on by `step`, so that durations are never zero and tests can tell them.
class FakeClock : public Clock {
 public:
  std::string ShortDateText() override {
    ++calls;
    return today;
  }
  std::string DateStamp() override { return stamp; }
  std::uint64_t Milliseconds() override { return milliseconds += step; }

  std::string today = "12/16/2026";
  std::string stamp = "20261216";
  std::uint64_t milliseconds = 1000;
  std::uint64_t step = 25;
  int calls = 0;
};

}  // namespace qf

#pragma once
// Work beside the window's thread, run inline: Start returns once the work is over, so every port
// call the work makes comes in one order, before the caller's next one.

#include "platform/WorkBeside.h"

namespace qf {

class FakeWorkBeside : public WorkBeside {
 public:
  std::unique_ptr<Running> Start(std::function<void()> work) override {
    ++started;
    work();
    return std::make_unique<Over>();
  }

  int started = 0;  // pieces of work run

 private:
  struct Over : Running {
    bool Finished(std::chrono::milliseconds) override { return true; }
  };
};

}  // namespace qf

#pragma once
// WorkBeside on a thread of the process: each piece of work gets one, joined at its end.

#include "platform/WorkBeside.h"

namespace qf {

class ThreadWorkBeside : public WorkBeside {
 public:
  std::unique_ptr<Running> Start(std::function<void()> work) override;
};

}  // namespace qf

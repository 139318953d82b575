#pragma once
// Work that runs beside the window's thread: the install's steps that replace nothing (the system's
// folders, the checks, the staging folder and the start of the extraction) while the gauge opens,
// a thread that takes no input for those 17 frames.

#include <chrono>
#include <functional>
#include <memory>

namespace qf {

class WorkBeside {
 public:
  // One piece of work started; its end waits for the work to be over.
  class Running {
   public:
    virtual ~Running() = default;
    // True once the work has returned; waits at most `wait` for that.
    virtual bool Finished(std::chrono::milliseconds wait) = 0;
  };

  virtual ~WorkBeside() = default;
  // Runs `work`, which throws nothing, on a thread of its own; a platform without one (the tests'
  // fakes) runs it here, before returning. Null when no thread could be had: the caller runs it.
  virtual std::unique_ptr<Running> Start(std::function<void()> work) = 0;
};

}  // namespace qf

#include "win32/ThreadWorkBeside.h"

#include <condition_variable>
#include <mutex>
#include <system_error>
#include <thread>
#include <utility>

namespace qf {

namespace {

class RunningThread : public WorkBeside::Running {
 public:
  explicit RunningThread(std::function<void()> work)
      : thread_([this, work = std::move(work)] {
          work();
          {
            const std::lock_guard<std::mutex> lock(mutex_);
            done_ = true;
          }
          finished_.notify_all();
        }) {}
  ~RunningThread() override { thread_.join(); }

  bool Finished(std::chrono::milliseconds wait) override {
    std::unique_lock<std::mutex> lock(mutex_);
    return finished_.wait_for(lock, wait, [this] { return done_; });
  }

 private:
  std::mutex mutex_;
  std::condition_variable finished_;
  bool done_ = false;
  std::thread thread_;  // last: started once the members above are made
};

}  // namespace

std::unique_ptr<WorkBeside::Running> ThreadWorkBeside::Start(std::function<void()> work) {
  try {
    return std::make_unique<RunningThread>(std::move(work));
  } catch (const std::system_error&) {
    return nullptr;  // no thread to be had: the caller runs the work itself
  }
}

}  // namespace qf

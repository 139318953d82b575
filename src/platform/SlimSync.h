#pragma once
// The lock and the wake-ups the extraction's threads share, the system's slim ones (an SRW lock and
// a condition variable on Windows, std::mutex and std::condition_variable elsewhere). This
// toolchain's std::mutex waits, when contended, on an event of the system; under Wine every such
// wait and wake is a request to the one Wine server that each thread of the install also needs for
// every file it creates. The slim ones wait in the kernel alone.
//
// SlimMutex is a standard lockable (std::lock_guard, std::unique_lock); SlimCondition waits with a
// std::unique_lock<SlimMutex>, as std::condition_variable does with its mutex.

#include <chrono>
#include <mutex>

namespace qf {

class SlimMutex {
 public:
  SlimMutex();
  ~SlimMutex();
  SlimMutex(const SlimMutex&) = delete;
  SlimMutex& operator=(const SlimMutex&) = delete;

  void lock();
  void unlock();

 private:
  friend class SlimCondition;
  void* state_;  // the system's lock, as its adapter keeps it
};

class SlimCondition {
 public:
  SlimCondition();
  ~SlimCondition();
  SlimCondition(const SlimCondition&) = delete;
  SlimCondition& operator=(const SlimCondition&) = delete;

  // Until `ready()` holds; the lock is let go while waiting.
  template <class Ready>
  void wait(std::unique_lock<SlimMutex>& lock, Ready ready) {
    while (!ready()) Wait(lock);
  }
  // One wait of at most `longest`, which may also end with nothing notified; false when the time
  // ran out.
  bool WaitFor(std::unique_lock<SlimMutex>& lock, std::chrono::milliseconds longest);
  void notify_one();
  void notify_all();

 private:
  void Wait(std::unique_lock<SlimMutex>& lock);
  void* state_;
};

}  // namespace qf

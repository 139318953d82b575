#include "platform/SlimSync.h"

#include <condition_variable>
#include <mutex>

namespace qf {

namespace {

std::mutex& MutexOf(void* state) { return *static_cast<std::mutex*>(state); }
std::condition_variable& ConditionOf(void* state) { return *static_cast<std::condition_variable*>(state); }

}  // namespace

SlimMutex::SlimMutex() : state_(new std::mutex) {}
SlimMutex::~SlimMutex() { delete &MutexOf(state_); }
void SlimMutex::lock() { MutexOf(state_).lock(); }
void SlimMutex::unlock() { MutexOf(state_).unlock(); }

SlimCondition::SlimCondition() : state_(new std::condition_variable) {}
SlimCondition::~SlimCondition() { delete &ConditionOf(state_); }

// The standard condition waits with its own mutex's lock: the held SlimMutex is handed to one for
// the wait and taken back after, still held.
void SlimCondition::Wait(std::unique_lock<SlimMutex>& lock) {
  std::unique_lock<std::mutex> inner(MutexOf(lock.mutex()->state_), std::adopt_lock);
  ConditionOf(state_).wait(inner);
  inner.release();
}

bool SlimCondition::WaitFor(std::unique_lock<SlimMutex>& lock, std::chrono::milliseconds longest) {
  std::unique_lock<std::mutex> inner(MutexOf(lock.mutex()->state_), std::adopt_lock);
  const bool notified = ConditionOf(state_).wait_for(inner, longest) == std::cv_status::no_timeout;
  inner.release();
  return notified;
}

void SlimCondition::notify_one() { ConditionOf(state_).notify_one(); }
void SlimCondition::notify_all() { ConditionOf(state_).notify_all(); }

}  // namespace qf

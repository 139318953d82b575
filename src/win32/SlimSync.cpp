#include "platform/SlimSync.h"

#include <windows.h>

namespace qf {

// The SRW lock and the condition variable are a pointer each, and start as zero: they live in the
// pointer itself, with nothing to make or free.
static_assert(sizeof(SRWLOCK) == sizeof(void*) && sizeof(CONDITION_VARIABLE) == sizeof(void*));

namespace {

SRWLOCK* LockOf(void*& state) { return reinterpret_cast<SRWLOCK*>(&state); }
CONDITION_VARIABLE* ConditionOf(void*& state) { return reinterpret_cast<CONDITION_VARIABLE*>(&state); }

}  // namespace

SlimMutex::SlimMutex() : state_(nullptr) { InitializeSRWLock(LockOf(state_)); }
SlimMutex::~SlimMutex() = default;
void SlimMutex::lock() { AcquireSRWLockExclusive(LockOf(state_)); }
void SlimMutex::unlock() { ReleaseSRWLockExclusive(LockOf(state_)); }

SlimCondition::SlimCondition() : state_(nullptr) { InitializeConditionVariable(ConditionOf(state_)); }
SlimCondition::~SlimCondition() = default;

void SlimCondition::Wait(std::unique_lock<SlimMutex>& lock) {
  SleepConditionVariableSRW(ConditionOf(state_), LockOf(lock.mutex()->state_), INFINITE, 0);
}

bool SlimCondition::WaitFor(std::unique_lock<SlimMutex>& lock, std::chrono::milliseconds longest) {
  const auto milliseconds = static_cast<DWORD>(longest.count() < 0 ? 0 : longest.count());
  return SleepConditionVariableSRW(ConditionOf(state_), LockOf(lock.mutex()->state_), milliseconds, 0) != 0 ||
         GetLastError() != ERROR_TIMEOUT;
}

void SlimCondition::notify_one() { WakeConditionVariable(ConditionOf(state_)); }
void SlimCondition::notify_all() { WakeAllConditionVariable(ConditionOf(state_)); }

}  // namespace qf

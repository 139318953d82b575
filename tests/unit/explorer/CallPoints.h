#pragma once
// Where a run of the program is struck: its calls to the ports that change something or can fail,
// counted in the order they come. A count run strikes none; a fail run fails the k-th call alone,
// as the adapter fails it; a kill run fails the k-th call and every call after it without touching
// anything, as nothing happens after a process dies (what the dead run still does in memory, its
// destructors included, reaches no port).

#include <functional>
#include <mutex>
#include <string>
#include <vector>

namespace qf::explorer {

enum class Strike { kNone, kFail, kKill };

class CallPoints {
 public:
  CallPoints() = default;
  CallPoints(Strike strike, int at) : strike_(strike), at_(at) {}

  // Called before each call that counts; true when the call goes ahead.
  bool Pass(const std::string& call) {
    if (beforeEach && !Dead()) beforeEach(Count() + 1, call);
    const std::lock_guard<std::mutex> lock(mutex_);
    if (dead_) return false;
    ++count_;
    if (strike_ == Strike::kNone) calls_.push_back(call);
    if (strike_ == Strike::kNone || count_ != at_) return true;
    struck_ = call;
    if (strike_ == Strike::kKill) {
      dead_ = true;
      if (onDeath) onDeath();
    }
    return false;
  }
  // Every call from now on fails untouched (a run that has ended, whatever its strike).
  void Die() {
    const std::lock_guard<std::mutex> lock(mutex_);
    dead_ = true;
  }

  int Count() const {
    const std::lock_guard<std::mutex> lock(mutex_);
    return count_;
  }
  bool Dead() const {
    const std::lock_guard<std::mutex> lock(mutex_);
    return dead_;
  }
  // The struck call, as "Rename C:\..."; empty when none was.
  std::string Struck() const {
    const std::lock_guard<std::mutex> lock(mutex_);
    return struck_;
  }

  // A run that strikes nothing keeps every call's text, in order.
  std::vector<std::string> Calls() const {
    const std::lock_guard<std::mutex> lock(mutex_);
    return calls_;
  }

  std::function<void()> onDeath;  // run once, inside the call that kills
  // Run before the k-th call is made (another program of the user acting between two calls).
  std::function<void(int k, const std::string& call)> beforeEach;

 private:
  mutable std::mutex mutex_;
  Strike strike_ = Strike::kNone;
  int at_ = 0;
  int count_ = 0;
  bool dead_ = false;
  std::string struck_;
  std::vector<std::string> calls_;
};

}  // namespace qf::explorer

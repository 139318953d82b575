// The lock and the wake-ups the extraction's threads share. Built natively and for Windows (the
// wine layer), so each adapter meets the same cases.

#include "platform/SlimSync.h"

#include <gtest/gtest.h>

#include <chrono>
#include <mutex>
#include <thread>
#include <vector>

namespace qf {
namespace {

using namespace std::chrono_literals;

TEST(SlimSync, TheLockKeepsThreadsApart) {
  // A read, a yield and a write: any two threads inside at once lose a count.
  SlimMutex mutex;
  long count = 0;
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&] {
      for (int i = 0; i < 2000; ++i) {
        const std::lock_guard<SlimMutex> lock(mutex);
        const long seen = count;
        if (i % 64 == 0) std::this_thread::yield();
        count = seen + 1;
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  EXPECT_EQ(count, 8000);
}

TEST(SlimSync, AWaiterWakesForEachHandOverAndHoldsTheLockAfter) {
  // One slot, passed back and forth: a wake-up lost or a wait that returned without the lock would
  // hang or break the order.
  SlimMutex mutex;
  SlimCondition filled, emptied;
  int slot = 0;  // 0: empty
  std::vector<int> received;
  std::thread consumer([&] {
    std::unique_lock<SlimMutex> lock(mutex);
    for (int i = 1; i <= 500; ++i) {
      filled.wait(lock, [&] { return slot != 0; });
      EXPECT_TRUE(lock.owns_lock());
      received.push_back(slot);
      slot = 0;
      emptied.notify_one();
    }
  });
  {
    std::unique_lock<SlimMutex> lock(mutex);
    for (int i = 1; i <= 500; ++i) {
      emptied.wait(lock, [&] { return slot == 0; });
      slot = i;
      filled.notify_all();
    }
  }
  consumer.join();
  ASSERT_EQ(received.size(), 500u);
  for (int i = 0; i < 500; ++i) EXPECT_EQ(received[i], i + 1);
}

TEST(SlimSync, AWaitWithATimeLimitEndsWithNothingNotifiedAndTheLockHeld) {
  SlimMutex mutex;
  SlimCondition nobody;
  std::unique_lock<SlimMutex> lock(mutex);
  const auto start = std::chrono::steady_clock::now();
  bool notified = true;
  // A wait may end early with nothing notified; the time limit must end it in any case.
  while (notified && std::chrono::steady_clock::now() - start < 2s) notified = nobody.WaitFor(lock, 5ms);
  EXPECT_FALSE(notified);
  EXPECT_TRUE(lock.owns_lock());
  // Held indeed: another thread cannot take it until it is let go.
  bool taken = false;
  std::thread other([&] {
    const std::lock_guard<SlimMutex> inner(mutex);
    taken = true;
  });
  std::this_thread::sleep_for(20ms);
  EXPECT_FALSE(taken);
  lock.unlock();
  other.join();
  EXPECT_TRUE(taken);
}

TEST(SlimSync, ANotifiedWaitWithATimeLimitSaysSo) {
  SlimMutex mutex;
  SlimCondition ready;
  bool set = false;
  std::thread setter([&] {
    std::this_thread::sleep_for(10ms);
    const std::lock_guard<SlimMutex> lock(mutex);
    set = true;
    ready.notify_one();
  });
  std::unique_lock<SlimMutex> lock(mutex);
  bool notified = false;
  while (!set) notified = ready.WaitFor(lock, 10s);
  EXPECT_TRUE(notified);
  lock.unlock();
  setter.join();
}

}  // namespace
}  // namespace qf

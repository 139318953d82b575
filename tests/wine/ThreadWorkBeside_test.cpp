// Work beside the window's thread: on a thread of its own, waited for by its end.
#include "win32/ThreadWorkBeside.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <atomic>

namespace qf {
namespace {

TEST(ThreadWorkBeside, RunsTheWorkOnAnotherThreadAndSaysWhenItIsOver) {
  ThreadWorkBeside beside;
  std::atomic<bool> release{false};
  std::atomic<DWORD> ranOn{0};
  std::unique_ptr<WorkBeside::Running> running = beside.Start([&] {
    ranOn = GetCurrentThreadId();
    while (!release) Sleep(1);
  });
  ASSERT_NE(running, nullptr);
  EXPECT_FALSE(running->Finished(std::chrono::milliseconds(20)));  // held by the work itself
  release = true;
  while (!running->Finished(std::chrono::milliseconds(5))) {
  }
  EXPECT_NE(ranOn.load(), 0u);
  EXPECT_NE(ranOn.load(), GetCurrentThreadId());
  EXPECT_TRUE(running->Finished(std::chrono::milliseconds(0)));  // asked again, at once
}

TEST(ThreadWorkBeside, ItsEndWaitsForTheWork) {
  ThreadWorkBeside beside;
  std::atomic<bool> over{false};
  {
    const std::unique_ptr<WorkBeside::Running> running = beside.Start([&] {
      Sleep(30);
      over = true;
    });
    ASSERT_NE(running, nullptr);
  }
  EXPECT_TRUE(over);
}

}  // namespace
}  // namespace qf

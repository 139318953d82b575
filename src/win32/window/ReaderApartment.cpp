#include "win32/window/ReaderApartment.h"

#include <objbase.h>

#include <utility>

#include "win32/window/OleaccCalls.h"

namespace qf {

ReaderApartment::ReaderApartment() : thread_([this] { Serve(); }) {}

ReaderApartment::~ReaderApartment() {
  {
    const std::lock_guard<std::mutex> lock(mutex_);
    stop_ = true;
  }
  changed_.notify_all();
  thread_.join();
}

void ReaderApartment::Serve() {
  const bool joined = SUCCEEDED(CoInitializeEx(nullptr, COINIT_MULTITHREADED));
  std::unique_lock<std::mutex> lock(mutex_);
  ready_ = true;
  joined_ = joined;
  changed_.notify_all();
  for (;;) {
    changed_.wait(lock, [this] { return stop_ || job_; });
    if (job_) {
      std::function<void()> job = std::move(job_);
      job_ = nullptr;
      lock.unlock();
      job();
      lock.lock();
      jobDone_ = true;
      changed_.notify_all();
      continue;
    }
    break;
  }
  lock.unlock();
  if (joined) CoUninitialize();
}

LRESULT ReaderApartment::Result(REFIID iid, WPARAM flags, IUnknown* object) {
  std::unique_lock<std::mutex> lock(mutex_);
  changed_.wait(lock, [this] { return ready_; });
  // Without the apartment the window's own one hands the object out, as it always could.
  if (!joined_) {
    lock.unlock();
    return AccessibleResult(iid, flags, object);
  }
  LRESULT result = 0;
  jobDone_ = false;
  job_ = [&] { result = AccessibleResult(iid, flags, object); };
  changed_.notify_all();
  changed_.wait(lock, [this] { return jobDone_; });
  return result;
}

}  // namespace qf

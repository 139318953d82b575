#pragma once
// A thread of the process's multithreaded apartment, kept for the window's life, on which the
// accessible object is handed to a screen reader (LresultFromObject). Handed out from the window's
// own single-threaded apartment, a reader in another process would reach the object through that
// apartment, that is through the window's message queue, and wait for the window's thread at every
// call; handed out from here, the reader's calls arrive on the apartment's own threads.

#include <objbase.h>
#include <windows.h>

#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

namespace qf {

class ReaderApartment {
 public:
  ReaderApartment();
  // Ends the thread, and with it the apartment's stubs: readers holding on get disconnected.
  ~ReaderApartment();
  ReaderApartment(const ReaderApartment&) = delete;
  ReaderApartment& operator=(const ReaderApartment&) = delete;

  // LresultFromObject on the apartment's thread; 0 (the system answers instead) when it fails.
  // One caller at a time: the window's thread.
  LRESULT Result(REFIID iid, WPARAM flags, IUnknown* object);

 private:
  void Serve();

  std::mutex mutex_;
  std::condition_variable changed_;
  std::function<void()> job_;  // the next call to run; empty once taken
  bool jobDone_ = false;       // the call taken last has run
  bool ready_ = false;         // the thread is in the apartment (or could not join it)
  bool joined_ = false;        // ...and did join it
  bool stop_ = false;
  std::thread thread_;  // last: started once the members above are made
};

}  // namespace qf

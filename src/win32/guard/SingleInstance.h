#pragma once
// One installer at a time in a session: a named mutex says whether another run is up, and a
// second run brings the first one's window to the front instead of opening its own.

#include <windows.h>

#include <string>

#include "win32/ScopedHandle.h"

namespace qf {

class SingleInstance {
 public:
  // Makes or opens the mutex `name` ("Local\..." for the session).
  explicit SingleInstance(const std::wstring& name);
  SingleInstance(const SingleInstance&) = delete;
  SingleInstance& operator=(const SingleInstance&) = delete;

  // True when no other run held the mutex. A mutex that cannot be made at all (out of handles)
  // counts as first: better two windows than none.
  bool IsFirst() const { return first_; }
  // Gives the mutex up (for a run that hands over to another process).
  void Release();

 private:
  ScopedKernelHandle mutex_;
  bool first_ = true;
};

// Brings the top-level window of `windowClass` to the front (restored if minimised), or the box
// it has up, whatever the first run shows. Waits up to `waitMs` for that window to appear, since
// the first run may still be starting. False when there is none.
bool BringFirstInstanceForward(const wchar_t* windowClass, unsigned waitMs);

}  // namespace qf

#pragma once
// The form as a screen reader last saw it, published by the window's thread at every change and
// read on whatever thread the reader's call arrives: a reading never waits for the window's thread
// to come round to it, and never sees half of one change.

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/DpiScale.h"
#include "platform/FormView.h"

namespace qf {

// One whole state of what a reader is told; never changed once published.
struct AccessibleSnapshot {
  std::vector<AccessibleElement> elements;  // child id 1 first
  std::string title;                        // UTF-8: the window's name
  bool windowFocused = false;               // the window has the keyboard focus
  int dpi = kDesignDpi;                     // the dpi the window is laid out for
};

class AccessibleState {
 public:
  AccessibleState() : current_(std::make_shared<const AccessibleSnapshot>()) {}

  // Replaces the state as a whole; readers holding the old one keep it intact.
  void Publish(AccessibleSnapshot snapshot) {
    auto next = std::make_shared<const AccessibleSnapshot>(std::move(snapshot));
    const std::lock_guard<std::mutex> lock(mutex_);
    current_.swap(next);
  }

  // The latest state; the lock is held only to copy the pointer.
  std::shared_ptr<const AccessibleSnapshot> Current() const {
    const std::lock_guard<std::mutex> lock(mutex_);
    return current_;
  }

 private:
  mutable std::mutex mutex_;
  std::shared_ptr<const AccessibleSnapshot> current_;
};

}  // namespace qf

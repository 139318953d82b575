#pragma once
// COM for the calling thread, single-threaded apartment, for as long as the guard lives.

#include <objbase.h>

namespace qf {

class ScopedComInitialization {
 public:
  ScopedComInitialization() : initialized_(SUCCEEDED(CoInitialize(nullptr))) {}
  // Uninitialises only what this guard initialised.
  ~ScopedComInitialization() {
    if (initialized_) CoUninitialize();
  }
  ScopedComInitialization(const ScopedComInitialization&) = delete;
  ScopedComInitialization& operator=(const ScopedComInitialization&) = delete;

 private:
  bool initialized_;
};

}  // namespace qf

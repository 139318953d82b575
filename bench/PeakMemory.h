#pragma once
#include <cstdio>

// This process's own peak resident set (VmHWM) in KiB, or -1; unlike getrusage it does not carry
// over the parent's footprint from before exec.
inline long PeakKib() {
  std::FILE* status = std::fopen("/proc/self/status", "r");
  if (!status) return -1;
  char line[256];
  long kib = -1;
  while (std::fgets(line, sizeof line, status))
    if (std::sscanf(line, "VmHWM: %ld kB", &kib) == 1) break;
  std::fclose(status);
  return kib;
}

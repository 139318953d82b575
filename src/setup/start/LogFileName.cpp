#include "setup/start/LogFileName.h"

#include <cstdio>

namespace qf {

std::string LogFileName(const LogTime& time, int attempt) {
  char name[64];
  std::snprintf(name, sizeof name, "Quillfen-setup-%04d%02d%02d-%02d%02d%02d", time.year, time.month,
                time.day, time.hour, time.minute, time.second);
  std::string text = name;
  if (attempt > 1) text += "-" + std::to_string(attempt);
  return text + ".log";
}

}  // namespace qf

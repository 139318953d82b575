#pragma once
// The names of the run logs in the user's temporary folder: each run writes a new file of its
// own, named after the local time it started, as other installers name theirs. A name that is
// there already (an earlier run in the same second, or something another program put there) is
// never opened: the next name is tried.

#include <string>

namespace qf {

struct LogTime {
  int year, month, day, hour, minute, second;
};

// "Quillfen-setup-20261217-104155.log" for the first attempt (1), then "...-104155-2.log",
// "...-104155-3.log" and so on.
std::string LogFileName(const LogTime& time, int attempt);

// Names tried before the run goes without a log.
inline constexpr int kLogNameTries = 20;

}  // namespace qf

#pragma once
// "A new name in this folder": every name the installer makes of its own (the staging and
// moved-aside folders, the extraction's temporary folder, the hand-over's folder, the log's file, a
// shortcut's fresh name) is tried here. A name that is there already is never used, as it may be
// another program's or a link planted there: the next name is tried, a few times at most.

#include <cstdint>
#include <functional>
#include <string>

#include "platform/RandomSource.h"

namespace qf {

// Names of random parts are tried this many times in all.
inline constexpr int kNewNameTries = 8;

enum class NameTry {
  kMade,   // the name was new and is now this run's own
  kTaken,  // something is there already: try the next name
  kStop,   // the folder takes nothing new (refused, full): no other name is tried
};

// Tries `nameFor(1)`, `nameFor(2)`, ... with `tryName` until one is made, at most `tries` names;
// gives the name made, or empty text. An empty name (no random bits) is never tried: it stops.
std::string NewName(int tries, const std::function<std::string(int attempt)>& nameFor,
                    const std::function<NameTry(const std::string& name)>& tryName);

// `digits` hexadecimal digits (at most 16) of 64 random bits, upper or lower case; empty text when
// the source gives none.
std::string RandomHex(RandomSource& random, int digits, bool upperCase);

}  // namespace qf

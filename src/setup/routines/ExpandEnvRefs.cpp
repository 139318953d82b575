#include "setup/routines/Routines.h"

namespace qf {

std::string ExpandEnvRefs(Environment& environment, const std::string& source) {
  std::string output;
  std::string name;
  bool inReference = false;
  for (const char c : source) {
    if (!inReference) {
      if (c == '%') {
        name.clear();
        inReference = true;
      } else {
        output += c;
      }
    } else if (c == '%') {
      // The value goes in as it is: a "%" inside it starts nothing.
      if (const auto value = environment.Lookup(name)) output += *value;
      inReference = false;
    } else {
      name += c;
    }
  }
  // A reference still open at the end is dropped, its "%" with it.
  return output;
}

}  // namespace qf

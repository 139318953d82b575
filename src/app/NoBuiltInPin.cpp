#include "app/BuiltInPin.h"

namespace qf {

const char* const kArchivePin = "";

}  // namespace qf

#include "app/ArchiveRecord.h"

namespace qf {

const char* const kArchiveRecord = "";

}  // namespace qf

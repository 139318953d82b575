#include "setup/TForm1.h"

namespace qf {

void TForm1::imgInstalar1Click(TControl&) {}

}  // namespace qf

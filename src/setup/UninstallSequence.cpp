#include "setup/TForm1.h"

namespace qf {

void TForm1::imgDesinstalar1Click(TControl&) {}

}  // namespace qf

// libFuzzer target: the archive's bytes through the directory reader and the extractor.
#include "ZipFuzzHarness.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  qf::fuzz::RunOne(data, size);
  return 0;
}

// Replays every input the fuzzer ever crashed on, and the seed corpus, through the same harness.
// Under the fuzz build these ran with ASan/UBSan; here they guard against the fault coming back.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "ZipFuzzHarness.h"

namespace qf {
namespace {

namespace fs = std::filesystem;

TEST(ZipFuzzReplay, CrashFixturesAndSeedsRunCleanly) {
  int replayed = 0;
  for (const char* folder : {"/tests/fixtures/zip/crashes", "/fuzz/corpus"}) {
    const fs::path dir = fs::path(QF_SOURCE_DIR).string() + folder;
    if (!fs::is_directory(dir)) continue;
    for (const auto& item : fs::directory_iterator(dir)) {
      if (!item.is_regular_file() || item.path().extension() == ".md") continue;
      std::ifstream in(item.path(), std::ios::binary);
      const std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)),
                                            std::istreambuf_iterator<char>());
      SCOPED_TRACE(item.path().string());
      fuzz::RunOne(bytes.data(), bytes.size());  // aborts on a broken invariant
      ++replayed;
    }
  }
  EXPECT_GT(replayed, 0) << "the seed corpus is missing";
}

}  // namespace
}  // namespace qf

// How many threads unpack at once on a machine of so many cores.

#include <gtest/gtest.h>

#include "toolkit/zip/ParallelExtraction.h"

namespace qf {
namespace {

TEST(ExtractionWorkers, HalfTheCoresTwoAtLeastFourAtMost) {
  const struct {
    unsigned cores, workers;
  } cases[] = {{0, 2}, {1, 2}, {2, 2}, {3, 2}, {4, 2}, {6, 3}, {8, 4}, {9, 4}, {16, 4}, {128, 4}};
  for (const auto& c : cases)
    EXPECT_EQ(ParallelExtraction::DefaultWorkers(c.cores), c.workers) << c.cores << " cores";
}

}  // namespace
}  // namespace qf

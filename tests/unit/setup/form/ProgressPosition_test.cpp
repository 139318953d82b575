// The gauge position during an extraction: DoneBytes of TotalBytes on the 1..10001 scale.
#include "setup/form/ProgressPosition.h"

#include <gtest/gtest.h>

namespace qf {
namespace {

TEST(ProgressPosition, RoundsHalfToEvenAndStartsAtOne) {
  struct Case {
    std::int64_t done, total, position;
  };
  const Case cases[] = {
      {1, 3, 3334},
      {2, 3, 6668},
      {3, 3, 10001},  // thirds
      {1, 20000, 1},
      {3, 20000, 3},
      {5, 20000, 3},
      {7, 20000, 5},  // 0.5, 1.5, 2.5, 3.5: to even
      {0, 20000, 1},
      {40000, 20000, 20001},                      // beyond the total: above the scale
      {-2, 20000, 0},                             // a negative increment lowers it
      {5'000'000'000LL, 10'000'000'000LL, 5001},  // totals beyond 2 GiB stay exact
      {576460752303423488LL, -1, 2147483647},     // 2^59 * 10000 wraps to -2^63; / -1 cannot be converted
  };
  for (const auto& c : cases)
    EXPECT_EQ(ProgressPosition(c.done, c.total), c.position) << c.done << "/" << c.total;
}

TEST(ProgressPosition, KeepsTheLow32BitsOfTheRoundedValue) {
  // 2^32 + 5 rounds exactly; its low 32 bits are 5.
  EXPECT_EQ(ProgressPosition((4294967296LL + 5), 10000), 6);
}

}  // namespace
}  // namespace qf

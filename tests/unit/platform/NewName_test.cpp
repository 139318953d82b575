// The one routine for a new name: a taken name gives the next one, a refusing folder stops, and the
// random parts come from the source alone.
#include "platform/NewName.h"

#include <gtest/gtest.h>

#include <set>
#include <vector>

#include "fakes/FakeRandom.h"
#include "posix/PosixRandom.h"

namespace qf {
namespace {

TEST(NewName, TriesNamesUntilOneIsMadeAndStopsWhereTheFolderRefuses) {
  struct Case {
    const char* name;
    std::vector<NameTry> answers;  // what the folder says to each name in turn
    std::string made;
    int tried;
  };
  const Case cases[] = {
      {"the first name is new", {NameTry::kMade}, "n1", 1},
      {"two taken names, then a new one", {NameTry::kTaken, NameTry::kTaken, NameTry::kMade}, "n3", 3},
      {"a folder that takes nothing", {NameTry::kStop}, "", 1},
      {"every name taken", std::vector<NameTry>(kNewNameTries, NameTry::kTaken), "", kNewNameTries},
  };
  for (const Case& c : cases) {
    int tried = 0;
    const std::string made = NewName(
        kNewNameTries, [](int attempt) { return "n" + std::to_string(attempt); },
        [&](const std::string&) { return c.answers[static_cast<std::size_t>(tried++)]; });
    EXPECT_EQ(made, c.made) << c.name;
    EXPECT_EQ(tried, c.tried) << c.name;
  }
}

TEST(NewName, NoRandomPartNoNameTried) {
  int tried = 0;
  EXPECT_EQ(NewName(
                kNewNameTries, [](int) { return std::string(); },
                [&](const std::string&) {
                  ++tried;
                  return NameTry::kMade;
                }),
            "");
  EXPECT_EQ(tried, 0);
  FakeRandom random;
  random.failing = true;
  EXPECT_EQ(RandomHex(random, 8, true), "");
}

TEST(RandomHex, GivesTheDigitsAskedInTheCaseAsked) {
  FakeRandom random;
  const std::string upper = RandomHex(random, 8, true);
  const std::string lower = RandomHex(random, 16, false);
  EXPECT_EQ(upper.size(), 8u);
  EXPECT_EQ(upper.find_first_not_of("0123456789ABCDEF"), std::string::npos) << upper;
  EXPECT_EQ(lower.size(), 16u);
  EXPECT_EQ(lower.find_first_not_of("0123456789abcdef"), std::string::npos) << lower;
  FakeRandom same;
  EXPECT_EQ(RandomHex(same, 8, true), upper) << "a seeded source repeats itself";
}

TEST(PosixRandom, GivesBitsThatDoNotRepeat) {
  PosixRandom random;
  std::set<std::uint64_t> seen;
  for (int i = 0; i < 16; ++i) {
    std::uint64_t bits = 0;
    ASSERT_TRUE(random.Bits64(bits));
    seen.insert(bits);
  }
  EXPECT_EQ(seen.size(), 16u);
}

}  // namespace
}  // namespace qf

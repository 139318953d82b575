// The names of the run logs: the start's local time, then a number for each name already there.
#include "setup/start/LogFileName.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace qf {
namespace {

TEST(LogFileName, TheTimeOfTheStartThenTheNextNumber) {
  struct Case {
    LogTime time;
    int attempt;
    const char* name;
  };
  const Case cases[] = {
      {{2026, 12, 17, 10, 41, 55}, 1, "Quillfen-setup-20261217-104155.log"},
      {{2026, 12, 17, 10, 41, 55}, 2, "Quillfen-setup-20261217-104155-2.log"},
      {{2026, 12, 17, 10, 41, 55}, 3, "Quillfen-setup-20261217-104155-3.log"},
      {{2026, 12, 17, 10, 41, 55}, kLogNameTries, "Quillfen-setup-20261217-104155-20.log"},
      {{2027, 1, 2, 3, 4, 5}, 1, "Quillfen-setup-20270102-030405.log"},
      {{2026, 12, 31, 23, 59, 59}, 1, "Quillfen-setup-20261231-235959.log"},
  };
  for (const Case& c : cases) EXPECT_EQ(LogFileName(c.time, c.attempt), c.name) << c.name;
}

TEST(LogFileName, EveryTryIsANameOfItsOwn) {
  const LogTime time{2026, 12, 17, 10, 41, 55};
  std::set<std::string> names;
  for (int attempt = 1; attempt <= kLogNameTries; ++attempt) names.insert(LogFileName(time, attempt));
  EXPECT_EQ(names.size(), static_cast<std::size_t>(kLogNameTries));
}

}  // namespace
}  // namespace qf

#include "toolkit/ErrorReport.h"

#include <gtest/gtest.h>

TEST(ErrorReportText, AddsAPeriodOnlyAfterCharactersThatSortAfterIt) {
  struct Case {
    const char* message;
    const char* shown;
  };
  const Case cases[] = {
      {"Failed to set data for 'Installed'", "Failed to set data for 'Installed'"},
      {"Access denied", "Access denied."},
      {"Error 42", "Error 42."},
      {"Really?", "Really?."},
      {"(done)", "(done)"},
      {"Stop!", "Stop!"},
      {"End.", "End."},
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(qf::ErrorReportText(c.message), c.shown) << c.message;
}

#include <gtest/gtest.h>
#include <windows.h>

TEST(WinePlaceholder, RunsUnderWine) { EXPECT_NE(GetCurrentProcessId(), 0u); }

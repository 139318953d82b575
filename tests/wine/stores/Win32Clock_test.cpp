#include "win32/stores/Win32Clock.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <cstdio>
#include <string>

#include "win32/Utf.h"

namespace qf {
namespace {

// The system's own short date for the given day, in the user's format.
std::string SystemShortDate(const SYSTEMTIME& day) {
  wchar_t text[80];
  const int length = GetDateFormatW(LOCALE_USER_DEFAULT, DATE_SHORTDATE, &day, nullptr, text, 80);
  return length > 0 ? Narrow(std::wstring(text, static_cast<size_t>(length - 1))) : std::string();
}

TEST(Win32Clock, GivesTodayInTheUsersShortDateFormatWithNoTimeOfDay) {
  SYSTEMTIME before;
  GetLocalTime(&before);
  const std::string text = Win32Clock().ShortDateText();
  SYSTEMTIME after;
  GetLocalTime(&after);

  // A run across midnight may see either day.
  const std::string expectedBefore = SystemShortDate(before);
  ASSERT_FALSE(expectedBefore.empty());
  EXPECT_TRUE(text == expectedBefore || text == SystemShortDate(after)) << text;

  EXPECT_EQ(text.find(':'), std::string::npos) << text;
  EXPECT_NE(text.find(std::to_string(before.wYear % 100)), std::string::npos) << text;
  // The same day at another hour formats alike: nothing of the time of day is in it.
  SYSTEMTIME otherHour = before;
  otherHour.wHour = static_cast<WORD>((before.wHour + 7) % 24);
  otherHour.wMinute = static_cast<WORD>((before.wMinute + 31) % 60);
  EXPECT_EQ(SystemShortDate(otherHour), expectedBefore);
}

TEST(Win32Clock, DateStampIsTodayAsYyyymmddWhateverTheUsersFormat) {
  SYSTEMTIME before;
  GetLocalTime(&before);
  const std::string stamp = Win32Clock().DateStamp();
  SYSTEMTIME after;
  GetLocalTime(&after);
  const auto format = [](const SYSTEMTIME& t) {
    char text[16];
    std::snprintf(text, sizeof text, "%04u%02u%02u", t.wYear, t.wMonth, t.wDay);
    return std::string(text);
  };
  EXPECT_TRUE(stamp == format(before) || stamp == format(after)) << stamp;
  EXPECT_EQ(stamp.size(), 8u);
}

}  // namespace
}  // namespace qf

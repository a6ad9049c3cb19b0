/*
 * Checks how a photo's caption text is built from a format, a capture time and an optional birth
 * date. Calendar dates are parsed first, and their results feed the age wording, which in turn
 * fills the {age} field of the caption. The age and parsing tests work on plain dates, while the
 * caption test formats a timestamp and so runs in a fixture that pins the process time zone.
 */
#include "series/CaptionText.h"

#include <cstdlib>
#include <ctime>

#include <gtest/gtest.h>

namespace fyrnel {
namespace {

// Throws on an unparsable date, so a mistyped test row fails loudly instead of comparing a wrong
// day.
CalendarDate day(const char* text) { return parseCalendarDate(text).value(); }

TEST(CaptionText, AgesAreSaidInWeeksThenMonthsThenYears) {
  struct Row {
    const char* birth;
    const char* on;
    const char* age;
  };
  const Row rows[] = {
      {"2024-01-10", "2024-01-10", "0 weeks"},
      {"2024-01-10", "2024-01-17", "1 week"},
      {"2024-01-10", "2024-01-24", "2 weeks"},
      {"2024-01-10", "2024-04-09", "12 weeks"},  // a day short of 3 months
      {"2024-01-10", "2024-04-10", "3 months"},
      {"2024-01-10", "2024-06-10", "5 months"},
      {"2024-01-31", "2024-02-29", "4 weeks"},   // the month's last day completes it...
      {"2024-01-31", "2024-04-30", "3 months"},  // ...also for a shorter month
      {"2024-01-10", "2026-01-09", "23 months"},
      {"2024-01-10", "2026-01-10", "2 years"},
      {"2020-02-29", "2023-02-28", "3 years"},   // a leap-day birthday counts on 28 February
      {"2020-02-29", "2023-02-27", "2 years"},
  };
  for (const Row& r : rows) {
    // The "none" fallback turns a missing age into an ordinary mismatch that names the row.
    EXPECT_EQ(ageText(day(r.birth), day(r.on)).value_or("none"), r.age) << r.birth << " -> " << r.on;
  }
  EXPECT_FALSE(ageText(day("2024-01-10"), day("2024-01-09")).has_value()) << "a photo before the birth has no age";
}

TEST(CaptionText, DatesMustBeRealDays) {
  for (const char* bad : {"2024-02-30", "2023-02-29", "2024-13-01", "2024-00-10", "24-01-10", "2024/01/10", "",
                          "2024-01-1x"}) {
    EXPECT_FALSE(parseCalendarDate(bad).has_value()) << bad;
  }
  EXPECT_TRUE(parseCalendarDate("2024-02-29").has_value());
}

class CaptionInZone : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* tz = std::getenv("TZ");
    // Copied before setenv, which may invalidate the pointer getenv returned.
    saved_ = tz ? tz : "";
    had_ = tz != nullptr;
    setenv("TZ", "UTC", 1);
    tzset();
  }
  void TearDown() override {
    // An empty TZ and an unset one mean different things, hence the separate flag.
    if (had_) setenv("TZ", saved_.c_str(), 1); else unsetenv("TZ");
    tzset();
  }
  std::string saved_;
  bool had_ = false;
};

TEST_F(CaptionInZone, FormatFieldsAndAgeAreFilledIn) {
  const std::int64_t t = 1718454896;  // 2024-06-15 12:34:56 UTC
  const auto birth = parseCalendarDate("2024-01-10");
  EXPECT_EQ(captionText("%d/%m/%Y", t, birth), "15/06/2024");
  // 10 January to 15 June completes five months, the last on 10 June.
  EXPECT_EQ(captionText("%m/%d/%Y {age}", t, birth), "06/15/2024 5 months");
  EXPECT_EQ(captionText("{age}", t, std::nullopt), "") << "no birth date: no age";
  EXPECT_EQ(captionText("100% {age}", t, birth), "100% 5 months") << "a lone % stays as strftime leaves it";
  EXPECT_EQ(captionText("", t, birth), "");
}

}  // namespace
}  // namespace fyrnel

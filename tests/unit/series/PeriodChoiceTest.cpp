/*
 * Checks how dated photos are grouped into calendar periods and how one photo is chosen from each.
 * Labels name the period a timestamp falls in, and the chooser returns one verdict per photo, in
 * input order, whose reason quotes that label. All tests share a fixture that sets UTC, since the
 * timestamps are counted from a UTC midnight.
 */
#include "series/PeriodChoice.h"

#include <cstdlib>
#include <ctime>

#include <gtest/gtest.h>

namespace fyrnel {
namespace {

class PeriodChoiceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv("TZ", "UTC", 1);
    // Makes the C library take up the new TZ. West of UTC, kMonday would still be Sunday
    // 2024-01-07, in 2024-W01.
    tzset();
  }
  void TearDown() override {
    unsetenv("TZ");
    tzset();
  }
};

constexpr std::int64_t kDay = 86400;
constexpr std::int64_t kMonday = 1704672000;  // 2024-01-08, a Monday, UTC

TEST_F(PeriodChoiceTest, LabelsFollowTheCalendar) {
  EXPECT_EQ(periodLabel(kMonday, Period::Day), "2024-01-08");
  EXPECT_EQ(periodLabel(kMonday, Period::Week), "2024-W02");
  EXPECT_EQ(periodLabel(kMonday + 6 * kDay, Period::Week), "2024-W02") << "Sunday ends the ISO week";
  EXPECT_EQ(periodLabel(kMonday + 7 * kDay, Period::Week), "2024-W03");
  // Eight days back is Sunday 2023-12-31; the next day already opens 2024-W01.
  EXPECT_EQ(periodLabel(kMonday - 8 * kDay, Period::Week), "2023-W52") << "the last days of 2023";
  EXPECT_EQ(periodLabel(kMonday, Period::Month), "2024-01");
  EXPECT_EQ(periodLabel(kMonday, Period::Year), "2024");
  EXPECT_EQ(periodFromName("week"), Period::Week);
  EXPECT_FALSE(periodFromName("fortnight").has_value());
}

TEST_F(PeriodChoiceTest, TheBestScoreOfEachWeekIsUsedAndEveryPhotoSaysWhy) {
  // An empty third field leaves a photo eligible; a filled one rejects it and comes back as its
  // reason.
  const std::vector<SeriesPhoto> photos = {
      {kMonday, 0.4, {}},                             // week 2, beaten by the sharp copy
      {kMonday + kDay, 0.9, {}},                      // week 2's best
      {kMonday + 2 * kDay, 0.95, "turned 40° away"},  // rejected: takes no part
      {kMonday + 7 * kDay, 0.2, {}},                  // week 3, alone
      {std::nullopt, 1.0, {}},                        // no date
      {kMonday + 8 * kDay, 0.2, {}},                  // ties week 3's first: the earlier stays
  };
  const std::vector<SeriesChoice> c = choosePerPeriod(photos, Period::Week);
  ASSERT_EQ(c.size(), photos.size());
  EXPECT_FALSE(c[0].used);
  EXPECT_EQ(c[0].reason, "a better photo in 2024-W02");
  EXPECT_TRUE(c[1].used);
  // Three photos fall in this week, but the rejected one is not counted, even though its 0.95 is
  // the highest score.
  EXPECT_EQ(c[1].reason, "best of 2 in 2024-W02");
  EXPECT_FALSE(c[2].used);
  EXPECT_EQ(c[2].reason, "turned 40° away");
  EXPECT_TRUE(c[3].used);
  EXPECT_EQ(c[3].reason, "best of 2 in 2024-W03");
  EXPECT_FALSE(c[4].used);
  EXPECT_EQ(c[4].reason, "no date");
  EXPECT_FALSE(c[5].used);
}

TEST_F(PeriodChoiceTest, TheWindowLimitsTheSeries) {
  std::vector<SeriesPhoto> photos;
  for (int i = 0; i < 5; ++i) photos.push_back({kMonday + i * kDay, 0.5, {}});
  // Both bounds are inclusive: photos 1 and 3 lie exactly on them and are used. Choosing per day
  // keeps the photos from competing with each other.
  const std::vector<SeriesChoice> c =
      choosePerPeriod(photos, Period::Day, SeriesWindow{kMonday + kDay, kMonday + 3 * kDay});
  EXPECT_EQ(c[0].reason, "before --from");
  EXPECT_TRUE(c[1].used && c[2].used && c[3].used);
  EXPECT_EQ(c[4].reason, "after --to");
}

}  // namespace
}  // namespace fyrnel

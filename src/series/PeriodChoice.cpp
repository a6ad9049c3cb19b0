/*
 * Picks the best-scoring photo of each local calendar period and gives a reason for the photos it
 * passes over. A first pass drops photos without a date, outside the window or already rejected,
 * and tracks the leader and the number of candidates per period label. The second pass words the
 * outcome, which has to wait until the leaders and counts are final.
 */
#include "series/PeriodChoice.h"

#include <cstdio>
#include <ctime>
#include <map>

namespace fyrnel {
namespace {

std::tm localParts(std::int64_t seconds) {
  const std::time_t t = static_cast<std::time_t>(seconds);
  std::tm parts{};
  localtime_r(&t, &parts);
  return parts;
}

}  // namespace

std::optional<Period> periodFromName(std::string_view name) {
  if (name == "day") return Period::Day;
  if (name == "week") return Period::Week;
  if (name == "month") return Period::Month;
  if (name == "year") return Period::Year;
  return std::nullopt;
}

std::string periodLabel(std::int64_t seconds, Period period) {
  const std::tm parts = localParts(seconds);
  char text[32];
  switch (period) {
    case Period::Day: std::strftime(text, sizeof text, "%Y-%m-%d", &parts); break;
    // %G is the year the ISO week belongs to, which can differ from the calendar year: 2021-01-01
    // gives 2020-W53.
    case Period::Week: std::strftime(text, sizeof text, "%G-W%V", &parts); break;
    case Period::Month: std::strftime(text, sizeof text, "%Y-%m", &parts); break;
    case Period::Year: std::strftime(text, sizeof text, "%Y", &parts); break;
  }
  return text;
}

std::vector<SeriesChoice> choosePerPeriod(const std::vector<SeriesPhoto>& photos, Period period,
                                          const SeriesWindow& window) {
  std::vector<SeriesChoice> choices(photos.size());
  struct Best {
    std::size_t index = 0;
    int candidates = 0;
  };
  std::map<std::string, Best> best;
  for (std::size_t i = 0; i < photos.size(); ++i) {
    const SeriesPhoto& photo = photos[i];
    SeriesChoice& choice = choices[i];
    if (!photo.taken) {
      choice.reason = "no date";
      continue;
    }
    // Set before the window checks, so photos dropped below still carry their period.
    choice.period = periodLabel(*photo.taken, period);
    // Both bounds are inclusive: a photo taken exactly at either one stays in.
    if (window.from && *photo.taken < *window.from) {
      choice.reason = "before --from";
      continue;
    }
    if (window.to && *photo.taken > *window.to) {
      choice.reason = "after --to";
      continue;
    }
    if (photo.rejected) {
      choice.reason = *photo.rejected;
      continue;
    }
    auto [it, fresh] = best.try_emplace(choice.period, Best{i, 0});
    ++it->second.candidates;
    // Only a strictly higher score takes over, so a tie keeps the earlier index: scores 0.4, 0.7,
    // 0.7 in one period leave the second photo as best of 3.
    if (!fresh && photo.score > photos[it->second.index].score) it->second.index = i;
  }
  for (std::size_t i = 0; i < photos.size(); ++i) {
    SeriesChoice& choice = choices[i];
    // A reason from the first pass stands, and that photo takes no part here.
    if (!choice.reason.empty()) continue;
    const Best& b = best.at(choice.period);
    choice.used = b.index == i;
    choice.reason = choice.used ? "best of " + std::to_string(b.candidates) + " in " + choice.period
                                : "a better photo in " + choice.period;
  }
  return choices;
}

}  // namespace fyrnel

#pragma once
// One photo per day, week, month or year of a long series: within each
// period the photo with the best quality score is used, the others are
// skipped, and every photo is told why.
//
// Pure functions; any thread.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace fyrnel {

enum class Period { Day, Week, Month, Year };

// "day", "week", "month", "year"; none for anything else.
std::optional<Period> periodFromName(std::string_view name);

// The period's label for a moment given as seconds since 1970 read in local
// time (as photo dates are): "2026-03-14", "2026-W11" (ISO week), "2026-03",
// "2026".
std::string periodLabel(std::int64_t seconds, Period period);

struct SeriesPhoto {
  std::optional<std::int64_t> taken;  // seconds since 1970, local time
  double score = 0;                   // FaceQuality::score
  // Set when the photo was already left out (no face, a quality limit);
  // such a photo takes no part in its period.
  std::optional<std::string> rejected;
};

struct SeriesChoice {
  bool used = false;
  std::string period;  // empty for a photo without a date
  // Why: "best of 3 in 2026-W11", "a better photo in 2026-W11",
  // "before --from", "after --to", "no date", or the rejection given.
  std::string reason;
};

struct SeriesWindow {
  std::optional<std::int64_t> from;  // inclusive, seconds since 1970
  std::optional<std::int64_t> to;    // inclusive
};

// One choice per photo, in the photos' order. Equal scores keep the earlier
// photo. Photos without a date are skipped (their period is unknown).
std::vector<SeriesChoice> choosePerPeriod(const std::vector<SeriesPhoto>& photos, Period period,
                                          const SeriesWindow& window = {});

}  // namespace fyrnel

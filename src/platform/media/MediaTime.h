#pragma once
// Media times: a count of units at a time scale (a rational number of seconds,
// exact for sample and frame counts).
// Music settings convert seconds with 10000 units per second.
#include <cstdint>

namespace fyrnel::media {

constexpr std::int32_t kDefaultTimeScale = 10000;

struct MediaTime {
  std::int64_t value = 0;
  std::int32_t timescale = kDefaultTimeScale;

  // Rounds to the nearest unit.
  static MediaTime fromSeconds(double seconds, std::int32_t timescale = kDefaultTimeScale);
  double seconds() const;
};

struct TimeRange {
  MediaTime start;
  MediaTime duration;

  static TimeRange fromSeconds(double start, double duration,
                               std::int32_t timescale = kDefaultTimeScale);
  double startSeconds() const { return start.seconds(); }
  double durationSeconds() const { return duration.seconds(); }
  double endSeconds() const { return start.seconds() + duration.seconds(); }
};

}  // namespace fyrnel::media

/*
 * Converts seconds to whole units and back; a range converts its start and length separately.
 */
#include "platform/media/MediaTime.h"

#include <cmath>

namespace fyrnel::media {

// A scale of zero or below becomes 10000 and non-finite seconds become 0; 1.23456 s gives 12346
// units.
MediaTime MediaTime::fromSeconds(double seconds, std::int32_t timescale) {
  if (timescale <= 0) timescale = kDefaultTimeScale;
  if (!std::isfinite(seconds)) seconds = 0;
  return MediaTime{static_cast<std::int64_t>(std::llround(seconds * timescale)), timescale};
}

double MediaTime::seconds() const {
  return timescale > 0 ? static_cast<double>(value) / timescale : 0.0;
}

TimeRange TimeRange::fromSeconds(double start, double duration, std::int32_t timescale) {
  return TimeRange{MediaTime::fromSeconds(start, timescale), MediaTime::fromSeconds(duration, timescale)};
}

}  // namespace fyrnel::media

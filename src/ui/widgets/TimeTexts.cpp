/*
 * Cuts the time to a whole number of seconds or tenths, then splits it by integer division;
 * negative, NaN and infinite times read as zero.
 */
#include "widgets/TimeTexts.h"

#include <cmath>

namespace ui {

QString clockText(float seconds) {
  const int whole = std::isfinite(seconds) && seconds > 0 ? static_cast<int>(seconds) : 0;
  return QString::asprintf("%d:%02d", whole / 60, whole % 60);
}

QString tenthsText(float seconds) {
  const int t = std::isfinite(seconds) && seconds > 0 ? static_cast<int>(seconds * 10.0f + 0.1f) : 0;
  return QString::asprintf("%d.%d s", t / 10, t % 10);
}

}  // namespace ui

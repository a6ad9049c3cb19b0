/*
 * Converts screen modes to their stored numbers and back; a stored 5 or -1 reads as Square and is
 * written back as 0.
 */
#include "settings/ScreenMode.h"

namespace fyrnel {

ScreenMode screenModeFromStored(std::int64_t stored) {
  switch (stored) {
    case 1:
      return ScreenMode::Landscape;
    case 2:
      return ScreenMode::Portrait;
    default:
      return ScreenMode::Square;
  }
}

std::int32_t storedScreenMode(ScreenMode mode) {
  switch (mode) {
    case ScreenMode::Landscape:
      return 1;
    case ScreenMode::Portrait:
      return 2;
    case ScreenMode::Square:
      break;
  }
  return 0;
}

}  // namespace fyrnel

/*
 * Works out frame dimensions for a screen mode, and checks a given size by recomputing both sides
 * from its shorter one.
 */
#include "render/OutputSize.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace fyrnel {

FrameSize defaultFrameSize(ScreenMode screenMode) {
  switch (screenMode) {
    case ScreenMode::Square:
      return {1280, 1280};
    case ScreenMode::Landscape:
      return {1920, 1080};
    case ScreenMode::Portrait:
      break;
  }
  return {1080, 1920};
}

FrameSize frameSizeForShortSide(ScreenMode screenMode, int shortSide) {
  // An odd side loses one pixel, so 721 gives 720; anything below 16, zero and negatives included,
  // becomes 16.
  const int s = std::max(16, shortSide - shortSide % 2);
  if (screenMode == ScreenMode::Square) return {s, s};
  // 16:9; the long side to the nearest even pixel count.
  const int longSide = 2 * static_cast<int>(std::lround(s * 16.0 / 9.0 / 2.0));
  return screenMode == ScreenMode::Landscape ? FrameSize{longSide, s} : FrameSize{s, longSide};
}

bool hasScreenShape(ScreenMode screenMode, FrameSize size) {
  if (size.width <= 0 || size.height <= 0) return false;
  // The short side is rounded down here too: 721 x 1280 in portrait is compared with 720 x 1280
  // and passes.
  const FrameSize expected = frameSizeForShortSide(screenMode, std::min(size.width, size.height));
  return std::abs(expected.width - size.width) <= 1 && std::abs(expected.height - size.height) <= 1;
}

}  // namespace fyrnel

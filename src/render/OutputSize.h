#pragma once
// The pixel size of a morph's frames: each screen mode's usual size, or the
// size for a chosen short side with the screen mode's shape.
// Plain functions of values; any thread.
#include <optional>
#include <string>

#include "settings/ScreenMode.h"

namespace fyrnel {

struct FrameSize {
  int width = 0;
  int height = 0;
  bool operator==(const FrameSize&) const = default;
};

// 1280 x 1280 (square), 1920 x 1080 (landscape 16:9) or 1080 x 1920
// (portrait 9:16).
FrameSize defaultFrameSize(ScreenMode screenMode);

// The screen mode's shape with the given short side (even, at least 16), the
// long side rounded to the nearest even number: 720 in portrait is 720 x 1280.
FrameSize frameSizeForShortSide(ScreenMode screenMode, int shortSide);

// Whether width x height has the screen mode's shape: the long side within
// one pixel of what the short side gives after rounding to even.
bool hasScreenShape(ScreenMode screenMode, FrameSize size);

}  // namespace fyrnel

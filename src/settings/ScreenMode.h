#pragma once
// The shape of the movie and of every face crop in it. Projects and
// preferences store it as a number (0 square, 1 landscape, 2 portrait); only
// the code that reads and writes those files converts, through the two
// functions below. Any thread may call them.
#include <cstdint>

namespace fyrnel {

enum class ScreenMode {
  Square,     // 1:1
  Landscape,  // 16:9
  Portrait,   // 9:16
};

// The mode a stored number stands for; a number outside 0..2 (a damaged or
// foreign file) is the square mode, as a missing one is.
ScreenMode screenModeFromStored(std::int64_t stored);
// The number a file stores for the mode.
std::int32_t storedScreenMode(ScreenMode mode);

}  // namespace fyrnel

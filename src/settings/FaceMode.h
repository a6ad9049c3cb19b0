#pragma once
// How much of each photo the morph shows: the head with forehead and hair,
// the face alone (both in a square crop around the face), or the whole photo
// (in the portrait or landscape shape). Projects and preferences store it as
// a number in one convention, 1 head shot, 0 face, 2 whole photo; only the
// code that reads and writes those files converts, through the two functions
// below. Any thread may call them.
#include <cstdint>

namespace fyrnel {

enum class FaceMode {
  Headshot,    // square crop with room above the face for forehead and hair
  Face,        // square crop of the face alone
  WholePhoto,  // the whole photo ("Full body mode")
};

// The mode a stored number stands for: 1 the head shot, 0 the face, any
// other number (2, or one from a damaged or foreign file) the whole photo.
FaceMode faceModeFromStored(std::int64_t stored);
// The number a project or the preferences store for the mode.
std::int32_t storedFaceMode(FaceMode mode);

}  // namespace fyrnel

#pragma once
// Photos as faces are made from them, wherever they come from (file, camera,
// command line): upright, at most 2048 pixels on the longer side, re-encoded
// once as JPEG of quality 0.8.
#include "platform/Image.h"

namespace fyrnel {

inline constexpr int kPickedPhotoLimit = 2048;
inline constexpr double kPickedPhotoQuality = 0.8;

// The prepared picture; the size-limited one when JPEG encoding fails; none
// for none.
Image preparePickedPhoto(const Image& photo);

}  // namespace fyrnel

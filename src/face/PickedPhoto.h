#pragma once
// Photos as faces are made from them, wherever they come from (file, camera,
// command line): upright, at most 2048 pixels on the longer side, re-encoded
// once as JPEG of quality 0.8.
#include <filesystem>

#include "face/FaceItem.h"
#include "platform/Image.h"

namespace fyrnel {

inline constexpr int kPickedPhotoLimit = 2048;
inline constexpr double kPickedPhotoQuality = 0.8;

// The prepared picture; the size-limited one when JPEG encoding fails; none
// for none.
Image preparePickedPhoto(const Image& photo);

// What a face made from the photo file keeps of it: when it was taken
// (photoDateSeconds: the EXIF date, else the file's modification time) and
// the size of `upright`, the photo as read before it was prepared. Reads the
// file; any thread.
PhotoOrigin photoOriginOf(const std::filesystem::path& file, const Image& upright);

}  // namespace fyrnel

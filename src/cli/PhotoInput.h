#pragma once
// Reading the user's photos, with a reason when one cannot be used.
#include <string>

#include "platform/Image.h"

namespace fyrnel::cli {

// The upright picture, or none with `reason` set ("no such file", "not a
// JPEG or PNG picture", ...).
Image readPhoto(const std::string& path, std::string& reason);

// As a photo added in the editor: at most 2048 pixels on the longer side,
// re-encoded as JPEG of quality 0.8.
Image pickedPhoto(const Image& photo);

}  // namespace fyrnel::cli

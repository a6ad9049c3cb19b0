#pragma once
// The face finder: OpenCV's Haar cascade over the whole picture; the largest
// face, with a generous margin, is cut out as a sub-picture.
#include <filesystem>

#include "platform/Image.h"

namespace fyrnel {

// The sub-picture around the largest face, or none. (ox, oy) is its top-left
// corner in the picture; faces is the number of faces found.
Image findFaceRegion(const Image& picture, const std::filesystem::path& cascadePath, int* ox, int* oy,
                     int* faces);

}  // namespace fyrnel

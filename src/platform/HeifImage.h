#pragma once
// HEIF (HEIC) and AVIF pictures through Debian's libheif (HEVC decoded by
// libde265, AV1 by dav1d or aom). Any thread; nothing is shared.
#include <cstdint>
#include <span>
#include <vector>

#include <opencv2/core.hpp>

namespace fyrnel {

// 8-bit BGR or BGRA pixels of the file's primary picture with the file's
// own rotation and mirroring (irot, imir) applied; empty when the file does
// not decode or the picture has more than maxPixels. `icc`, when given, gets
// the picture's colour profile: its ICC profile, or one made from its
// colour box's primaries when they are not sRGB's.
cv::Mat decodeHeif(std::span<const std::uint8_t> data, std::int64_t maxPixels, std::vector<std::uint8_t>* icc);

// The orientation (1..8) written in the primary picture's EXIF block; 1 when
// there is none. Reads the container only, decodes no pixels.
int heifExifOrientation(std::span<const std::uint8_t> data);

}  // namespace fyrnel

#pragma once
// HEIF (HEIC) and AVIF pictures through Debian's libheif (HEVC decoded by
// libde265, AV1 by dav1d or aom). Any thread; nothing is shared.
#include <cstdint>
#include <span>

#include <opencv2/core.hpp>

namespace fyrnel {

// 8-bit BGR pixels of the file's primary picture with the file's own
// rotation and mirroring (irot, imir) applied, alpha composited over white;
// empty when the file does not decode.
cv::Mat decodeHeif(std::span<const std::uint8_t> data);

// The orientation (1..8) written in the primary picture's EXIF block; 1 when
// there is none. Reads the container only, decodes no pixels.
int heifExifOrientation(std::span<const std::uint8_t> data);

}  // namespace fyrnel

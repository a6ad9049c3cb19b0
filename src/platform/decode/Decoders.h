#pragma once
// The decoders behind decodePicture, one per format and library. Each
// returns the stored pixels as 8-bit BGR or BGRA (or empty), and the
// picture's embedded ICC profile, if any, in `icc`.
#include <cstdint>
#include <span>
#include <vector>

#include <opencv2/core.hpp>

namespace fyrnel::decode {

using Span = std::span<const std::uint8_t>;
using Icc = std::vector<std::uint8_t>;

cv::Mat jpeg(Span data, std::int64_t maxPixels, int reduce, Icc& icc);  // libjpeg-turbo
cv::Mat png(Span data, std::int64_t maxPixels, Icc& icc);               // libpng
cv::Mat webp(Span data, std::int64_t maxPixels, Icc& icc);              // libwebp (first frame)
cv::Mat tiff(Span data, std::int64_t maxPixels, Icc& icc);              // libtiff (first picture)
cv::Mat jxl(Span data, std::int64_t maxPixels, Icc& icc);               // libjxl (first frame)
cv::Mat gif(Span data, std::int64_t maxPixels);                         // giflib (first frame)
cv::Mat bmp(Span data, std::int64_t maxPixels);                         // BmpLayout
cv::Mat netpbm(Span data, std::int64_t maxPixels);                      // NetpbmLayout

// True when w x h is a picture size within the limit.
inline bool fits(std::int64_t w, std::int64_t h, std::int64_t maxPixels) {
  return w > 0 && h > 0 && w <= (1 << 30) && h <= (1 << 30) && w * h <= maxPixels;
}

}  // namespace fyrnel::decode

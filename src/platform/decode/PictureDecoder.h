#pragma once
// Decodes a picture with the decoder of the format its header walk named
// (ImageHeader), never with one chosen by looking at the content again: a
// file that calls itself WebP is read by libwebp or not at all. Each decoder
// works in memory (no file is written anywhere), checks the size it finds
// against the limit before it allocates the picture, and keeps the pixels
// as stored: the EXIF orientation is the caller's to apply. Pictures with
// an embedded colour profile come out converted to sRGB.
//
// Any thread; nothing is shared between calls.
#include <cstdint>
#include <span>

#include <opencv2/core.hpp>

#include "platform/ImageHeader.h"

namespace fyrnel {

struct DecodeRequest {
  ImageFormat format = ImageFormat::Unknown;
  // Pictures larger than this (after any reduction) are refused unread.
  std::int64_t maxPixels = 0;
  // JPEG only: decode at 1/reduce of the size (1, 2, 4 or 8).
  int reduce = 1;
};

// 8-bit BGR pixels (CV_8UC3) in sRGB, transparent pixels over white; empty
// when the data does not decode as the requested format or breaks a limit.
cv::Mat decodePicture(std::span<const std::uint8_t> data, const DecodeRequest& request);

// 8-bit BGR of grey, BGR or BGRA pixels of 8 or 16 bits, alpha composited
// over white; empty for other layouts.
cv::Mat toBgr8(const cv::Mat& in);

}  // namespace fyrnel

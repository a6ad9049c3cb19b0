#pragma once
// Reads what a JPEG or PNG file says about itself without decoding it:
// format, pixel size, EXIF orientation, and whether the file is whole.
#include <cstddef>
#include <cstdint>
#include <span>

namespace fyrnel {

enum class ImageFormat { Unknown, Jpeg, Png };

struct ImageHeader {
  ImageFormat format = ImageFormat::Unknown;
  int width = 0;        // as stored, before the orientation is applied
  int height = 0;
  int orientation = 1;  // EXIF orientation 1..8 (1 = upright)
  bool complete = false;  // the structure runs to its end marker (EOI / IEND)
};

// Parses the header and walks the file's structure. Never reads outside the span.
ImageHeader readImageHeader(std::span<const std::uint8_t> data);

}  // namespace fyrnel

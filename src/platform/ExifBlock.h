#pragma once
// The fields Fyrnel reads from a picture's EXIF block, parsed with libexif:
// the orientation and the date the photo was taken.
//
// Pure functions on bytes: any thread.
#include <cstdint>
#include <span>
#include <string>

namespace fyrnel {

struct ExifFields {
  int orientation = 1;    // 1..8 (1 = upright); 1 when absent or out of range
  std::string dateTaken;  // DateTimeOriginal as written, "YYYY:MM:DD HH:MM:SS"; empty when absent
};

// The fields of a TIFF structure (an EXIF block after its "Exif\0\0" mark).
// Damaged or foreign data gives the defaults. Never reads outside the span.
ExifFields readExifFields(std::span<const std::uint8_t> tiff);

}  // namespace fyrnel

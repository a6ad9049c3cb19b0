#pragma once
// Reads what a picture file says about itself without decoding it: format,
// pixel size, EXIF orientation, and whether the file is whole. JPEG, PNG,
// WebP, TIFF, HEIF/AVIF (the ISO base media file format's boxes), JPEG XL,
// BMP, GIF (its first frame) and Netpbm (PGM, PPM).
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

namespace fyrnel {

enum class ImageFormat { Unknown, Jpeg, Png, WebP, Tiff, Heif, Avif, Jxl, Bmp, Gif, Netpbm };

struct ImageHeader {
  ImageFormat format = ImageFormat::Unknown;
  int width = 0;        // as stored, before the orientation is applied (HEIF/AVIF:
  int height = 0;       // the largest image of the file, so that a limit holds)
  int orientation = 1;  // EXIF orientation 1..8 (1 = upright; PNG's from its eXIf chunk)
  // EXIF DateTimeOriginal ("YYYY:MM:DD HH:MM:SS") of JPEG, PNG (eXIf), WebP,
  // TIFF and JPEG XL files;
  // empty when there is none.
  std::string dateTaken;
  bool complete = false;  // the structure runs to its end (EOI, IEND, the RIFF size,
                          // every TIFF strip inside the file, the last box, GIF's
                          // trailer, all BMP and Netpbm pixels)
  // HEIF/AVIF only: the file rotates or mirrors its picture itself (irot or
  // imir boxes), so its EXIF orientation is not to be applied as well.
  bool transformed = false;
};

// Parses the header and walks the file's structure. Never reads outside the span.
ImageHeader readImageHeader(std::span<const std::uint8_t> data);

// The orientation tag (1..8) of a TIFF structure (an EXIF block after its
// "Exif\0\0" mark); 1 when there is none. Never reads outside the span.
int tiffHeaderOrientation(std::span<const std::uint8_t> tiff);

// The formats Fyrnel reads, for messages: "JPEG, PNG, ... or TIFF".
const char* readableFormatNames();
// File name extensions of those formats, lower case with the dot (".jpg").
std::span<const char* const> pictureExtensions();

}  // namespace fyrnel

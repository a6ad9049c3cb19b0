#pragma once
// The structure of the formats whose decoders are Fyrnel's own (BMP, PPM/PGM)
// or whose canvas is Fyrnel's choice (GIF), read without decoding: shared by
// the header walk and the decoders, so that both see the same picture.
// Never read outside the span.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

namespace fyrnel::decode {

struct GifLayout {
  int width = 0, height = 0;  // the canvas the first frame is drawn on
  bool complete = false;      // every block inside the file, up to the trailer
};
std::optional<GifLayout> gifLayout(std::span<const std::uint8_t> d);

struct BmpLayout {
  int width = 0, height = 0;
  bool topDown = false;
  int bits = 0;         // 1, 4, 8, 16, 24 or 32
  int compression = 0;  // 0 none, 1 RLE8, 2 RLE4, 3 bit fields
  std::size_t pixels = 0, palette = 0;
  int paletteEntries = 0, paletteEntryBytes = 4;
  std::uint32_t masks[3] = {0, 0, 0};  // red, green, blue for 16 and 32 bits
  bool complete = false;               // the pixels lie inside the file
};
// None for what is not a BMP Fyrnel decodes (e.g. one holding a JPEG).
std::optional<BmpLayout> bmpLayout(std::span<const std::uint8_t> d);

struct NetpbmLayout {
  int width = 0, height = 0;
  int channels = 0;  // 1 (PGM) or 3 (PPM)
  int maxValue = 0;  // 1..65535
  bool text = false;  // P2/P3: numbers written out
  std::size_t pixels = 0;  // where the samples start
  bool complete = false;   // all samples are there
};
std::optional<NetpbmLayout> netpbmLayout(std::span<const std::uint8_t> d);

// JPEG XL (a bare codestream or the ISO box container), its basic
// information read by libjxl without decoding pixels.
struct JxlLayout {
  int width = 0, height = 0;  // as stored, before the orientation
  int orientation = 1;        // 1..8, from the codestream
  std::string dateTaken;      // from the container's Exif box
  bool complete = false;      // the container's boxes run to the end
};
std::optional<JxlLayout> jxlLayout(std::span<const std::uint8_t> d);

}  // namespace fyrnel::decode

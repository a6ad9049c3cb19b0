#pragma once
// Caption text drawn into coverage masks with FreeType, the font found
// through fontconfig (DejaVu Sans Mono unless another is asked for: its
// digits are all one width, so a date does not jiggle from frame to frame).
// The masks are what every renderer blends into its frames, so a caption
// looks the same wherever it is drawn.
//
// A rasterizer is used by one thread at a time; make one per thread.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace fyrnel {

// Two 8-bit coverage masks of the same size: the glyphs, and the glyphs
// grown by an outline that keeps the text readable on any face.
struct CaptionBitmap {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> fill;
  std::vector<std::uint8_t> outline;
  bool empty() const { return width == 0 || height == 0; }
};

class CaptionRasterizer {
 public:
  // The font fontconfig matches for `family`; none with `error` naming the
  // family when no usable font file is found.
  static std::unique_ptr<CaptionRasterizer> open(const std::string& family, std::string& error);
  ~CaptionRasterizer();
  CaptionRasterizer(const CaptionRasterizer&) = delete;
  CaptionRasterizer& operator=(const CaptionRasterizer&) = delete;

  // The text (UTF-8; invalid bytes drawn as U+FFFD) with its line height
  // `pixelHeight` pixels (clamped to 4..1024); empty for an empty text.
  CaptionBitmap draw(std::string_view text, int pixelHeight) const;

  // The font file in use.
  const std::string& fontFile() const { return file_; }

 private:
  struct Face;
  CaptionRasterizer(std::unique_ptr<Face> face, std::string file);
  std::unique_ptr<Face> face_;
  std::string file_;
};

// The decoded code points of UTF-8 text, U+FFFD for each invalid sequence.
std::vector<char32_t> decodeUtf8(std::string_view text);

}  // namespace fyrnel

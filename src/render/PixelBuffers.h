#pragma once
// Pictures to and from 8-bit RGBA memory (R, G, B, A in memory, alpha
// premultiplied, width x 4 bytes per row). No GL needed.
#include <cstdint>
#include <memory>
#include <optional>

#include "platform/Image.h"

namespace fyrnel {

struct PixelBuffer {
  std::unique_ptr<std::uint8_t[]> data;  // width * 4 * height bytes
  int width = 0;
  int height = 0;
};

// The picture's pixels as premultiplied RGBA; with flip the first row in
// memory is the bottom row of the picture. Nothing for none or a picture
// too large to hold.
std::optional<PixelBuffer> imageToPixels(const Image& image, bool flip);

// A picture from premultiplied RGBA (the pixels count as composed over black,
// which is how transparent parts of a frame show). With flip, memory row 0 is
// the bottom row of the picture (GL read-back order). With takeOwnership the
// buffer, allocated with new[], is deleted here; otherwise it is left as it is.
Image imageFromPixels(std::uint8_t* rgba, int width, int height, bool flip, bool takeOwnership);

}  // namespace fyrnel

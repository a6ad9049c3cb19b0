#pragma once
// A video frame in the encoder's layout: 8-bit planar YUV 4:2:0, BT.709
// limited range; Y at full size, U and V at half width and half height, each
// plane packed (a row is exactly its width). Width and height are even.
//
// A plain value: one thread at a time.
#include <cstddef>
#include <cstdint>
#include <vector>

namespace fyrnel {

struct YuvFrame {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> data;  // Y, then U, then V

  void allocate(int w, int h) {
    width = w;
    height = h;
    data.assign(lumaSize() + 2 * chromaSize(), 0);
  }
  std::size_t lumaSize() const { return static_cast<std::size_t>(width) * static_cast<std::size_t>(height); }
  std::size_t chromaSize() const { return lumaSize() / 4; }
  int chromaWidth() const { return width / 2; }
  int chromaHeight() const { return height / 2; }
  std::uint8_t* y() { return data.data(); }
  std::uint8_t* u() { return data.data() + lumaSize(); }
  std::uint8_t* v() { return data.data() + lumaSize() + chromaSize(); }
  const std::uint8_t* y() const { return data.data(); }
  const std::uint8_t* u() const { return data.data() + lumaSize(); }
  const std::uint8_t* v() const { return data.data() + lumaSize() + chromaSize(); }
};

}  // namespace fyrnel

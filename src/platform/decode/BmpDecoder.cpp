// Windows BMP: palette pictures of 1, 4 and 8 bits (RLE8 and RLE4 too),
// 16, 24 and 32-bit colour with or without bit fields. Alpha is ignored,
// as most programs that write BMP leave it unset.
#include <bit>
#include <cstring>

#include "platform/decode/Decoders.h"
#include "platform/decode/Layouts.h"

namespace fyrnel::decode {
namespace {

std::uint32_t le16(Span d, std::size_t p) { return d[p] | d[p + 1] << 8; }
std::uint32_t le32(Span d, std::size_t p) { return le16(d, p) | le16(d, p + 2) << 16; }

// Rows are padded to a multiple of 4 bytes: 3 pixels of 24 bits are 72 bits, (72 + 31) / 32 * 4 =
// 12 bytes.
std::size_t rowBytes(const BmpLayout& b) { return (static_cast<std::size_t>(b.width) * b.bits + 31) / 32 * 4; }

// A channel of a bit-field pixel, scaled to 8 bits.
std::uint8_t field(std::uint32_t pixel, std::uint32_t mask) {
  if (mask == 0) return 0;
  const int shift = std::countr_zero(mask);
  // The mask's largest value after shifting: for 0x7C00 the shift is 10 and max 31, so a stored 16
  // becomes 16 * 255 / 31 = 131. The product is 64-bit because a wide mask times 255 would
  // overflow 32 bits.
  const std::uint64_t max = mask >> shift;
  return static_cast<std::uint8_t>(static_cast<std::uint64_t>((pixel & mask) >> shift) * 255 / max);
}

}  // namespace

// Reads the headers only. None means not a BMP or a kind that is not decoded; a layout returned
// before `complete` is set means the kind is known but the data is too short, and bmp() refuses
// that too. The 26 bytes asked for first cover the file header (14) and the smallest picture
// header (12).
std::optional<BmpLayout> bmpLayout(Span d) {
  if (d.size() < 26 || d[0] != 'B' || d[1] != 'M') return std::nullopt;
  BmpLayout b;
  const std::size_t header = le32(d, 14);
  std::int64_t h = 0;
  if (header == 12) {
    b.width = static_cast<int>(le16(d, 18));
    h = le16(d, 20);
    b.bits = static_cast<int>(le16(d, 24));
    b.paletteEntryBytes = 3;
  } else if (header >= 40 && header <= 124 && d.size() >= 54) {
    b.width = static_cast<int>(static_cast<std::int32_t>(le32(d, 18)));
    h = static_cast<std::int32_t>(le32(d, 22));
    b.bits = static_cast<int>(le16(d, 28));
    b.compression = static_cast<int>(le32(d, 30));
    b.paletteEntries = static_cast<int>(std::min<std::uint32_t>(le32(d, 46), 256));
  } else {
    return std::nullopt;
  }
  // The height stays in 64 bits until it is within 2^30 either way, so negating it below cannot
  // overflow. A negative height marks rows stored from the top down.
  if (b.width <= 0 || h == 0 || h < -(std::int64_t{1} << 30) || h > (std::int64_t{1} << 30)) return std::nullopt;
  b.topDown = h < 0;
  b.height = static_cast<int>(h < 0 ? -h : h);
  std::size_t after = 14 + header;
  switch (b.bits) {
    case 1: case 4: case 8:
      if (!(b.compression == 0 || (b.compression == 1 && b.bits == 8) || (b.compression == 2 && b.bits == 4))) {
        return std::nullopt;
      }
      // Zero means a full palette, and a larger count is cut to what the bits can index: 16 for
      // 4-bit pixels. This also keeps bmp()'s table of 256 entries from overflowing.
      if (b.paletteEntries == 0 || b.paletteEntries > (1 << b.bits)) b.paletteEntries = 1 << b.bits;
      break;
    case 16: case 32:
      if (b.compression != 0 && b.compression != 3 && b.compression != 6) return std::nullopt;
      if (b.compression == 0) {
        b.masks[0] = b.bits == 16 ? 0x7C00 : 0xFF0000;
        b.masks[1] = b.bits == 16 ? 0x03E0 : 0x00FF00;
        b.masks[2] = b.bits == 16 ? 0x001F : 0x0000FF;
      } else {
        // In the header from version 2 on, right after a 40-byte one otherwise.
        const std::size_t at = 54;
        if (d.size() < at + 12) return b;
        for (int k = 0; k < 3; ++k) b.masks[k] = le32(d, at + 4 * static_cast<std::size_t>(k));
        // Behind a 40-byte header the masks push the palette position back, from 54 to 66 with
        // three masks or to 70 with four.
        if (header == 40) after += b.compression == 6 ? 16 : 12;
      }
      b.paletteEntries = 0;
      break;
    case 24:
      if (b.compression != 0) return std::nullopt;
      b.paletteEntries = 0;
      break;
    default: return std::nullopt;
  }
  b.palette = after;
  b.pixels = le32(d, 10);
  const std::size_t paletteEnd = b.palette + static_cast<std::size_t>(b.paletteEntries) * b.paletteEntryBytes;
  // Must come before the size test below, whose subtraction would wrap round if the pixels began
  // past the end.
  if (paletteEnd > d.size() || b.pixels > d.size()) return b;
  if (b.compression == 1 || b.compression == 2) {
    b.complete = b.pixels < d.size();  // the runs end with their own end mark
  } else {
    b.complete = rowBytes(b) * b.height <= d.size() - b.pixels;
  }
  return b;
}

namespace {

void decodeRle(Span d, const BmpLayout& b, const std::uint8_t (*palette)[3], cv::Mat& out) {
  std::size_t p = b.pixels;
  int x = 0, y = 0;  // y counts rows in file order
  // Paints one pixel if it lies in the picture and its index in the palette. x moves on even when
  // nothing is painted, so an overlong run cannot shift the pixels after it within the row.
  auto put = [&](int index) {
    if (x < b.width && y < b.height && index < b.paletteEntries) {
      const int row = b.topDown ? y : b.height - 1 - y;
      std::memcpy(out.ptr<std::uint8_t>(row) + 3 * x, palette[index], 3);
    }
    ++x;
  };
  while (p + 1 < d.size() && y < b.height) {
    const int count = d[p], value = d[p + 1];
    p += 2;
    if (count > 0) {
      // In RLE4 the two halves of the byte alternate, high half first: count 3 with value 0x5A
      // paints 5, 10, 5.
      for (int i = 0; i < count; ++i) put(b.bits == 8 ? value : (i % 2 == 0 ? value >> 4 : value & 15));
    } else if (value == 0) {
      x = 0;
      ++y;
    } else if (value == 1) {
      return;
    } else if (value == 2) {
      if (p + 1 >= d.size()) return;
      // A jump right and down; the pixels passed over keep the background.
      x += d[p];
      y += d[p + 1];
      p += 2;
    } else {
      // A literal run of 3 to 255 pixels, as 0, 1 and 2 are taken by the marks above. If its data
      // is cut short, decoding stops and the rows painted so far are kept.
      const int n = value;
      const std::size_t bytes = b.bits == 8 ? n : (n + 1) / 2;
      if (bytes > d.size() - p) return;
      for (int i = 0; i < n; ++i) put(b.bits == 8 ? d[p + i] : (i % 2 == 0 ? d[p + i / 2] >> 4 : d[p + i / 2] & 15));
      // Five 4-bit pixels take 3 bytes and skip 4. A missing last pad byte may put p one past the
      // end, which the loop condition catches.
      p += (bytes + 1) & ~std::size_t{1};  // runs are padded to 16 bits
    }
  }
}

}  // namespace

cv::Mat bmp(Span data, std::int64_t maxPixels) {
  const std::optional<BmpLayout> layout = bmpLayout(data);
  // The size limit is checked before the canvas is allocated, so a header claiming a huge picture
  // costs no memory.
  if (!layout || !layout->complete || !fits(layout->width, layout->height, maxPixels)) return {};
  const BmpLayout& b = *layout;
  std::uint8_t palette[256][3] = {};
  for (int i = 0; i < b.paletteEntries; ++i) {
    const std::size_t at = b.palette + static_cast<std::size_t>(i) * b.paletteEntryBytes;
    std::memcpy(palette[i], data.data() + at, 3);  // stored blue, green, red
  }
  // Pixels outside RLE runs stay white, as BMP readers commonly leave them.
  cv::Mat out(b.height, b.width, CV_8UC3, cv::Scalar(255, 255, 255));
  if (b.compression == 1 || b.compression == 2) {
    decodeRle(data, b, palette, out);
    return out;
  }
  const std::size_t stride = rowBytes(b);
  for (int y = 0; y < b.height; ++y) {
    // Output rows always run from the top, so a bottom-up file is read from its last stored row
    // backwards.
    const std::uint8_t* row = data.data() + b.pixels + stride * static_cast<std::size_t>(b.topDown ? y : b.height - 1 - y);
    std::uint8_t* o = out.ptr<std::uint8_t>(y);
    for (int x = 0; x < b.width; ++x, o += 3) {
      switch (b.bits) {
        case 1: case 4: case 8: {
          // The leftmost pixel sits in the highest bits: with 4 bits, x = 0 gives shift 4 and x =
          // 1 gives shift 0.
          const int per = 8 / b.bits, shift = 8 - b.bits * (x % per + 1);
          const int index = (row[x / per] >> shift) & ((1 << b.bits) - 1);
          if (index < b.paletteEntries) std::memcpy(o, palette[index], 3);
          break;
        }
        case 24: std::memcpy(o, row + 3 * x, 3); break;
        default: {
          const Span px(row + x * (b.bits / 8), static_cast<std::size_t>(b.bits / 8));
          const std::uint32_t v = b.bits == 16 ? le16(px, 0) : le32(px, 0);
          // The masks are in the order red, green, blue while the output is blue first, hence the
          // reversed indexes.
          o[0] = field(v, b.masks[2]);
          o[1] = field(v, b.masks[1]);
          o[2] = field(v, b.masks[0]);
          break;
        }
      }
    }
  }
  return out;
}

}  // namespace fyrnel::decode

#include "platform/ImageHeader.h"

#include <cstring>

namespace fyrnel {
namespace {

using Span = std::span<const std::uint8_t>;

std::uint16_t be16(Span d, std::size_t p) { return static_cast<std::uint16_t>(d[p] << 8 | d[p + 1]); }
std::uint32_t be32(Span d, std::size_t p) {
  return static_cast<std::uint32_t>(d[p]) << 24 | static_cast<std::uint32_t>(d[p + 1]) << 16 |
         static_cast<std::uint32_t>(d[p + 2]) << 8 | d[p + 3];
}

// EXIF orientation from an APP1 payload (after the segment length).
int exifOrientation(Span seg) {
  if (seg.size() < 14 || std::memcmp(seg.data(), "Exif\0\0", 6) != 0) return 1;
  Span tiff = seg.subspan(6);
  bool little;
  if (tiff[0] == 'I' && tiff[1] == 'I') {
    little = true;
  } else if (tiff[0] == 'M' && tiff[1] == 'M') {
    little = false;
  } else {
    return 1;
  }
  auto u16 = [&](std::size_t p) -> std::uint32_t {
    return little ? (tiff[p] | tiff[p + 1] << 8) : (tiff[p] << 8 | tiff[p + 1]);
  };
  auto u32 = [&](std::size_t p) -> std::uint32_t {
    return little ? (u16(p) | u16(p + 2) << 16) : (u16(p) << 16 | u16(p + 2));
  };
  if (u16(2) != 42) return 1;
  // Offsets are taken in the span's width: an offset near 2^32 must not wrap
  // around to a small one.
  const std::size_t ifd = u32(4);
  if (ifd + 2 > tiff.size()) return 1;
  std::uint32_t count = u16(ifd);
  for (std::uint32_t i = 0; i < count; ++i) {
    std::size_t e = ifd + 2 + static_cast<std::size_t>(i) * 12;
    if (e + 12 > tiff.size()) return 1;
    if (u16(e) == 0x0112) {
      std::uint32_t type = u16(e + 2);
      std::uint32_t v = type == 3 ? u16(e + 8) : (type == 4 ? u32(e + 8) : 1);
      return v >= 1 && v <= 8 ? static_cast<int>(v) : 1;
    }
  }
  return 1;
}

bool isSof(std::uint8_t m) {
  return m >= 0xC0 && m <= 0xCF && m != 0xC4 && m != 0xC8 && m != 0xCC;
}

ImageHeader readJpeg(Span d) {
  ImageHeader h;
  h.format = ImageFormat::Jpeg;
  const std::size_t n = d.size();
  std::size_t p = 2;
  bool sawExif = false;
  bool sawFrame = false;
  while (p < n) {
    if (d[p] != 0xFF) return h;  // corrupt: no marker where one must be
    while (p < n && d[p] == 0xFF) ++p;  // fill bytes
    if (p >= n) return h;
    std::uint8_t m = d[p++];
    if (m == 0xD9) {
      h.complete = h.width > 0 && h.height > 0;
      return h;
    }
    if (m == 0x01 || (m >= 0xD0 && m <= 0xD7)) continue;
    if (m == 0x00 || m == 0xD8) return h;
    if (p + 2 > n) return h;
    std::size_t len = be16(d, p);
    if (len < 2 || p + len > n) return h;
    Span seg = d.subspan(p + 2, len - 2);
    if (isSof(m)) {
      // The decoder takes the first frame header and refuses a second one; a
      // size read from a later one would let a huge picture past the limit.
      if (sawFrame || seg.size() < 6) return h;
      sawFrame = true;
      h.height = be16(seg, 1);
      h.width = be16(seg, 3);
    } else if (m == 0xE1 && !sawExif && seg.size() >= 6 && std::memcmp(seg.data(), "Exif\0\0", 6) == 0) {
      sawExif = true;
      h.orientation = exifOrientation(seg);
    }
    p += len;
    if (m == 0xDA) {
      // Entropy-coded data runs to the next marker that is not a stuffed
      // byte or a restart marker.
      for (;;) {
        if (p + 1 >= n) return h;
        if (d[p] == 0xFF) {
          std::uint8_t next = d[p + 1];
          if (next == 0x00 || (next >= 0xD0 && next <= 0xD7)) {
            p += 2;
            continue;
          }
          if (next == 0xFF) {
            ++p;
            continue;
          }
          break;
        }
        ++p;
      }
    }
  }
  return h;
}

ImageHeader readPng(Span d) {
  ImageHeader h;
  h.format = ImageFormat::Png;
  std::size_t p = 8;
  bool first = true;
  while (p + 8 <= d.size()) {
    std::uint32_t len = be32(d, p);
    if (len > 0x7FFFFFFFu) return h;
    const std::uint8_t* type = d.data() + p + 4;
    std::size_t end = p + 12 + static_cast<std::size_t>(len);
    if (end > d.size()) return h;
    if (first) {
      if (std::memcmp(type, "IHDR", 4) != 0 || len < 13) return h;
      h.width = static_cast<int>(std::min<std::uint32_t>(be32(d, p + 8), 0x7FFFFFFF));
      h.height = static_cast<int>(std::min<std::uint32_t>(be32(d, p + 12), 0x7FFFFFFF));
      first = false;
    }
    if (std::memcmp(type, "IEND", 4) == 0) {
      h.complete = h.width > 0 && h.height > 0;
      return h;
    }
    p = end;
  }
  return h;
}

}  // namespace

ImageHeader readImageHeader(std::span<const std::uint8_t> data) {
  static const std::uint8_t kPng[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
  if (data.size() >= 4 && data[0] == 0xFF && data[1] == 0xD8 && data[2] == 0xFF) return readJpeg(data);
  if (data.size() >= 8 && std::memcmp(data.data(), kPng, 8) == 0) return readPng(data);
  return {};
}

}  // namespace fyrnel

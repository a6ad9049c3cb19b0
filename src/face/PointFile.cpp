/*
 * Converts a point record to and from its fixed 2048-byte block and moves that block to and from
 * disk. Writing encodes in memory first and then replaces the file as a whole; reading collects a
 * full block before decoding any of it.
 */
#include "face/PointFile.h"

#include <unistd.h>

#include <bit>
#include <cerrno>
#include <cmath>
#include <cstring>

#include "platform/RegularFile.h"

namespace fyrnel {
namespace {

// Its own inverse, so it serves both directions: 1.0f, 0x3F800000, is stored as the bytes 00 00 80
// 3F on either kind of machine.
std::uint32_t toLittle(std::uint32_t v) {
  if constexpr (std::endian::native == std::endian::big) return __builtin_bswap32(v);
  return v;
}

void putFloat(std::uint8_t* out, float f) {
  std::uint32_t u = toLittle(std::bit_cast<std::uint32_t>(f));
  std::memcpy(out, &u, 4);
}

float getFloat(const std::uint8_t* in) {
  std::uint32_t u;
  std::memcpy(&u, in, 4);
  return std::bit_cast<float>(toLittle(u));
}

}  // namespace

Bytes encodePointFile(const mm& points, float relativeCropRatio) {
  // The ratio goes into a copy, so the caller's x[250] stays as it was.
  mm copy = points;
  copy.x[landmark::kRelativeCropRatio] = relativeCropRatio;
  Bytes out(kPointFileSize);
  for (int i = 0; i < 256; ++i) {
    putFloat(out.data() + 4 * i, copy.x[i]);
    putFloat(out.data() + 1024 + 4 * i, copy.y[i]);
  }
  return out;
}

std::optional<mm> decodePointFile(std::span<const std::uint8_t> data) {
  if (data.size() < kPointFileSize) return std::nullopt;
  mm points;
  for (int i = 0; i < 256; ++i) {
    points.x[i] = getFloat(data.data() + 4 * i);
    points.y[i] = getFloat(data.data() + 1024 + 4 * i);
  }
  return points;
}

std::optional<mm> readPointFile(const std::filesystem::path& file) {
  // One block is read; anything after it is ignored.
  std::string reason;
  int fd = openRegularFile(file, reason);
  if (fd < 0) return std::nullopt;
  Bytes block(kPointFileSize);
  std::size_t got = 0;
  while (got < block.size()) {
    ssize_t n = ::read(fd, block.data() + got, block.size() - got);
    if (n < 0 && errno == EINTR) continue;
    // End of file and a read error both stop here; the length check below turns either into no
    // result if the block is incomplete.
    if (n <= 0) break;
    got += static_cast<std::size_t>(n);
  }
  ::close(fd);
  if (got != kPointFileSize) return std::nullopt;
  return decodePointFile(block);
}

float relativeCropRatio(const mm& points) {
  float r = points.x[landmark::kRelativeCropRatio];
  // Only NaN is replaced; zero, negative and infinite values are returned as stored.
  return std::isnan(r) ? 1.0f : r;
}

bool writePointFile(const std::filesystem::path& file, const mm& points, float relativeCropRatio) {
  return writeFileAtomic(file, encodePointFile(points, relativeCropRatio));
}

}  // namespace fyrnel

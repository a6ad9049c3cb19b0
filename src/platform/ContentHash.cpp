/*
 * Computes SHA-256 with FFmpeg's libavutil, from memory or from a file read in pieces. Both ways
 * set up a fresh state, feed it in order and finish it once as hex text, so the same bytes give
 * the same name by either way.
 */
#include "platform/ContentHash.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <memory>

#include <unistd.h>

#include "platform/RegularFile.h"

extern "C" {
#include <libavutil/mem.h>
#include <libavutil/sha.h>
}

namespace fyrnel {
namespace {

struct ShaFree {
  void operator()(AVSHA* sha) const { av_free(sha); }
};
using Sha = std::unique_ptr<AVSHA, ShaFree>;

Sha newSha256() {
  Sha sha(av_sha_alloc());
  if (sha) av_sha_init(sha.get(), 256);
  return sha;
}

// Finishes the state: it must not be fed or finished again afterwards.
std::string hexOf(AVSHA* sha) {
  std::array<std::uint8_t, 32> digest{};
  av_sha_final(sha, digest.data());
  static const char kHex[] = "0123456789abcdef";
  std::string out;
  out.reserve(64);
  for (std::uint8_t b : digest) {
    // High half first: the byte 0x3f becomes "3f".
    out += kHex[b >> 4];
    out += kHex[b & 15];
  }
  return out;
}

}  // namespace

// Gives an empty string, not a digest, when the state cannot be allocated.
std::string sha256Hex(std::span<const std::uint8_t> data) {
  Sha sha = newSha256();
  if (!sha) return {};
  // av_sha_update takes a size_t length in FFmpeg 5; feed in bounded pieces
  // all the same, so a huge span never meets an int-sized parameter.
  constexpr std::size_t kPiece = std::size_t{1} << 24;
  // Pieces of 16 MiB: 40 MiB go in as 16, 16 and 8. Empty data skips the loop and still has a
  // digest.
  for (std::size_t at = 0; at < data.size(); at += kPiece) {
    av_sha_update(sha.get(), data.data() + at, std::min(kPiece, data.size() - at));
  }
  return hexOf(sha.get());
}

std::optional<std::string> fileSha256Hex(const std::filesystem::path& file) {
  std::string reason;
  const int fd = openRegularFile(file, reason);
  if (fd < 0) return std::nullopt;
  Sha sha = newSha256();
  std::array<std::uint8_t, 1 << 16> buffer{};
  // Without a state the loop is skipped, but the file is still closed below.
  bool ok = sha != nullptr;
  while (ok) {
    const ssize_t n = ::read(fd, buffer.data(), buffer.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      // Only a clean end of file counts; after a read error the digest would cover just part of
      // the content.
      ok = n == 0;
      break;
    }
    av_sha_update(sha.get(), buffer.data(), static_cast<std::size_t>(n));
  }
  ::close(fd);
  if (!ok) return std::nullopt;
  return hexOf(sha.get());
}

}  // namespace fyrnel

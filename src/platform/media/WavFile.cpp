/*
 * Builds a 16-bit PCM WAV file in memory, a 44-byte header followed by the samples, and writes it
 * out in one go.
 */
#include "platform/media/WavFile.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace fyrnel::media {
namespace {

// Low byte first, as WAV demands: 0x1234 becomes 34 12.
void put16(Bytes& out, std::uint16_t v) {
  out.push_back(static_cast<std::uint8_t>(v & 0xff));
  out.push_back(static_cast<std::uint8_t>(v >> 8));
}

void put32(Bytes& out, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>((v >> (8 * i)) & 0xff));
}

}  // namespace

Bytes wavBytes(const PcmBuffer& pcm) {
  const auto channels = static_cast<std::uint32_t>(std::max(1, pcm.channels));
  const auto rate = static_cast<std::uint32_t>(std::max(1, pcm.sampleRate));
  const auto dataBytes = static_cast<std::uint32_t>(pcm.samples.size() * 2);
  Bytes out;
  out.reserve(44 + dataBytes);
  out.insert(out.end(), {'R', 'I', 'F', 'F'});
  // Counts what follows this field: the other 36 header bytes and the samples.
  put32(out, 36 + dataBytes);
  out.insert(out.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
  put32(out, 16);
  put16(out, 1);  // integer PCM
  put16(out, static_cast<std::uint16_t>(channels));
  put32(out, rate);
  put32(out, rate * channels * 2);
  put16(out, static_cast<std::uint16_t>(channels * 2));
  put16(out, 16);
  out.insert(out.end(), {'d', 'a', 't', 'a'});
  put32(out, dataBytes);
  for (float s : pcm.samples) {
    // Clamping comes before scaling, so loud samples don't wrap round in 16 bits: 1.5 gives 32767,
    // 0.5 gives 16384. NaN becomes silence and infinities full scale.
    const float c = std::isfinite(s) ? std::clamp(s, -1.0f, 1.0f) : (std::isinf(s) ? std::copysign(1.0f, s) : 0.0f);
    put16(out, static_cast<std::uint16_t>(static_cast<std::int16_t>(std::lround(c * 32767.0f))));
  }
  return out;
}

bool writeWavFile(const std::filesystem::path& file, const PcmBuffer& pcm) {
  const Bytes bytes = wavBytes(pcm);
  return writeFileAtomic(file, bytes);
}

}  // namespace fyrnel::media

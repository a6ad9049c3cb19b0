/*
 * Turns samples into drawing heights: waveformLevels finds the peak magnitude in each column's
 * span and hands it to levelForAmplitude, which maps it through decibels to 0..1.
 */
#include "audio/Waveform.h"

#include <algorithm>
#include <cmath>

namespace fyrnel {

float levelForAmplitude(float amplitude, float floorDb) {
  const float a = std::fabs(amplitude);
  if (std::isnan(a) || !(floorDb < 0)) return 0.0f;
  if (std::isinf(a)) return 1.0f;
  if (!(a > 0)) return 0.0f;
  const float db = 20.0f * std::log10(a);
  // With a floor of -50, an amplitude of 0.1 is -20 dB and gives 30 / 50 = 0.6.
  return std::clamp((db - floorDb) / -floorDb, 0.0f, 1.0f);
}

std::vector<float> waveformLevels(const media::PcmBuffer& pcm, int columns, float floorDb) {
  const std::size_t frames = pcm.frames();
  if (columns <= 0 || frames == 0) return {};
  const auto channels = static_cast<std::size_t>(pcm.channels);
  std::vector<float> levels(static_cast<std::size_t>(columns), 0.0f);
  for (std::size_t c = 0; c < levels.size(); ++c) {
    const std::size_t a = c * frames / levels.size();
    // At least one frame per column, so 3 frames over 6 columns start at 0, 0, 1, 1, 2, 2.
    const std::size_t b = std::max(a + 1, (c + 1) * frames / levels.size());
    float peak = 0;
    for (std::size_t i = a * channels; i < std::min(b, frames) * channels; ++i) {
      const float v = std::fabs(pcm.samples[i]);
      if (v > peak && std::isfinite(v)) peak = v;
    }
    levels[c] = levelForAmplitude(peak, floorDb);
  }
  return levels;
}

}  // namespace fyrnel

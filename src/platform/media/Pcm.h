/*
 * Holds audio whose frame count and length follow from the size of one sample vector.
 */
#pragma once
// Decoded audio: interleaved 32-bit float samples.
#include <cstddef>
#include <vector>

namespace fyrnel::media {

constexpr int kRenderSampleRate = 44100;
constexpr int kRenderChannels = 2;

struct PcmBuffer {
  int sampleRate = kRenderSampleRate;
  int channels = kRenderChannels;
  std::vector<float> samples;  // frames() * channels values

  // In stereo 88200 samples are 44100 frames, one second at 44100 Hz.
  std::size_t frames() const { return channels > 0 ? samples.size() / static_cast<std::size_t>(channels) : 0; }
  double seconds() const { return sampleRate > 0 ? static_cast<double>(frames()) / sampleRate : 0.0; }
  // Growing pads with silence; shrinking cuts the end.
  void resizeFrames(std::size_t n) { samples.resize(n * static_cast<std::size_t>(channels), 0.0f); }
};

}  // namespace fyrnel::media

/*
 * Keeps a track's volume changes as a list sorted by start time and turns it into a gain for each
 * audio frame. Steps and ramps share one record, a step being a ramp of zero length. Reading the
 * volume walks the list in order, so both setters must insert at the sorted place.
 */
#include "platform/media/AudioMix.h"

#include <algorithm>

namespace fyrnel::media {

void AudioMixInputParameters::setVolume(float volume, const MediaTime& at) {
  VolumeChange c{at.seconds(), 0.0, volume, volume};
  // With upper_bound, a change at the same start goes after the existing ones, so the one set last
  // wins.
  auto pos = std::upper_bound(changes_.begin(), changes_.end(), c,
                              [](const VolumeChange& a, const VolumeChange& b) { return a.start < b.start; });
  changes_.insert(pos, c);
}

void AudioMixInputParameters::setVolumeRamp(float from, float to, const TimeRange& range) {
  VolumeChange c{range.startSeconds(), std::max(0.0, range.durationSeconds()), from, to};
  auto pos = std::upper_bound(changes_.begin(), changes_.end(), c,
                              [](const VolumeChange& a, const VolumeChange& b) { return a.start < b.start; });
  changes_.insert(pos, c);
}

std::size_t AudioMixInputParameters::rampCount() const {
  return static_cast<std::size_t>(
      std::count_if(changes_.begin(), changes_.end(), [](const VolumeChange& c) { return c.duration > 0; }));
}

float AudioMixInputParameters::volumeAt(double t) const {
  float v = 1.0f;
  for (const auto& c : changes_) {
    if (c.start > t) break;
    // For a ramp from 0 to 1 starting at 2 s and lasting 4 s, t = 3 gives f = 0.25 and volume
    // 0.25; from 6 s on it is 1. A later change that has started overrides a ramp still running.
    if (c.duration > 0 && t < c.start + c.duration) {
      double f = (t - c.start) / c.duration;
      v = static_cast<float>(c.from + (c.to - c.from) * f);
    } else {
      v = c.to;
    }
  }
  return v;
}

void AudioMixInputParameters::applyVolume(PcmBuffer& buffer) const {
  if (changes_.empty()) return;
  const std::size_t n = buffer.frames();
  const int ch = buffer.channels;
  for (std::size_t i = 0; i < n; ++i) {
    float g = volumeAt(static_cast<double>(i) / buffer.sampleRate);
    if (g == 1.0f) continue;
    for (int c = 0; c < ch; ++c) buffer.samples[i * ch + c] *= g;
  }
}

const AudioMixInputParameters* AudioMix::parametersFor(std::int32_t trackID) const {
  for (const auto& p : inputParameters) {
    if (p.trackID() == trackID) return &p;
  }
  return nullptr;
}

}  // namespace fyrnel::media

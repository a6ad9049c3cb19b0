#pragma once
// Audio mix: per-track volume, linear volume ramps and an optional processing
// tap (for example a pitch shifter) applied when a composition is rendered or
// exported.
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/media/MediaTime.h"
#include "platform/media/Pcm.h"

namespace fyrnel::media {

// Processes the whole rendered audio of one track before its volume is
// applied. Called on the rendering thread.
class AudioTapProcessor {
 public:
  virtual ~AudioTapProcessor() = default;
  // Rewrites the buffer in place; false leaves the track silent.
  virtual bool process(PcmBuffer& buffer) = 0;
};

class AudioMixInputParameters {
 public:
  explicit AudioMixInputParameters(std::int32_t trackID) : trackID_(trackID) {}

  std::int32_t trackID() const { return trackID_; }

  // From `at` on, the volume is `volume` (until a later change).
  void setVolume(float volume, const MediaTime& at);
  // Over `range` the volume moves linearly from `from` to `to` and stays at
  // `to` after it.
  void setVolumeRamp(float from, float to, const TimeRange& range);

  void setAudioTapProcessor(std::shared_ptr<AudioTapProcessor> tap) { tap_ = std::move(tap); }
  const std::shared_ptr<AudioTapProcessor>& audioTapProcessor() const { return tap_; }

  struct VolumeChange {
    double start = 0;     // seconds
    double duration = 0;  // 0 for a step
    float from = 1;
    float to = 1;
  };
  const std::vector<VolumeChange>& volumeChanges() const { return changes_; }
  std::size_t rampCount() const;

  // The volume at track time t (1 before any change).
  float volumeAt(double t) const;
  // Multiplies the buffer (starting at track time 0) by the volume curve.
  void applyVolume(PcmBuffer& buffer) const;

 private:
  std::int32_t trackID_;
  std::vector<VolumeChange> changes_;  // sorted by start
  std::shared_ptr<AudioTapProcessor> tap_;
};

struct AudioMix {
  std::vector<AudioMixInputParameters> inputParameters;

  const AudioMixInputParameters* parametersFor(std::int32_t trackID) const;
};

}  // namespace fyrnel::media

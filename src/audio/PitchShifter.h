#pragma once
// Pitch processor: attached to one input of an audio mix, it shifts that
// audio's pitch by `pitch` cents (ratio 2^(cents/1200)) and keeps its tempo.
#include <cstddef>
#include <memory>

#include "platform/media/AudioMix.h"

namespace fyrnel {

class PitchShifter : public std::enable_shared_from_this<PitchShifter> {
 public:
  static std::shared_ptr<PitchShifter> create();
  ~PitchShifter();

  void setPitch(float cents) { pitch_ = cents; }
  float pitch() const { return pitch_; }

  // Attaches a processing tap bound to this processor to the parameters.
  // The tap reads the pitch when it starts processing; it keeps working with
  // the last pitch it knew should the processor be released meanwhile.
  void applyTo(media::AudioMixInputParameters& params);

  // Frequency ratio of a shift in cents.
  static double ratioForCents(double cents);

  // The process-wide list that keeps the most recent processors alive: after
  // appending, the oldest are dropped while it holds more than 10.
  static void keep(std::shared_ptr<PitchShifter> processor);
  static std::size_t keptCount();
  // How many processors were ever created (diagnostics and tests).
  static std::size_t createdCount();

 private:
  PitchShifter() = default;
  float pitch_ = 0;
};

}  // namespace fyrnel

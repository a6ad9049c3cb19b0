#pragma once
// The working form of a music setting: the opened source audio and the
// numbers that turn it into processed music and an audio mix. Used on the
// main thread; the mixes it makes follow the rules in MusicSetting.h.
//
// Processed music (recreateAss), with D the source length, r the speed (1
// when `rate` is 0) and E the range end (D when `et` is 0):
//   keep mode (mode 0): [st, min(E, D)) re-timed to 1/r of its length;
//   cut mode: [0, st) then [E, D), each re-timed, the second placed where
//   the first ends; with st >= D the whole source re-timed.
// st = et = rate = 0 gives the source unchanged; a build that inserts
// nothing gives the source unchanged rather than silence.
#include <cstdint>
#include <memory>

#include "audio/VideoItem.h"
#include "platform/media/Asset.h"
#include "platform/media/AudioMix.h"

namespace fyrnel {

// Which part of the source plays: the range (stored as 0), or everything but
// the range (stored as any other number).
enum class MusicRangeMode { Keep, Cut };

class MusicMixBuilder {
 public:
  MusicMixBuilder() = default;
  // Holds the asset (shared), all numbers 0.
  explicit MusicMixBuilder(std::shared_ptr<const media::Asset> ass) : ass(std::move(ass)) {}
  // Copying shares `ass` and copies the numbers.
  MusicMixBuilder(const MusicMixBuilder&) = default;
  MusicMixBuilder& operator=(const MusicMixBuilder&) = default;

  float rate = 0;
  float st = 0;
  float et = 0;
  MusicRangeMode mode = MusicRangeMode::Keep;
  float vol = 0;
  float fadein = 0;
  float fadeout = 0;
  float pitch = 0;
  std::shared_ptr<const media::Asset> ass;  // source audio; none without music

  // The processed music and its mix for at most `maxLength` seconds (65535
  // for no limit), or none when there is no source audio.
  std::shared_ptr<VideoItem> recreateAss(float maxLength) const;

  // The mix for track `trackID` playing `dur` seconds: volume `vol`, a
  // fade-in from 0 and a fade-out to 0 at `dur`, each at most half of `dur`,
  // and the pitch processor when `pitch` is not 0. None for track 0.
  std::shared_ptr<media::AudioMix> recreateMix(std::int32_t trackID, float dur) const;
};

// The maximum length that stands for no limit.
constexpr float kNoLengthLimit = 65535.0f;

}  // namespace fyrnel

/*
 * Cuts and re-times a source's audio as the range and speed ask, then builds the volume, fade and
 * pitch settings for the result. recreateAss makes the music first, because recreateMix needs its
 * track ID and playing length.
 */
#include "audio/MusicMixBuilder.h"

#include <algorithm>

#include "audio/PitchShifter.h"
#include "platform/media/Composition.h"
#include "platform/media/MediaTime.h"

namespace fyrnel {

using media::Composition;
using media::MediaKind;
using media::MediaTime;
using media::TimeRange;

std::shared_ptr<VideoItem> MusicMixBuilder::recreateAss(float maxLength) const {
  if (!ass) return nullptr;
  const double D = ass->duration();
  const double r = rate == 0 ? 1.0 : static_cast<double>(rate);
  const double E = et == 0 ? D : static_cast<double>(et);

  std::shared_ptr<Composition> music;
  // With all three at 0 the mode is ignored too, so cut mode also gives a plain copy.
  if (!(st == 0 && et == 0 && rate == 0)) {
    auto comp = std::make_shared<Composition>();
    bool inserted = false;
    if (const media::AssetTrack* source = ass->firstTrack(MediaKind::Audio)) {
      const std::int32_t id = comp->addMutableTrack(MediaKind::Audio);
      // Inserts source [a, a + len) at p and re-times it to len / r.
      auto piece = [&](double a, double len, double p) {
        if (!comp->insertTimeRange(id, TimeRange::fromSeconds(a, len), *source, MediaTime::fromSeconds(p))) return;
        inserted = true;
        if (r != 1.0) {
          comp->scaleTimeRange(id, TimeRange::fromSeconds(p, len), MediaTime::fromSeconds(len / r));
        }
      };
      if (mode == MusicRangeMode::Keep) {
        if (D > st) piece(st, std::min(E, D) - st, 0);
      } else if (D > st) {
        piece(0, st, 0);
        // With D = 60, st = 10, E = 40 and r = 2, the first piece shrinks to [0, 5) and the second
        // lands at 10 / 2 = 5, ending at 15.
        if (E < D) piece(E, D - E, st / r);
      } else {
        piece(0, D, 0);
      }
    }
    if (inserted) music = comp;
  }
  if (!music) music = Composition::plainCopy(*ass, true, false);

  auto item = std::make_shared<VideoItem>();
  item->ass = music;
  const media::AssetTrack* track = music->firstTrack(MediaKind::Audio);
  const std::int32_t trackID = track ? track->trackID : 0;
  // The fade-out ends at this length, so it has to be where playback stops.
  const float length = std::min(maxLength, static_cast<float>(music->duration()));
  item->audioMix = recreateMix(trackID, length);
  return item;
}

std::shared_ptr<media::AudioMix> MusicMixBuilder::recreateMix(std::int32_t trackID, float dur) const {
  if (trackID == 0) return nullptr;
  media::AudioMixInputParameters params(trackID);
  params.setVolume(vol, MediaTime::fromSeconds(0));
  // Half the length for each fade keeps them from overlapping: 6 seconds with a fade-in of 5 and a
  // fade-out of 2 ramp over [0, 3) and [4, 6).
  const double half = static_cast<double>(dur) * 0.5;
  const double fi = std::min(static_cast<double>(fadein), half);
  if (fi > 0) params.setVolumeRamp(0.0f, vol, TimeRange::fromSeconds(0, fi));
  const double fo = std::min(static_cast<double>(fadeout), half);
  if (fo > 0) params.setVolumeRamp(vol, 0.0f, TimeRange::fromSeconds(dur - fo, fo));
  if (pitch != 0) {
    auto processor = PitchShifter::create();
    // The pitch is set before attaching because applyTo copies it into the tap. The tap holds the
    // processor weakly, so keep is what holds it after this scope.
    processor->setPitch(pitch);
    processor->applyTo(params);
    PitchShifter::keep(processor);
  }
  auto mix = std::make_shared<media::AudioMix>();
  mix->inputParameters.push_back(std::move(params));
  return mix;
}

}  // namespace fyrnel

/*
 * Opens the silent movie and, when no music is given, wraps a plain copy of it. With music it lays
 * one audio and one video track into a new composition, both starting at zero and given the
 * movie's length as their range, then attaches a volume mix to the audio track.
 */
#include "export/MovieMix.h"

#include <algorithm>

#include "platform/media/Asset.h"
#include "platform/media/Composition.h"

namespace fyrnel {
using media::MediaKind;

namespace {
// Insertion times are counted in nanoseconds.
constexpr std::int32_t kCompositionTimeScale = 1000000000;
}  // namespace

std::shared_ptr<VideoItem> movieWithMusic(const std::filesystem::path& silentMovie, const MusicSetting* music) {
  auto item = std::make_shared<VideoItem>();
  std::shared_ptr<media::FileAsset> movie = media::FileAsset::open(silentMovie);
  if (music == nullptr) {
    item->ass = movie ? media::Composition::plainCopy(*movie) : std::make_shared<media::Composition>();
    return item;
  }
  auto processed = music->fullass(kNoLengthLimit);
  auto comp = std::make_shared<media::Composition>();
  const double movieLength = movie ? movie->duration() : 0.0;
  // The music was asked for without a length limit, so this range is what cuts it; a movie that
  // did not open gives an empty range.
  const media::TimeRange whole = media::TimeRange::fromSeconds(0, movieLength, kCompositionTimeScale);
  const media::MediaTime start{0, kCompositionTimeScale};
  if (processed && processed->ass) {
    if (const media::AssetTrack* audio = processed->ass->firstTrack(MediaKind::Audio)) {
      std::int32_t track = comp->addMutableTrack(MediaKind::Audio);
      comp->insertTimeRange(track, whole, *audio, start);
    }
  }
  if (movie) {
    if (const media::AssetTrack* video = movie->firstTrack(MediaKind::Video)) {
      std::int32_t track = comp->addMutableTrack(MediaKind::Video);
      comp->insertTimeRange(track, whole, *video, start);
    }
  }
  const media::AssetTrack* first = comp->firstTrack(MediaKind::Audio);
  const std::int32_t trackID = first ? first->trackID : 0;
  item->ass = comp;
  // An ID of 0 means no audio track was added. Any other value implies that processed->ass exists,
  // which the next line relies on.
  if (trackID != 0) {
    const double musicLength = processed->ass->duration();
    // The mix gets the shorter of the two lengths, less 0.1 s on the movie's side: 30 s of music
    // under a 12 s movie gives 11.9, 8 s of music gives 8.
    item->audioMix = music->recreateMix(trackID, static_cast<float>(std::min(musicLength, movieLength - 0.1)));
  }
  return item;
}

}  // namespace fyrnel

#pragma once
// A mutable composition: tracks assembled from time ranges of other assets'
// tracks, inserted at positions and rescaled in time (a rescaled span plays
// faster or slower; audio keeps its pitch when rendered).
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/media/Asset.h"
#include "platform/media/MediaTime.h"

namespace fyrnel::media {

class Composition final : public Asset {
 public:
  Composition() = default;

  double duration() const override;
  const std::vector<AssetTrack>& tracks() const override { return tracks_; }

  // Adds an empty track and returns its identifier (positive, unique here).
  std::int32_t addMutableTrack(MediaKind kind);

  // Inserts [range) of the source track at `at` of track `trackID`; what lay
  // at or after `at` moves later by the range's length. Parts of the range
  // beyond the source track's end stay empty. False when the track is
  // unknown, the kinds differ or the range is empty or negative.
  bool insertTimeRange(std::int32_t trackID, const TimeRange& range, const AssetTrack& source,
                       const MediaTime& at);

  // Stretches [range) of track `trackID` to `newDuration`; what lies after it
  // moves accordingly.
  bool scaleTimeRange(std::int32_t trackID, const TimeRange& range, const MediaTime& newDuration);

  // A composition holding the first audio and first video track of `asset`,
  // each inserted whole at 0 (the plain copy).
  static std::shared_ptr<Composition> plainCopy(const Asset& asset, bool audio = true, bool video = true);

 private:
  AssetTrack* mutableTrack(std::int32_t trackID);
  std::vector<AssetTrack> tracks_;
};

}  // namespace fyrnel::media

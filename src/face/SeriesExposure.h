#pragma once
// Even exposure over a series: each face's crop picture is scaled, channel by
// channel, so that the mean colour of its face (the landmarks' outline) is
// the series' mean, before anything is morphed. A series of one person whose
// photos were taken in different light then holds faces of one brightness and
// colour balance, without jumps between them.
//
// Threads: as the faces: whoever may change them.
#include <optional>
#include <vector>

#include <opencv2/core.hpp>

#include "face/FaceItem.h"
#include "settings/Settings.h"

namespace fyrnel {

// A face's gains stay within this factor of 1 either way: a face far darker
// or brighter than the rest is evened only so far.
inline constexpr float kMaxExposureGain = 2.0f;

// The mean blue, green and red of the face in its crop picture (inside the
// outline of landmarks 0..65), as the crop would be without its gains.
// None for a face without a crop picture.
std::optional<cv::Vec3f> faceColour(const FaceItem& face);

// With `match`, sets each face's gains (FaceItem::cropGain) so that its
// face's mean colour is the series' mean, and re-crops the faces whose gains
// change; without, every gain goes back to 1. True when faces were re-cropped.
bool evenSeriesExposure(const std::vector<FaceRef>& faces, bool match, const MorphSettings& settings);

}  // namespace fyrnel

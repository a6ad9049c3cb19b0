#pragma once
// The part of a crop picture beyond its photo, filled as the series' edge
// fill says (EdgeFill.h): the photo's edge continued outwards, blurred and a
// little darkened, or a solid colour. Never a mirrored copy of the photo.
//
// Pure functions on values: any thread.
#include <opencv2/core.hpp>

#include "settings/EdgeFill.h"

namespace fyrnel {

// How much darker the blurred continuation is than the photo's edge.
inline constexpr double kEdgeBlurBrightness = 0.8;

// Fills the pixels of `crop` (8-bit BGR) where `inside` (8-bit, the crop's
// size) is 0. For Blur the crop must hold there the photo's edge pixels
// repeated outwards (as cv::BORDER_REPLICATE gives them), which are blurred
// across about a twentieth of the crop's longer side and darkened; Inside
// fills as Blur what its zoom leaves. Unset changes nothing.
void fillBeyondPhoto(cv::Mat& crop, const cv::Mat& inside, const EdgeFill& fill);

}  // namespace fyrnel

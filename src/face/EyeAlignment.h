#pragma once
// Faces placed by their eyes: a similarity transform (turn, uniform scale,
// shift) of the photo that puts the two eye centres (the face record's points
// 66 and 67) on two fixed points of the crop, the same for every face of a
// screen mode and crop ratio. A tilted head comes out level and the eyes stay
// where they are from one face to the next. Where the turned photo does not
// cover the crop, it is filled as the edge fill says (CropFill.h).
//
// Pure functions on values: any thread.
#include <optional>

#include <opencv2/core.hpp>

#include "face/FaceTypes.h"
#include "platform/Image.h"
#include "settings/EdgeFill.h"
#include "settings/ScreenMode.h"

namespace fyrnel {

// Where the eyes go, as fractions of the crop's width and height.
struct EyeTargets {
  cv::Point2d left;   // the image-left eye centre (point 66)
  cv::Point2d right;  // the image-right eye centre (point 67)
};

// The targets for a screen mode and crop ratio: around the face (ratio at
// most 5) the eyes sit where a crop of an average upright face puts them
// (headroom as in FaceModeCrop); for the whole picture (ratio above 5) at a
// fixed size per screen shape.
EyeTargets eyeTargets(ScreenMode screenMode, float ratio, float headroom);

// The similarity transform (image pixels -> crop pixels) that takes the
// points' eye centres onto the targets of a crop of cropSize. None when the
// eye centres coincide or are not numbers.
std::optional<cv::Matx23d> eyeTransform(const mm& points, const EyeTargets& targets, cv::Size cropSize);

struct AlignedCrop {
  cv::Mat pixels;          // 8-bit BGR, the crop's size; empty when it cannot be made
  cv::Matx23d fromImage;   // image pixels -> crop pixels
};

// The crop of the picture with the eyes on the targets. The crop keeps about
// the photo's own resolution around the face (its size follows the eye
// distance), between 256 and 4096 pixels on its longer side. Beyond the
// photo: `fill`, or for Unset the photo's edge mirrored outwards (as crops
// were made before the choice existed). `zoom` magnifies the crop about its
// centre (FaceModeCrop::zoom).
AlignedCrop cropAlignedOnEyes(const Image& picture, const mm& points, ScreenMode screenMode, float ratio,
                              float headroom, const EdgeFill& fill, double zoom = 1.0);

}  // namespace fyrnel

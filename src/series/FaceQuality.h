#pragma once
// How good a photo of a face is for a long series: how far the head is
// turned, how open the eyes are, how sharp and how large the face is, all
// measured from the 68 landmarks (and, for sharpness, the photo's pixels).
//
// Pure functions; any thread.
#include <optional>
#include <string>

#include <opencv2/core/mat.hpp>

#include "face/FaceTypes.h"

namespace fyrnel {

struct FaceQuality {
  // Head pose in degrees, 0 facing the camera: yaw positive when the face
  // turns to the photo's right, pitch positive when it tilts up.
  double yawDegrees = 0;
  double pitchDegrees = 0;
  // The mean eye aspect ratio of both eyes: about 0.3 open, under 0.15 shut.
  double eyesOpen = 0;
  // Variance of the Laplacian over the landmarks' box, the box scaled to an
  // eye distance of 100 pixels first so faces of any size compare.
  double sharpness = 0;
  // The eye distance in pixels of the photo.
  double eyeDistance = 0;
  // 0 (useless) .. 1 (frontal, eyes open, sharp, large): what a series
  // keeps when it keeps one photo of several.
  double score = 0;
};

// The quality of a face whose landmarks 0..67 are in `points` (photo
// pixels), `gray` the photo in 8-bit grey (empty: sharpness 0).
FaceQuality measureFaceQuality(const mm& points, const cv::Mat& gray);

// What a series may leave out: faces turned further than maxTurnDegrees
// (yaw or pitch), or with eyes less open than minEyesOpen. Unset limits
// keep everything.
struct QualityLimits {
  std::optional<double> maxTurnDegrees;
  std::optional<double> minEyesOpen;
};

// Empty when the face passes the limits, else why not ("turned 34° away",
// "eyes closed (0.12)").
std::optional<std::string> qualityRejection(const FaceQuality& quality, const QualityLimits& limits);

}  // namespace fyrnel

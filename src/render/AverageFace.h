#pragma once
// The average (composite) face of several faces: their landmark shapes are
// brought to one position by a similarity transform that puts the eye
// centres where the faces' mean eye centres are, the (weighted) mean of
// those shapes is the average shape, every face's crop picture is warped
// onto it with the face's own triangle mesh (the CPU morph renderer), and
// the warped pictures are averaged pixel by pixel with the faces' weights,
// their fine detail raised back to the faces' own strength (a Laplacian
// pyramid blend), so that the average is as sharp as the faces it is made of.
//
// A weighted average of two faces at weights 1 - r and r is the morph frame
// between them at ratio r, apart from the eye alignment and the detail.
//
// Threads: averageFaces may be called from any thread; it reads the faces
// (which must not change meanwhile) and returns a value it owns.
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <opencv2/core.hpp>

#include "face/FaceItem.h"

namespace fyrnel {

struct AverageFace {
  cv::Mat pixels;                       // 8-bit BGR, the size of the largest crop picture of weight above 0
  std::vector<cv::Point2f> landmarks;   // the average shape's 68 landmarks, in pixels of `pixels`
};

// The average of faces made under one face mode and one screen mode (the
// same mesh and the same crop shape). weights: empty for equal weights, or
// one per face, none negative and not all 0. None with *error naming the
// reason for fewer than one face, faces of different meshes or bad weights.
// `workers` threads draw at once (at least 1). `progress` (when given) hears
// the fraction done after each face is warped, on the calling thread, and
// answers false to stop: then none, with *error "stopped".
std::optional<AverageFace> averageFaces(const std::vector<FaceRef>& faces, const std::vector<double>& weights,
                                        int workers, std::string* error,
                                        const std::function<bool(float fraction)>& progress = {});

}  // namespace fyrnel

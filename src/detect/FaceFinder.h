#pragma once
// The face finder: dlib's HOG frontal face detector run on a reduced copy of
// the picture, at most kFaceSearchSide pixels on its longer side. Only when
// nothing turns up there is a larger copy searched (twice the size, up to the
// picture's own), so that small faces in big photos are still found while the
// common case costs one small search.
//
// Any thread may call findFaces, also several at once: the detector is taken
// from the shared landmark model and each call searches with a detector of
// its own.
#include <vector>

#include <opencv2/core.hpp>

namespace fyrnel {

// The longer side of the first copy searched.
inline constexpr int kFaceSearchSide = 480;

// The frontal faces of an 8-bit grey picture, in the picture's pixels and in
// the order the detector reports them (the first copy that shows any face
// gives them all). Empty when there is none, the matrix is not 8-bit grey, or
// no landmark model is loaded (the reason is logged).
std::vector<cv::Rect> findFaces(const cv::Mat& grey);

}  // namespace fyrnel

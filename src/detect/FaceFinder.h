#pragma once
// The face finder: dlib's HOG frontal face detector run on a reduced copy of
// the picture, at most kFaceSearchSide pixels on its longer side (after a
// quick look at a smaller one, kQuickSearchSide). Only when
// nothing turns up there is a larger copy searched (twice the size, up to the
// picture's own), so that small faces in big photos are still found while the
// common case costs one small search.
//
// Any thread may call findFaces, also several at once: the detector is taken
// from the shared landmark model and each call searches with a detector of
// its own.
#include <vector>

#include <opencv2/core.hpp>

#include "detect/PictureTurn.h"

namespace fyrnel {

// The longer side of the first copy searched.
inline constexpr int kFaceSearchSide = 480;
// Before it, a quick look at a copy this long: it shows the faces of at
// least a quarter of the picture's longer side (most portraits), at about
// half the cost. When it shows none it is sure of, the first copy is
// searched as if the quick look had not been made, so the largest face
// still wins.
inline constexpr int kQuickSearchSide = 320;

// The frontal faces of an 8-bit grey picture, in the picture's pixels and in
// the order the detector reports them (the first copy that shows any face
// gives them all). Empty when there is none, the matrix is not 8-bit grey, or
// no landmark model is loaded (the reason is logged).
std::vector<cv::Rect> findFaces(const cv::Mat& grey);

// The turns (degrees, PictureTurn.h) the reduced copy is searched at when it
// shows no upright face, in this order: photos saved sideways or upside down
// without an orientation tag, then heads tilted beyond the detector's own
// reach (about 30 degrees either way).
inline constexpr double kSearchTurns[] = {90, -90, 180, 50, -50};

// Faces found on a turned copy of a picture.
struct TurnedFaces {
  double degrees = 0;                  // the turn that showed them; 0: the picture as it is
  std::vector<cv::RotatedRect> faces;  // in the picture's pixels, each turned clockwise by `degrees`
};

// findFaces at any angle: the reduced copy as it is, then turned by each of
// kSearchTurns until one shows a face, and only then the larger upright
// copies. A picture with an upright face costs what findFaces costs; one with
// no face at all costs the turned searches of the reduced copy on top. Any
// thread, as findFaces.
TurnedFaces findFacesAtAnyAngle(const cv::Mat& grey);

// The faces of the reduced copy turned by each of `turns` (degrees), one
// entry per turn that shows any, in the order given. What the upright search
// found is not among them. Any thread, as findFaces.
std::vector<TurnedFaces> findFacesAtTurns(const cv::Mat& grey, const std::vector<double>& turns);

// How surely the detector takes a face for an upright frontal face when the
// picture is turned and scaled so that its eye centres (`leftEye` the
// image-left one) lie level, a fixed distance apart: the score of the
// detector's box there (above 0 for a face it would report), or -infinity
// when it sees no face where the eyes say. A face fitted upside down (the
// points of an upright face laid over a face the other way up) scores far
// lower than the same face fitted the right way up. Any thread, as findFaces.
double uprightFaceScore(const cv::Mat& grey, cv::Point2d leftEye, cv::Point2d rightEye);

// The face's box in whole pixels, not turned: for a face found upright, the
// detector's box itself.
cv::Rect uprightBox(const cv::RotatedRect& face);

}  // namespace fyrnel

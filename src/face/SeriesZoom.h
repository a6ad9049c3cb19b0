#pragma once
// The zoom of the Inside edge fill: the whole series magnified about its
// crops' centres just so far that every crop lies inside its photo, so that
// no crop shows anything beyond its photo and the faces keep their common
// size and place.
//
// Threads: as the faces: whoever may change them.
#include <vector>

#include <opencv2/core.hpp>

#include "face/FaceItem.h"
#include "settings/Settings.h"

namespace fyrnel {

// The series is zoomed at most this far; a crop that would need more (a face
// at the very edge of its photo) shows the rest blurred.
inline constexpr double kMaxInsideZoom = 2.5;

// The zoom, relative to the crop as it is, about the crop's centre at which
// a crop of `crop` pixels, mapped from a photo of `photo` pixels by
// `fromImage` (photo -> crop pixels), lies inside the photo: below 1 when it
// could be zoomed out and still lie inside; infinity when its centre lies
// outside the photo.
double zoomToStayInside(const cv::Matx23d& fromImage, cv::Size crop, cv::Size photo);

// For the Inside fill: sets settings.face.zoom to the least zoom (at least 1,
// at most kMaxInsideZoom) that keeps every face's crop inside its photo, and
// re-crops the faces made with another. For any other fill the zoom is 1 (and
// faces cropped with another are re-cropped). True when faces were re-cropped.
bool fitSeriesInside(const std::vector<FaceRef>& faces, MorphSettings& settings);

}  // namespace fyrnel

#pragma once
// Points derived from the detected landmarks: the eye centres and the
// forehead, and the import of a detector result into a face's point set.
#include <optional>

#include "detect/LandmarkDetector.h"
#include "face/FaceTypes.h"

namespace fyrnel {

// Copies the 66 points of a detector result (already converted from 68) into
// points 0..65, shifted by (ox, oy), and sets the eye centres. False, leaving
// the points unchanged, unless the result holds exactly 66 points.
bool copyDetectedPoints(const std::optional<Landmarks>& result, mm& points, int ox, int oy);

// Point 66 = centre of the image-left eye (37, 38, 40, 41), 67 = the image-right one (43, 44, 46, 47).
void setEyeCentres(mm& points);

// Forehead points 120..126, the jaw points 2, 4, .. 14 mirrored across the
// line through the jaw's two ends.
void addForeheadPoints(mm& points);

// True when landmarks 0..67 and forehead points 120..126 are all finite numbers.
bool landmarksAreFinite(const mm& points);
// True when they are, and all lie within the picture (width x height
// pixels) widened by its own size on every side: a face may reach past the
// edge, but points far beyond it (1e30, say) would tear the mesh apart.
bool landmarksWithin(const mm& points, int width, int height);

}  // namespace fyrnel

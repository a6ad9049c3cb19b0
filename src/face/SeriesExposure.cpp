/*
 * Evens the colour of a series in two steps: it measures the mean blue, green and red of each face
 * with the present gains divided out, then turns the mean over the series into gains per channel
 * and crops again where they differ from the old ones. Since the old gains are divided out first,
 * a second run starts from about the same colours and has little or nothing to crop.
 */
#include "face/SeriesExposure.h"

#include <algorithm>
#include <cmath>

#include <opencv2/imgproc.hpp>

namespace fyrnel {

std::optional<cv::Vec3f> faceColour(const FaceItem& face) {
  const cv::Mat pixels = face.cropImage.pixels();
  if (pixels.empty() || pixels.type() != CV_8UC3) return std::nullopt;
  std::vector<cv::Point> outline;
  const cv::Matx23d& m = face.cropFromImage;
  for (int k = 0; k < 66; ++k) {
    const double x = face.sourcePoints.x[k], y = face.sourcePoints.y[k];
    if (!std::isfinite(x) || !std::isfinite(y)) return std::nullopt;
    outline.emplace_back(cvRound(m(0, 0) * x + m(0, 1) * y + m(0, 2)), cvRound(m(1, 0) * x + m(1, 1) * y + m(1, 2)));
  }
  std::vector<cv::Point> hull;
  // fillConvexPoly needs a convex polygon; the hull also makes the order of the landmarks
  // irrelevant.
  cv::convexHull(outline, hull);
  cv::Mat mask(pixels.size(), CV_8UC1, cv::Scalar(0));
  cv::fillConvexPoly(mask, hull, cv::Scalar(255));
  if (cv::countNonZero(mask) == 0) return std::nullopt;
  const cv::Scalar mean = cv::mean(pixels, mask);
  cv::Vec3f colour;
  // A mean of 150 in a crop made with gain 1.5 counts as 100.
  for (int c = 0; c < 3; ++c) colour[c] = static_cast<float>(mean[c] / face.cropGain[c]);
  return colour;
}

bool evenSeriesExposure(const std::vector<FaceRef>& faces, bool match, const MorphSettings& settings) {
  std::vector<cv::Vec3f> gains(faces.size(), cv::Vec3f(1.0f, 1.0f, 1.0f));
  if (match) {
    std::vector<std::optional<cv::Vec3f>> colours;
    cv::Vec3d sum(0, 0, 0);
    int counted = 0;
    for (const FaceRef& face : faces) {
      // Null or unmeasurable faces get an empty entry, so that colours and faces share their
      // indices; their gain stays 1.
      colours.push_back(face ? faceColour(*face) : std::nullopt);
      if (colours.back()) {
        sum += cv::Vec3d((*colours.back())[0], (*colours.back())[1], (*colours.back())[2]);
        ++counted;
      }
    }
    if (counted > 0) {
      const cv::Vec3d target = sum / counted;
      for (std::size_t i = 0; i < faces.size(); ++i) {
        if (!colours[i]) continue;
        for (int c = 0; c < 3; ++c) {
          const double own = std::max(1.0, static_cast<double>((*colours[i])[c]));
          // Faces of 80 and 120 have the target 100 and get 1.25 and about 0.83; a face of 30
          // would need 3.3 and gets 2.
          gains[i][c] = static_cast<float>(std::clamp(target[c] / own, 1.0 / kMaxExposureGain,
                                                      static_cast<double>(kMaxExposureGain)));
        }
      }
    }
  }
  bool recropped = false;
  for (std::size_t i = 0; i < faces.size(); ++i) {
    const FaceRef& face = faces[i];
    if (!face) continue;
    // Gains within half a percent of the face's own are kept: a series
    // evened once is not cropped again.
    bool same = true;
    for (int c = 0; c < 3; ++c) same = same && std::abs(gains[i][c] - face->cropGain[c]) < 0.005f * gains[i][c];
    if (same) continue;
    face->cropGain = gains[i];
    face->adjustRatio(face->cropRatio, settings.screenMode, settings.face);
    recropped = true;
  }
  return recropped;
}

}  // namespace fyrnel

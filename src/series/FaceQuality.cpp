#include "series/FaceQuality.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include <opencv2/calib3d.hpp>
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

namespace fyrnel {
namespace {

constexpr double kPi = 3.14159265358979323846;

cv::Point2d at(const mm& p, int i) { return {p.x[i], p.y[i]}; }

double distance(cv::Point2d a, cv::Point2d b) { return std::hypot(a.x - b.x, a.y - b.y); }

// The eye aspect ratio of the six points of one eye (corner, two upper,
// corner, two lower).
double eyeAspect(const mm& p, int first) {
  const double width = distance(at(p, first), at(p, first + 3));
  if (width <= 0) return 0;
  return (distance(at(p, first + 1), at(p, first + 5)) + distance(at(p, first + 2), at(p, first + 4))) / (2 * width);
}

// Yaw and pitch from six landmarks against a generic head, in millimetres
// and in the camera's own axes (x right, y down, z away from the camera),
// nose tip at the origin, facing the camera; with a pinhole camera whose
// focal length is the photo's width, the usual approximation when nothing is
// known of the lens.
void headPose(const mm& p, cv::Point2d principal, double focal, double& yaw, double& pitch) {
  static const std::array<cv::Point3d, 6> kModel = {{
      {0.0, 0.0, 0.0},       // nose tip (30)
      {0.0, 63.6, 12.5},     // chin (8)
      {-43.3, -32.7, 26.0},  // image-left eye's outer corner (36)
      {43.3, -32.7, 26.0},   // image-right eye's outer corner (45)
      {-28.9, 28.9, 24.1},   // mouth's image-left corner (48)
      {28.9, 28.9, 24.1},    // mouth's image-right corner (54)
  }};
  const std::array<int, 6> kIndex = {30, 8, 36, 45, 48, 54};
  const std::vector<cv::Point3d> model(kModel.begin(), kModel.end());
  std::vector<cv::Point2d> image;
  for (int i : kIndex) image.push_back(at(p, i));
  const cv::Matx33d camera(focal, 0, principal.x, 0, focal, principal.y, 0, 0, 1);
  cv::Mat rvec, tvec;
  yaw = pitch = 0;
  // Start in front of the camera, facing it, at the distance the eye span gives.
  const double span = std::max(distance(at(p, 36), at(p, 45)), 1.0);
  rvec = cv::Mat::zeros(3, 1, CV_64F);
  tvec = (cv::Mat_<double>(3, 1) << 0, 0, focal * 86.6 / span);
  try {
    if (!cv::solvePnP(model, image, camera, cv::noArray(), rvec, tvec, true, cv::SOLVEPNP_ITERATIVE)) return;
  } catch (const cv::Exception&) {
    return;  // degenerate points (all on a line): no pose
  }
  cv::Matx33d r;
  cv::Rodrigues(rvec, r);
  // The way the face looks (model -z) in camera axes; facing the camera it
  // is (0, 0, -1).
  const cv::Vec3d look(-r(0, 2), -r(1, 2), -r(2, 2));
  yaw = std::atan2(look[0], -look[2]) * 180 / kPi;
  pitch = std::atan2(-look[1], std::hypot(look[0], look[2])) * 180 / kPi;
}

double sharpnessOf(const mm& p, const cv::Mat& gray, double eyeDistance) {
  if (gray.empty() || eyeDistance < 4) return 0;
  float minX = p.x[0], maxX = p.x[0], minY = p.y[0], maxY = p.y[0];
  for (int i = 1; i < 68; ++i) {
    minX = std::min(minX, p.x[i]);
    maxX = std::max(maxX, p.x[i]);
    minY = std::min(minY, p.y[i]);
    maxY = std::max(maxY, p.y[i]);
  }
  const cv::Rect box = cv::Rect(cv::Point(static_cast<int>(std::floor(minX)), static_cast<int>(std::floor(minY))),
                                cv::Point(static_cast<int>(std::ceil(maxX)), static_cast<int>(std::ceil(maxY)))) &
                       cv::Rect(0, 0, gray.cols, gray.rows);
  if (box.width < 4 || box.height < 4) return 0;
  cv::Mat patch;
  const double scale = 100.0 / eyeDistance;
  cv::resize(gray(box), patch, cv::Size(), scale, scale, scale < 1 ? cv::INTER_AREA : cv::INTER_LINEAR);
  cv::Mat lap;
  cv::Laplacian(patch, lap, CV_64F);
  cv::Scalar mean, dev;
  cv::meanStdDev(lap, mean, dev);
  return dev[0] * dev[0];
}

}  // namespace

FaceQuality measureFaceQuality(const mm& points, const cv::Mat& gray) {
  FaceQuality q;
  const cv::Point2d leftEye = (at(points, 36) + at(points, 39)) * 0.5;
  const cv::Point2d rightEye = (at(points, 42) + at(points, 45)) * 0.5;
  q.eyeDistance = distance(leftEye, rightEye);
  q.eyesOpen = (eyeAspect(points, 36) + eyeAspect(points, 42)) / 2;
  const cv::Point2d principal = gray.empty() ? at(points, 30) : cv::Point2d(gray.cols / 2.0, gray.rows / 2.0);
  headPose(points, principal, gray.empty() ? q.eyeDistance * 8 : gray.cols, q.yawDegrees, q.pitchDegrees);
  q.sharpness = sharpnessOf(points, gray, q.eyeDistance);

  // Each part maps to 0..1; the score is their product, so one bad part
  // (a turned head, shut eyes, a blurred photo) is enough to lose.
  const double turn = std::hypot(q.yawDegrees, q.pitchDegrees);
  const double frontal = std::exp(-(turn * turn) / (2 * 20.0 * 20.0));
  const double eyes = std::clamp((q.eyesOpen - 0.10) / 0.15, 0.0, 1.0);
  const double sharp = q.sharpness / (q.sharpness + 40.0);
  const double size = std::clamp(q.eyeDistance / 60.0, 0.0, 1.0);
  q.score = frontal * (0.25 + 0.75 * eyes) * sharp * (0.5 + 0.5 * size);
  return q;
}

std::optional<std::string> qualityRejection(const FaceQuality& q, const QualityLimits& limits) {
  char text[96];
  if (limits.maxTurnDegrees) {
    const double turn = std::max(std::abs(q.yawDegrees), std::abs(q.pitchDegrees));
    if (turn > *limits.maxTurnDegrees) {
      std::snprintf(text, sizeof text, "turned %.0f° away", turn);
      return std::string(text);
    }
  }
  if (limits.minEyesOpen && q.eyesOpen < *limits.minEyesOpen) {
    std::snprintf(text, sizeof text, "eyes closed (%.2f)", q.eyesOpen);
    return std::string(text);
  }
  return std::nullopt;
}

}  // namespace fyrnel

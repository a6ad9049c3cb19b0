#include "face/EyeAlignment.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <optional>
#include <vector>

#include <opencv2/imgproc.hpp>

#include "face/CropFill.h"
#include "face/FaceCrop.h"
#include "platform/Log.h"

namespace fyrnel {
namespace {

// The average upright face (resources/default.pt), in eye distances: the
// height of its landmark box (points 0..65) and how far the box's centre lies
// below the eye centres.
constexpr double kBoxHeight = 2.19;
constexpr double kBoxCentreBelowEyes = 0.70;

// The whole picture: the eye distance as a share of the crop's width, and the
// eye line's height as a share of the crop's height.
double wholePictureEyeDistance(ScreenMode screenMode) {
  if (screenMode == ScreenMode::Landscape) return 0.13;
  if (screenMode == ScreenMode::Portrait) return 0.30;
  return 0.20;
}
constexpr double kWholePictureEyeLine = 0.40;

constexpr int kMinCropSide = 256;
constexpr int kMaxCropSide = 4096;

// The crop's width and height in eye distances.
cv::Size2d cropInEyeDistances(ScreenMode screenMode, float ratio, float headroom) {
  const ScreenShape shape = screenShape(screenMode);
  const double aspect = static_cast<double>(shape.aw) / shape.ah;
  if (ratio > 5.0f) {
    const double w = 1.0 / wholePictureEyeDistance(screenMode);
    return {w, w / aspect};
  }
  const double side = (headroom + 1.0) * kBoxHeight / ratio;  // 2 S of the crop around the face
  return screenMode == ScreenMode::Portrait ? cv::Size2d(side, side / aspect) : cv::Size2d(side * aspect, side);
}

}  // namespace

EyeTargets eyeTargets(ScreenMode screenMode, float ratio, float headroom) {
  const cv::Size2d crop = cropInEyeDistances(screenMode, ratio, headroom);
  double eyeLine = kWholePictureEyeLine;
  if (ratio <= 5.0f) {
    // As the crop around the face places an average face: its box centre,
    // raised by the headroom, at the middle of the crop's height (of the
    // window's first side in the square and landscape shapes).
    const double raisedCentreBelowEyes = kBoxCentreBelowEyes - kBoxHeight * headroom / 2.0;
    eyeLine = (crop.height / 2.0 - raisedCentreBelowEyes) / crop.height;
  }
  const double half = 0.5 / crop.width;
  return {{0.5 - half, eyeLine}, {0.5 + half, eyeLine}};
}

std::optional<cv::Matx23d> eyeTransform(const mm& points, const EyeTargets& targets, cv::Size cropSize) {
  using C = std::complex<double>;
  const C a(points.x[landmark::kLeftEyeCentre], points.y[landmark::kLeftEyeCentre]);
  const C b(points.x[landmark::kRightEyeCentre], points.y[landmark::kRightEyeCentre]);
  const C A(targets.left.x * cropSize.width, targets.left.y * cropSize.height);
  const C B(targets.right.x * cropSize.width, targets.right.y * cropSize.height);
  const C span = b - a;
  if (!std::isfinite(span.real()) || !std::isfinite(span.imag()) || std::abs(span) < 1e-6) return std::nullopt;
  const C k = (B - A) / span;
  const C t = A - k * a;
  return cv::Matx23d(k.real(), -k.imag(), t.real(),  //
                     k.imag(), k.real(), t.imag());
}

AlignedCrop cropAlignedOnEyes(const Image& picture, const mm& points, ScreenMode screenMode, float ratio,
                              float headroom, const EdgeFill& fill, double zoom) {
  AlignedCrop out;
  out.fromImage = cv::Matx23d(1, 0, 0, 0, 1, 0);
  if (!picture) return out;
  const double eyes = std::hypot(points.x[landmark::kRightEyeCentre] - points.x[landmark::kLeftEyeCentre],
                                 points.y[landmark::kRightEyeCentre] - points.y[landmark::kLeftEyeCentre]);
  if (!std::isfinite(eyes) || eyes < 1e-3) {
    logLine("eyes at one place; the face cannot be aligned on them");
    return out;
  }
  // At the photo's own scale, within the size limits.
  const cv::Size2d inEyes = cropInEyeDistances(screenMode, ratio, headroom);
  double w = inEyes.width * eyes, h = inEyes.height * eyes;
  const double longer = std::max(w, h);
  const double fit = std::clamp(longer, static_cast<double>(kMinCropSide), static_cast<double>(kMaxCropSide)) / longer;
  const cv::Size size(std::max(1, static_cast<int>(std::lround(w * fit))), std::max(1, static_cast<int>(std::lround(h * fit))));
  std::optional<cv::Matx23d> transform = eyeTransform(points, eyeTargets(screenMode, ratio, headroom), size);
  if (!transform) return out;
  if (zoom > 0 && std::isfinite(zoom) && zoom != 1.0) {
    // Magnified about the crop's centre.
    const double cx = size.width / 2.0, cy = size.height / 2.0;
    cv::Matx23d& m = *transform;
    for (int c = 0; c < 3; ++c) {
      m(0, c) *= zoom;
      m(1, c) *= zoom;
    }
    m(0, 2) += (1 - zoom) * cx;
    m(1, 2) += (1 - zoom) * cy;
  }
  cv::Mat source = picture.pixels();
  if (source.channels() == 1) {
    cv::cvtColor(source, source, cv::COLOR_GRAY2BGR);
  } else if (source.channels() == 4) {
    cv::cvtColor(source, source, cv::COLOR_BGRA2BGR);
  }
  if (source.empty() || source.type() != CV_8UC3) {
    logLine("picture of type %d cannot be aligned", source.type());
    return out;
  }
  if (fill.kind == EdgeFillKind::Unset) {
    cv::warpAffine(source, out.pixels, cv::Mat(*transform), size, cv::INTER_LINEAR, cv::BORDER_REFLECT);
  } else {
    // The photo's edge repeated outwards, then filled over where the photo
    // (its pixels' outer edges) does not reach.
    cv::warpAffine(source, out.pixels, cv::Mat(*transform), size, cv::INTER_LINEAR, cv::BORDER_REPLICATE);
    const cv::Matx23d& m = *transform;
    const double x1 = source.cols - 0.5, y1 = source.rows - 0.5;
    std::vector<cv::Point> corners;
    for (const cv::Point2d p : {cv::Point2d(-0.5, -0.5), cv::Point2d(x1, -0.5), cv::Point2d(x1, y1), cv::Point2d(-0.5, y1)}) {
      // In 1/16 pixels, for fillConvexPoly's sub-pixel corners.
      corners.emplace_back(cvRound((m(0, 0) * p.x + m(0, 1) * p.y + m(0, 2)) * 16),
                           cvRound((m(1, 0) * p.x + m(1, 1) * p.y + m(1, 2)) * 16));
    }
    cv::Mat inside(size, CV_8UC1, cv::Scalar(0));
    cv::fillConvexPoly(inside, corners, cv::Scalar(255), cv::LINE_8, 4);
    fillBeyondPhoto(out.pixels, inside, fill);
  }
  out.fromImage = *transform;
  return out;
}

}  // namespace fyrnel

#include "detect/FaceLandmarks.h"

#include <cmath>

#include <dlib/image_processing.h>
#include <dlib/opencv.h>
#include <opencv2/imgproc.hpp>

#include "detect/FaceFinder.h"
#include "detect/FaceRegion.h"
#include "detect/LandmarkModel.h"
#include "detect/PictureTurn.h"
#include "platform/Log.h"

namespace fyrnel {

namespace {

constexpr int kMarkupPoints = 68;

cv::Mat greyOf(const cv::Mat& pixels) {
  if (pixels.empty() || pixels.depth() != CV_8U) return {};
  cv::Mat grey;
  switch (pixels.channels()) {
    case 1: return pixels;
    case 3: cv::cvtColor(pixels, grey, cv::COLOR_BGR2GRAY); return grey;
    case 4: cv::cvtColor(pixels, grey, cv::COLOR_BGRA2GRAY); return grey;
    default: return {};
  }
}

// The shape predictor inside the box, on the full-size picture.
std::optional<Landmarks> fitLandmarks(const cv::Mat& grey, const cv::Rect& box) {
  const LandmarkModel* model = landmarkModel();
  if (model == nullptr) return std::nullopt;
  const dlib::rectangle rect(box.x, box.y, box.x + box.width - 1, box.y + box.height - 1);
  dlib::full_object_detection shape = model->predictor(dlib::cv_image<unsigned char>(grey), rect);
  if (shape.num_parts() != kMarkupPoints) {
    logLine("landmark detector: the model gives %lu points, not 68", static_cast<unsigned long>(shape.num_parts()));
    return std::nullopt;
  }
  Landmarks out{};
  for (int i = 0; i < kMarkupPoints; ++i) {
    out.x[i] = static_cast<float>(shape.part(static_cast<unsigned long>(i)).x());
    out.y[i] = static_cast<float>(shape.part(static_cast<unsigned long>(i)).y());
  }
  out.count = kMarkupPoints;
  return out;
}

// The shape predictor on a face found turned: the face's surroundings are
// turned upright into a patch of their own, fitted there, and the points
// turned back into the picture's pixels.
std::optional<Landmarks> fitTurnedLandmarks(const cv::Mat& grey, const cv::RotatedRect& face) {
  const double w = face.size.width, h = face.size.height;
  const int side = std::max(8, static_cast<int>(std::lround(2.0 * std::max(w, h))));
  const double patchCentre = (side - 1) / 2.0;
  // Picture -> patch: turned counter-clockwise by the face's clockwise turn, about the face's centre.
  PictureTurn turn;
  const double r = static_cast<double>(face.angle) * CV_PI / 180.0;
  const double c = std::cos(r), s = std::sin(r);
  const double cx = face.center.x, cy = face.center.y;
  turn.toTurned = cv::Matx23d(c, s, patchCentre - c * cx - s * cy,  //
                              -s, c, patchCentre + s * cx - c * cy);
  turn.toPicture = cv::Matx23d(c, -s, cx - c * patchCentre + s * patchCentre,  //
                               s, c, cy - s * patchCentre - c * patchCentre);
  cv::Mat patch;
  cv::warpAffine(grey, patch, cv::Mat(turn.toTurned), cv::Size(side, side), cv::INTER_LINEAR, cv::BORDER_REPLICATE);
  const int boxW = static_cast<int>(std::lround(w)), boxH = static_cast<int>(std::lround(h));
  const int left = static_cast<int>(std::lround(patchCentre - (boxW - 1) / 2.0));
  const int top = static_cast<int>(std::lround(patchCentre - (boxH - 1) / 2.0));
  std::optional<Landmarks> points = fitLandmarks(patch, cv::Rect(left, top, boxW, boxH));
  if (!points) return std::nullopt;
  for (int i = 0; i < kMarkupPoints; ++i) {
    const cv::Point2d p = turn.pictureOf({points->x[i], points->y[i]});
    points->x[i] = static_cast<float>(p.x);
    points->y[i] = static_cast<float>(p.y);
  }
  return points;
}

// How far the eye line of 68 points (the means of 36..41 and 42..47) turns
// clockwise from level, in degrees.
double eyeLineDegrees(const Landmarks& p) {
  double lx = 0, ly = 0, rx = 0, ry = 0;
  for (int i = 36; i < 42; ++i) {
    lx += p.x[i];
    ly += p.y[i];
    rx += p.x[i + 6];
    ry += p.y[i + 6];
  }
  return std::atan2(ry - ly, rx - lx) * 180.0 / CV_PI;
}

// A face whose eye line turns further than this from its box is fitted again.
constexpr double kRefitDegrees = 15.0;

}  // namespace

LargestFace locateLargestFace(const cv::Mat& pixels) {
  LargestFace result;
  cv::Mat grey = greyOf(pixels);
  if (grey.empty()) {
    if (!pixels.empty()) logLine("landmark detector: unsupported image type %d", pixels.type());
    return result;
  }
  const TurnedFaces found = findFacesAtAnyAngle(grey);
  std::vector<cv::Rect> boxes;
  for (const cv::RotatedRect& face : found.faces) boxes.push_back(uprightBox(face));
  result.faces = static_cast<int>(boxes.size());
  const int best = selectLargestFace(boxes);
  if (best < 0) return result;
  const std::size_t chosen = static_cast<std::size_t>(best);
  result.degrees = found.degrees;
  result.box = found.faces[chosen];
  result.points = found.degrees == 0 ? fitLandmarks(grey, boxes[chosen]) : fitTurnedLandmarks(grey, found.faces[chosen]);
  // The detector finds faces up to about 30 degrees off its box, and the
  // turned searches lie 40 degrees apart; the shape predictor places the
  // points of a face that far off its box poorly. Such a face is fitted once
  // more in a box turned by its own eye line.
  if (result.points) {
    const double roll = eyeLineDegrees(*result.points);
    if (std::abs(roll - result.box.angle) > kRefitDegrees) {
      cv::RotatedRect level = result.box;
      level.angle = static_cast<float>(roll);
      if (std::optional<Landmarks> refit = fitTurnedLandmarks(grey, level)) {
        result.points = refit;
        result.box = level;
      }
    }
  }
  return result;
}

std::optional<Landmarks> locateFaceLandmarks(const Image& picture) { return locateLargestFace(picture.pixels()).points; }

}  // namespace fyrnel

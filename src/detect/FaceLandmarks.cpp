#include "detect/FaceLandmarks.h"

#include <cmath>
#include <limits>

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

// How surely 68 points are an upright face in their own frame: the mouth
// below the eye line, and the detector's score of the face levelled by the
// eye centres (the means of 36..41 and 42..47).
double uprightScore(const cv::Mat& grey, const Landmarks& p) {
  cv::Point2d left(0, 0), right(0, 0);
  for (int i = 36; i < 42; ++i) {
    left += cv::Point2d(p.x[i], p.y[i]);
    right += cv::Point2d(p.x[i + 6], p.y[i + 6]);
  }
  left *= 1.0 / 6;
  right *= 1.0 / 6;
  // The mouth (48..67) must lie below the eye line in the face's own frame.
  cv::Point2d mouth(0, 0);
  for (int i = 48; i < 68; ++i) mouth += cv::Point2d(p.x[i], p.y[i]);
  mouth *= 1.0 / 20;
  const cv::Point2d span = right - left, down = mouth - (left + right) * 0.5;
  if (span.x * down.y - span.y * down.x <= 0) return -std::numeric_limits<double>::infinity();
  return uprightFaceScore(grey, left, right);
}

// The largest of the faces found at one turn, fitted (and fitted again
// levelled when its eye line says so), with how surely it is an upright face.
struct Candidate {
  LargestFace face;
  double score = -std::numeric_limits<double>::infinity();
};

Candidate fitLargest(const cv::Mat& grey, const TurnedFaces& found) {
  Candidate out;
  std::vector<cv::Rect> boxes;
  for (const cv::RotatedRect& face : found.faces) boxes.push_back(uprightBox(face));
  out.face.faces = static_cast<int>(boxes.size());
  const int best = selectLargestFace(boxes);
  if (best < 0) return out;
  const std::size_t chosen = static_cast<std::size_t>(best);
  LargestFace& result = out.face;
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
    out.score = uprightScore(grey, *result.points);
  }
  return out;
}

// A face fitted this surely is taken without looking at the turned copies.
// Upright faces fitted the right way up score 1 to 3; faces fitted upside down
// (the detector takes about one upside-down face in seven for an upright
// one) score below 0.5.
constexpr double kSureScore = 0.8;

}  // namespace

LargestFace locateLargestFace(const cv::Mat& pixels) {
  cv::Mat grey = greyOf(pixels);
  if (grey.empty()) {
    if (!pixels.empty()) logLine("landmark detector: unsupported image type %d", pixels.type());
    return {};
  }
  // The first search that shows a face gives the first candidate. Only when
  // its fit is doubtful are the other turns searched and fitted as well, and
  // the face that is most surely upright in its own frame wins: a photo on
  // its side or upside down whose face the detector also takes the wrong way
  // up is then fitted the right way up.
  const TurnedFaces found = findFacesAtAnyAngle(grey);
  Candidate best = fitLargest(grey, found);
  if (best.face.faces == 0 || best.score >= kSureScore) return best.face;
  std::vector<double> others;
  for (double degrees : kSearchTurns) {
    if (degrees != found.degrees) others.push_back(degrees);
  }
  for (const TurnedFaces& turned : findFacesAtTurns(grey, others)) {
    Candidate candidate = fitLargest(grey, turned);
    debugLine("turn %g: score %.3f (best so far %.3f)\n", turned.degrees, candidate.score, best.score);
    if (candidate.face.points && candidate.score > best.score) best = std::move(candidate);
  }
  return best.face;
}

std::optional<Landmarks> locateFaceLandmarks(const Image& picture) { return locateLargestFace(picture.pixels()).points; }

}  // namespace fyrnel

#include "detect/FaceFinder.h"

#include <algorithm>
#include <cmath>

#include <dlib/image_processing/frontal_face_detector.h>
#include <dlib/image_transforms.h>
#include <dlib/opencv.h>
#include <opencv2/imgproc.hpp>

#include "detect/FaceRegion.h"
#include "detect/LandmarkModel.h"
#include "platform/Log.h"

namespace fyrnel {

namespace {

// The detector's boxes on a copy scaled by `factor`, back in picture pixels.
std::vector<cv::Rect> scaledBack(const std::vector<dlib::rectangle>& found, double factor) {
  std::vector<cv::Rect> out;
  out.reserve(found.size());
  for (const dlib::rectangle& r : found) {
    const double x0 = static_cast<double>(r.left()) / factor;
    const double y0 = static_cast<double>(r.top()) / factor;
    const double x1 = static_cast<double>(r.right() + 1) / factor;
    const double y1 = static_cast<double>(r.bottom() + 1) / factor;
    const int x = static_cast<int>(std::lround(x0));
    const int y = static_cast<int>(std::lround(y0));
    out.emplace_back(x, y, static_cast<int>(std::lround(x1)) - x, static_cast<int>(std::lround(y1)) - y);
  }
  return out;
}

std::vector<cv::Rect> search(const cv::Mat& grey, dlib::frontal_face_detector& detector) {
  const int longSide = std::max(grey.cols, grey.rows);
  double factor = std::min(1.0, static_cast<double>(kFaceSearchSide) / longSide);
  for (;;) {
    cv::Mat copy = grey;
    if (factor < 1.0) {
      const int w = std::max(1, static_cast<int>(std::lround(grey.cols * factor)));
      const int h = std::max(1, static_cast<int>(std::lround(grey.rows * factor)));
      cv::resize(grey, copy, cv::Size(w, h), 0, 0, cv::INTER_AREA);
      // The factor the copy really has, so boxes map back exactly.
      factor = static_cast<double>(w) / grey.cols;
    }
    std::vector<dlib::rectangle> found = detector(dlib::cv_image<unsigned char>(copy));
    if (!found.empty()) return scaledBack(found, factor);
    if (factor >= 1.0) break;
    factor = std::min(1.0, factor * 2.0);
  }
  // A small picture is searched once more at twice its size: the detector
  // does not see faces much smaller than 80 pixels.
  if (longSide <= kFaceSearchSide) {
    dlib::array2d<unsigned char> up;
    dlib::pyramid_up(dlib::cv_image<unsigned char>(grey), up, dlib::pyramid_down<2>());
    std::vector<dlib::rectangle> found = detector(up);
    if (!found.empty()) return scaledBack(found, static_cast<double>(up.nc()) / grey.cols);
  }
  return {};
}

}  // namespace

int selectLargestFace(const std::vector<cv::Rect>& faces) {
  int best = -1;
  long long bestArea = -1;
  for (std::size_t i = 0; i < faces.size(); ++i) {
    long long area = static_cast<long long>(faces[i].width) * faces[i].height;
    // Strictly larger only: of equal faces the first one reported wins.
    if (area > bestArea) {
      bestArea = area;
      best = static_cast<int>(i);
    }
  }
  return best;
}

std::vector<cv::Rect> findFaces(const cv::Mat& grey) {
  if (grey.empty() || grey.type() != CV_8UC1) {
    logLine("face finder: the picture has no 8-bit grey pixels");
    return {};
  }
  const LandmarkModel* model = landmarkModel();
  if (model == nullptr) {
    logLine("face finder: no landmark model loaded");
    return {};
  }
  // The detector keeps its scan state in itself: each search has its own copy.
  dlib::frontal_face_detector detector = model->faceDetector;
  std::vector<cv::Rect> found;
  try {
    found = search(grey, detector);
  } catch (const std::exception& e) {
    logLine("face finder: detection failed: %s", e.what());
    found.clear();
  }
  debugLine("%d face detected\n", static_cast<int>(found.size()));
  for (const cv::Rect& r : found) debugLine("%d %d %d %d\n", r.x, r.y, r.width, r.height);
  return found;
}

}  // namespace fyrnel

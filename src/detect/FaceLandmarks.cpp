#include "detect/FaceLandmarks.h"

#include <dlib/image_processing.h>
#include <dlib/opencv.h>
#include <opencv2/imgproc.hpp>

#include "detect/FaceFinder.h"
#include "detect/FaceRegion.h"
#include "detect/LandmarkModel.h"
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

}  // namespace

LargestFace locateLargestFace(const cv::Mat& pixels) {
  LargestFace result;
  cv::Mat grey = greyOf(pixels);
  if (grey.empty()) {
    if (!pixels.empty()) logLine("landmark detector: unsupported image type %d", pixels.type());
    return result;
  }
  std::vector<cv::Rect> faces = findFaces(grey);
  result.faces = static_cast<int>(faces.size());
  const int best = selectLargestFace(faces);
  if (best < 0) return result;
  result.points = fitLandmarks(grey, faces[static_cast<std::size_t>(best)]);
  return result;
}

std::optional<Landmarks> locateFaceLandmarks(const Image& picture) { return locateLargestFace(picture.pixels()).points; }

}  // namespace fyrnel

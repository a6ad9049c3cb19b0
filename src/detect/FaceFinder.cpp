#include "detect/FaceFinder.h"

#include <vector>

#include <opencv2/imgproc.hpp>
#include <opencv2/objdetect.hpp>

#include "detect/FaceRegion.h"
#include "platform/Log.h"

namespace fyrnel {

namespace {

// The picture as 8-bit grey with the standard luminance weights.
cv::Mat loadGrayscaleImage(const Image& picture) {
  cv::Mat bgr = picture.pixels();
  if (bgr.empty()) return {};
  cv::Mat grey;
  cv::cvtColor(bgr, grey, cv::COLOR_BGR2GRAY);
  if (grey.type() != CV_8UC1) return {};
  return grey;
}

}  // namespace

cv::Rect enlargeFaceBox(const cv::Rect& face, int pictureWidth, int pictureHeight) {
  int x = face.x, y = face.y, w = face.width, h = face.height;
  // All from the detector's values, each division truncating.
  x = x - w / 4;
  y = y - h / 8;
  w = w + w / 2;
  h = h + (5 * h) / 8;
  if (x < 0) x = 0;
  if (y < 0) y = 0;
  if (pictureHeight < h) h = pictureHeight;
  if (pictureWidth < w) w = pictureWidth;
  return {x, y, w, h};
}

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

Image findFaceRegion(const Image& picture, const std::filesystem::path& cascadePath, int* ox, int* oy,
                     int* faces) {
  if (ox) *ox = 0;
  if (oy) *oy = 0;
  if (faces) *faces = 0;

  cv::Mat grey = loadGrayscaleImage(picture);
  if (grey.empty()) {
    logLine("face finder: the picture has no pixels");
    return {};
  }

  cv::CascadeClassifier cascade;
  bool loaded = false;
  try {
    loaded = cascade.load(cascadePath.string());
  } catch (const cv::Exception&) {
    loaded = false;
  }
  if (!loaded || cascade.empty()) {
    logLine("face finder: cannot load the face cascade %s", cascadePath.c_str());
    return {};
  }

  std::vector<cv::Rect> found;
  try {
    cascade.detectMultiScale(grey, found, 1.1, 2, cv::CASCADE_SCALE_IMAGE, cv::Size(30, 30));
  } catch (const cv::Exception& e) {
    logLine("face finder: detection failed: %s", e.what());
    found.clear();
  }

  logLine("%d face detected\n", static_cast<int>(found.size()));
  if (faces) *faces = static_cast<int>(found.size());
  for (const cv::Rect& r : found) logLine("%d %d %d %d\n", r.x, r.y, r.width, r.height);

  int best = selectLargestFace(found);
  if (best < 0) return {};

  cv::Rect box = enlargeFaceBox(found[static_cast<std::size_t>(best)], grey.cols, grey.rows);
  Image region = picture.cropped(box);
  if (!region) return {};
  if (ox) *ox = box.x;
  if (oy) *oy = box.y;
  return region.withScale(1.0);
}

}  // namespace fyrnel

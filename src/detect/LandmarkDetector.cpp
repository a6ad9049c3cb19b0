#include "detect/LandmarkDetector.h"

#include <bit>
#include <cmath>
#include <cstring>
#include <mutex>
#include <vector>

#include <dlib/image_processing.h>
#include <dlib/image_processing/frontal_face_detector.h>
#include <dlib/image_transforms.h>
#include <dlib/opencv.h>
#include <opencv2/imgproc.hpp>

#include "detect/LandmarkModel.h"
#include "platform/AtomicFile.h"
#include "platform/Log.h"

namespace fyrnel {
namespace fs = std::filesystem;

namespace {

constexpr int kMarkupPoints = 68;
constexpr std::size_t kTransferFileSize = sizeof(mmp);

// dlib's face detector keeps scratch state while it scans, and there is one
// per process (in the loaded model): one scan at a time.
std::mutex& faceDetectorMutex() {
  static std::mutex m;
  return m;
}

// Pictures up to this many pixels on the longer side are searched once more
// at twice the size when no face turns up: dlib's detector does not see faces
// much smaller than 80 pixels.
constexpr int kUpsampleLimit = 1000;

std::vector<dlib::rectangle> findFaces(const cv::Mat& grey, dlib::frontal_face_detector& detector) {
  dlib::cv_image<unsigned char> img(grey);
  std::vector<dlib::rectangle> faces = detector(img);
  if (faces.empty() && std::max(grey.cols, grey.rows) <= kUpsampleLimit) {
    dlib::array2d<unsigned char> up;
    dlib::pyramid_up(img, up, dlib::pyramid_down<2>());
    for (const dlib::rectangle& r : detector(up)) {
      faces.push_back(dlib::rectangle(r.left() / 2, r.top() / 2, r.right() / 2, r.bottom() / 2));
    }
  }
  return faces;
}

// The largest face; of equal ones the first.
std::size_t largest(const std::vector<dlib::rectangle>& faces) {
  std::size_t best = 0;
  for (std::size_t i = 1; i < faces.size(); ++i) {
    if (faces[i].area() > faces[best].area()) best = i;
  }
  return best;
}

float readFloatLE(const std::uint8_t* p) {
  std::uint32_t v = static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
                    static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
  return std::bit_cast<float>(v);
}

}  // namespace

FaceARDetectIOS::FaceARDetectIOS() { loadLandmarkModel(); }

std::optional<mmp> FaceARDetectIOS::doImage(const Image& picture) {
  cv::Mat bgr = picture.pixels();
  if (bgr.empty()) return std::nullopt;
  return detect(bgr);
}

std::optional<mmp> FaceARDetectIOS::detect(const cv::Mat& image) {
  if (image.empty()) return std::nullopt;
  cv::Mat grey;
  switch (image.channels()) {
    case 3: cv::cvtColor(image, grey, cv::COLOR_BGR2GRAY); break;
    case 4: cv::cvtColor(image, grey, cv::COLOR_BGRA2GRAY); break;
    default: grey = image; break;
  }
  if (grey.type() != CV_8UC1) {
    logLine("landmark detector: unsupported image type %d", image.type());
    return std::nullopt;
  }

  LandmarkModel* model = landmarkModel();
  if (model == nullptr) {
    logLine("landmark detector: no landmark model loaded");
    return std::nullopt;
  }

  std::vector<dlib::rectangle> faces;
  {
    std::lock_guard lock(faceDetectorMutex());
    faces = findFaces(grey, model->faceDetector);
  }
  if (faces.empty()) return std::nullopt;

  dlib::cv_image<unsigned char> img(grey);
  dlib::full_object_detection shape = model->predictor(img, faces[largest(faces)]);
  if (shape.num_parts() != kMarkupPoints) {
    logLine("landmark detector: the model gives %lu points, not 68", static_cast<unsigned long>(shape.num_parts()));
    return std::nullopt;
  }

  mmp out;
  std::memset(&out, 0, sizeof out);
  for (int i = 0; i < kMarkupPoints; ++i) {
    out.x[i] = static_cast<float>(shape.part(static_cast<unsigned long>(i)).x());
    out.y[i] = static_cast<float>(shape.part(static_cast<unsigned long>(i)).y());
  }
  out.count = kMarkupPoints;
  return out;
}

void convert68To66(mmp& p) {
  // 0..59 stay; the inner mouth corners 60 and 64 go; 61..63 -> 60..62 and
  // 65..67 -> 63..65. Every source lies above its target, so walking upwards
  // never reads a point that was already overwritten.
  for (int i = 60; i <= 62; ++i) {
    p.x[i] = p.x[i + 1];
    p.y[i] = p.y[i + 1];
  }
  for (int i = 63; i <= 65; ++i) {
    p.x[i] = p.x[i + 2];
    p.y[i] = p.y[i + 2];
  }
  p.count = 66;
}

std::optional<mmp> detectFacePoints(const Image& picture) {
  std::optional<mmp> points = FaceARDetectIOS::doImage(picture);
  if (points) convert68To66(*points);
  return points;
}

std::optional<mmp> readTransferPoints(const fs::path& file) {
  // Anything much larger than a transfer file is not one; do not read it whole.
  auto bytes = readWholeFile(file, 64 * 1024);
  if (!bytes) {
    logLine("transfer points: cannot read %s", file.c_str());
    return std::nullopt;
  }
  if (bytes->size() != kTransferFileSize) {
    logLine("transfer points: %s has %lu bytes, not %lu", file.c_str(), static_cast<unsigned long>(bytes->size()),
            static_cast<unsigned long>(kTransferFileSize));
    return std::nullopt;
  }
  mmp record{};
  const std::uint8_t* data = bytes->data();
  for (int i = 0; i < 256; ++i) {
    record.x[i] = readFloatLE(data + 4 * i);
    record.y[i] = readFloatLE(data + 1024 + 4 * i);
  }
  std::uint32_t rawCount = static_cast<std::uint32_t>(data[2048]) | static_cast<std::uint32_t>(data[2049]) << 8 |
                           static_cast<std::uint32_t>(data[2050]) << 16 |
                           static_cast<std::uint32_t>(data[2051]) << 24;
  record.count = std::bit_cast<std::int32_t>(rawCount);
  // Points that are not numbers would travel into the crop and the mesh.
  for (int i = 0; i < kMarkupPoints; ++i) {
    if (!std::isfinite(record.x[i]) || !std::isfinite(record.y[i])) {
      logLine("transfer points: %s has a point that is not a number (%d)", file.c_str(), i);
      return std::nullopt;
    }
  }
  convert68To66(record);
  return record;
}

}  // namespace fyrnel

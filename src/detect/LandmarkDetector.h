#pragma once
// The landmark detector: the 68 facial landmarks of the largest frontal face
// in a picture (the face finder and dlib's shape predictor, FaceLandmarks.h),
// and the adapters that turn them into the 66-point set of the face record.
//
// Results are values. The model is loaded once per process (it is large and
// read only); detections may run on several threads at once
// (locateLargestFace, FaceLandmarks.h).
#include <cstdint>
#include <filesystem>
#include <optional>

#include <opencv2/core.hpp>

#include "platform/Image.h"
#include "platform/StoredNames.h"

namespace fyrnel {

// The detector's result record: 256 x, 256 y, and the number of valid points.
// As a file (the 68-point transfer file) it is these 2052 bytes, little-endian.
struct mmp {
  float x[256];
  float y[256];
  std::int32_t count;
};
static_assert(sizeof(mmp) == stored::kTransferFileBytes);

// Loads the landmark model once per process (later calls do nothing).
// Returns false when the model files cannot be loaded.
bool loadLandmarkModel();

class FaceARDetectIOS {
 public:
  FaceARDetectIOS();  // loads the model
  // The 68 landmarks of the picture, or none.
  static std::optional<mmp> doImage(const Image& picture);
  // The same for an image matrix (3-channel BGR or 8-bit grey).
  static std::optional<mmp> detect(const cv::Mat& image);
};

// Drops the inner mouth corners (68-point markup indices 60 and 64) in place;
// the count becomes 66.
void convert68To66(mmp& points);

// doImage: converted to 66 points, or none.
std::optional<mmp> detectFacePoints(const Image& picture);
// A 2052-byte transfer file converted to 66 points, or none.
std::optional<mmp> readTransferPoints(const std::filesystem::path& file);

}  // namespace fyrnel

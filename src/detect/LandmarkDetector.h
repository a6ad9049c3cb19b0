#pragma once
// The landmark detector: the 68 facial landmarks of the largest frontal face
// in a picture (the face finder and dlib's shape predictor, FaceLandmarks.h),
// and the adapters that turn them into the 66-point set of the face record.
//
// The functions returning a record pointer are not re-entrant: the result
// records are process-wide, and a result stays valid only until the next
// detection. locateLargestFace (FaceLandmarks.h) returns its result by value
// and may run on several threads at once.
#include <cstdint>
#include <filesystem>

#include <opencv2/core.hpp>

#include "platform/Image.h"

namespace fyrnel {

// The detector's result record: 256 x, 256 y, and the number of valid points.
// As a file (the 68-point transfer file) it is these 2052 bytes, little-endian.
struct mmp {
  float x[256];
  float y[256];
  std::int32_t count;
};
static_assert(sizeof(mmp) == 2052);

// Loads the landmark model once per process (later calls do nothing).
// Returns false when the model files cannot be loaded.
bool loadLandmarkModel();

class FaceARDetectIOS {
 public:
  FaceARDetectIOS();  // loads the model
  // The 68 landmarks of the picture, or none.
  static mmp* doImage(const Image& picture);
  // The same for an image matrix (3-channel BGR or 8-bit grey).
  static mmp* detect(const cv::Mat& image);
};

// Drops the inner mouth corners (68-point markup indices 60 and 64) in place;
// the count becomes 66.
void convert68To66(mmp& points);

// doImage: converted to 66 points, or none.
mmp* detectFacePoints(const Image& picture);
// A 2052-byte transfer file converted to 66 points (a process-wide record), or none.
mmp* readTransferPoints(const std::filesystem::path& file);

}  // namespace fyrnel

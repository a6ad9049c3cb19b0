/*
 * Produces the 66-point set in two ways: by detection in a picture, or by decoding a stored
 * 68-point record. detectFacePoints goes through doImage and detect to locateLargestFace, while
 * readTransferPoints checks and decodes the bytes itself. Both finish in convert68To66, which must
 * run just once on a set because it shifts the points in place. Failures come back as an empty
 * optional.
 */
#include "detect/LandmarkDetector.h"

#include <bit>
#include <cmath>
#include <cstring>

#include "detect/FaceLandmarks.h"
#include "detect/LandmarkModel.h"
#include "platform/AtomicFile.h"
#include "platform/Log.h"

namespace fyrnel {
namespace fs = std::filesystem;

namespace {

constexpr int kMarkupPoints = 68;
constexpr std::size_t kTransferFileSize = sizeof(Landmarks);

// Builds the value byte by byte, so neither the host's byte order nor the alignment of p matters:
// 00 00 80 3F gives 0x3F800000, which is 1.0.
float readFloatLE(const std::uint8_t* p) {
  std::uint32_t v = static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
                    static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
  return std::bit_cast<float>(v);
}

}  // namespace

LandmarkDetector::LandmarkDetector() { loadLandmarkModel(); }

std::optional<Landmarks> LandmarkDetector::doImage(const Image& picture) {
  cv::Mat bgr = picture.pixels();
  if (bgr.empty()) return std::nullopt;
  return detect(bgr);
}

std::optional<Landmarks> LandmarkDetector::detect(const cv::Mat& image) {
  if (image.empty()) return std::nullopt;
  // Checked first so that a missing model gets its own log line; the empty result alone looks the
  // same as a picture without a face.
  if (landmarkModel() == nullptr) {
    logLine("landmark detector: no landmark model loaded");
    return std::nullopt;
  }
  return locateLargestFace(image).points;
}

void convert68To66(Landmarks& p) {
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

std::optional<Landmarks> detectFacePoints(const Image& picture) {
  std::optional<Landmarks> points = LandmarkDetector::doImage(picture);
  if (points) convert68To66(*points);
  return points;
}

std::optional<Landmarks> readTransferPoints(const fs::path& file) {
  // Anything much larger than a transfer file is not one; do not read it whole.
  auto bytes = readWholeFile(file, 64 * 1024);
  if (!bytes) {
    logLine("transfer points: cannot read %s", file.c_str());
    return std::nullopt;
  }
  // The decoding below reads fixed offsets up to byte 2051, so the exact size has to hold first.
  if (bytes->size() != kTransferFileSize) {
    logLine("transfer points: %s has %lu bytes, not %lu", file.c_str(), static_cast<unsigned long>(bytes->size()),
            static_cast<unsigned long>(kTransferFileSize));
    return std::nullopt;
  }
  Landmarks record{};
  const std::uint8_t* data = bytes->data();
  // The x values fill bytes 0 to 1023 and the y values 1024 to 2047, so point 2 has its x at byte
  // 8 and its y at byte 1032.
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

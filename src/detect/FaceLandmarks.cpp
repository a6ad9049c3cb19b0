#include "detect/FaceLandmarks.h"

#include "detect/FaceFinder.h"

namespace fyrnel {

namespace {

std::optional<mmp> shifted(const std::optional<mmp>& found, int ox, int oy) {
  if (!found || found->count != 68) return std::nullopt;
  mmp out = *found;
  for (int i = 0; i < out.count; ++i) {
    out.x[i] += static_cast<float>(ox);
    out.y[i] += static_cast<float>(oy);
  }
  return out;
}

}  // namespace

std::optional<mmp> locateFaceLandmarks(const Image& picture, const std::filesystem::path& cascadePath) {
  int ox = 0, oy = 0, faces = 0;
  Image region = findFaceRegion(picture, cascadePath, &ox, &oy, &faces);
  if (!region) return std::nullopt;
  if (auto points = shifted(FaceARDetectIOS::doImage(region), ox, oy)) return points;
  if (faces >= 2) return shifted(FaceARDetectIOS::doImage(picture), 0, 0);
  return std::nullopt;
}

}  // namespace fyrnel

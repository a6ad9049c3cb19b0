// Loading stored faces by name or source identifier, cropping, and the face
// rectangle of the point editor.
#include <algorithm>
#include <cmath>

#include <nlohmann/json.hpp>

#include "face/EyeAlignment.h"
#include "face/FaceCrop.h"
#include "face/FaceItem.h"
#include "face/FacePoints.h"
#include "face/MeshBuilder.h"
#include "face/PointFile.h"
#include "platform/ImageCache.h"
#include "platform/JsonDepth.h"
#include "platform/Log.h"
#include "platform/Paths.h"
#include "platform/StoredNames.h"

namespace fyrnel {
namespace fs = std::filesystem;

namespace {

// The stored file of a face, or the sample project's copy when the face
// folder has none.
fs::path storedFile(int type, const std::string& name, const char* suffix) {
  // This form of exists reports errors through ec instead of throwing, and a failed check counts
  // as no file. The fallback path is returned unchecked; loadStored finds out when it tries to
  // read it.
  fs::path primary = FaceItem::facePath(type) / (name + suffix);
  std::error_code ec;
  if (fs::exists(primary, ec)) return primary;
  return FaceItem::fallbackPath() / (name + suffix);
}

// The crop's pixels times the face's colour gains (none when all are 1).
void applyGain(cv::Mat& pixels, const cv::Vec3f& gain) {
  // Works in place on the pixels about to be encoded, so it has to run before the JPEG step.
  // cv::multiply saturates: in an 8-bit channel, 200 with a gain of 1.5 becomes 255, not 300.
  if (pixels.empty() || gain == cv::Vec3f(1.0f, 1.0f, 1.0f)) return;
  cv::multiply(pixels, cv::Scalar(gain[0], gain[1], gain[2]), pixels);
}

}  // namespace

// The points are checked before the picture is read, so a bad point file costs no decoding. The
// face is created only once both files have passed; each failure before that is logged and gives
// null.
std::shared_ptr<FaceItem> FaceItem::loadStored(const std::string& name, int type,
                                                   const MorphSettings& settings) {
  // storedFile joins the name to a folder path, so a name with separators would lead to another
  // folder.
  if (!paths::isSingleComponent(name)) {
    logLine("face name \"%s\" refused: not a single file name", name.c_str());
    return nullptr;
  }
  const fs::path pointPath = storedFile(type, name, stored::kPointExt);
  std::optional<mm> points = readPointFile(pointPath);
  if (!points) {
    logLine("face %s: no complete point file at %s", name.c_str(), pointPath.c_str());
    return nullptr;
  }
  if (!landmarksAreFinite(*points)) {
    logLine("face %s: point file %s holds points that are not numbers", name.c_str(), pointPath.c_str());
    return nullptr;
  }
  const float relative = relativeCropRatio(*points);

  const fs::path picturePath = storedFile(type, name, stored::kPictureExt);
  // The picture stays in its file; the pixels decoded to check it serve the
  // crop below and go when this returns.
  const auto decoded = ImageCache::create(kJobImageCacheBytes);
  Image picture = Image::fromFile(picturePath, decoded);
  if (!picture) {
    logLine("face %s: picture %s cannot be read", name.c_str(), picturePath.c_str());
    return nullptr;
  }

  auto face = std::make_shared<FaceItem>();
  face->sourcePicture = picture;
  face->sourcePoints = *points;
  face->keepTime = settings.keepTime;
  face->transformTime = settings.transTime;

  const FaceModeCrop& mode = settings.face;
  float ratio = relative * mode.cropRatio;
  // The point file holds a factor on the mode's default: with a default of 2.0, a stored 1.25
  // gives 2.5. A product outside cropmin..cropmax is not clamped but replaced by the default, so
  // with a cropmax of 2.4 the ratio is 2.0 and cropRatioScale becomes 1. NaN fails both
  // comparisons and needs its own test.
  if (ratio > mode.cropmax || ratio < mode.cropmin || std::isnan(ratio)) ratio = mode.cropRatio;
  if (type != 0) face->isBuiltIn = true;
  face->cropRatioScale = ratio / mode.cropRatio;
  // Reads sourcePicture and sourcePoints, so both must be set by now.
  face->adjustRatio(ratio, settings.screenMode, mode);
  face->galleryName = name;
  face->isStored = true;
  return face;
}

std::shared_ptr<FaceItem> FaceItem::loadFromFile(const std::vector<std::string>& names, std::size_t index,
                                                 int type, const MorphSettings& settings) {
  if (index >= names.size()) {
    logLine("no face at index %zu of a list of %zu", index, names.size());
    return nullptr;
  }
  return loadStored(names[index], type, settings);
}

// The list is a JSON object from photo url to face name. A missing list, a malformed one or an
// unknown url gives null without a log line; the name found is loaded as type 0.
std::shared_ptr<FaceItem> FaceItem::loadForPhoto(const std::string& url, const MorphSettings& settings) {
  auto bytes = readWholeFile(docDir() / kListJsonName, 64u << 20);
  if (!bytes) return nullptr;
  auto list = parseJsonBounded<nlohmann::json>(*bytes);
  if (list.is_discarded() || !list.is_object()) return nullptr;
  auto it = list.find(url);
  if (it == list.end() || !it->is_string()) return nullptr;
  auto face = loadStored(it->get<std::string>(), 0, settings);
  if (face) face->photoFile = url;
  return face;
}

void FaceItem::adjustRatioFromStored(float ratio, std::int32_t storedCropType, const FaceModeCrop& mode) {
  adjustRatio(ratio, screenModeFromStored(storedCropType), mode);
  // Must follow adjustRatio, which writes the number of the screen mode it was given. This puts
  // back the stored number itself, even where the two differ.
  cropType = static_cast<float>(storedCropType);
}

// Crops anew from sourcePicture and sourcePoints, which stay unchanged, so it can be called
// repeatedly without losses adding up. Crop pixels, offsets, cropFromImage and mesh are replaced
// together because they describe the same window.
void FaceItem::adjustRatio(float ratio, ScreenMode screenMode, const FaceModeCrop& mode) {
  // Written as a negated comparison so that NaN, for which every ordering test is false, is caught
  // too.
  if (!(ratio > 0.0f) || !std::isfinite(ratio)) {
    // A ratio of 0 would make the window infinitely large.
    logLine("crop ratio %g is not usable; using %g", static_cast<double>(ratio),
            static_cast<double>(mode.cropRatio));
    ratio = mode.cropRatio;
  }
  cropRatio = ratio;
  cropType = static_cast<float>(storedScreenMode(screenMode));
  cropZoom = mode.zoom;

  // A working copy: it is moved into crop space below, and buildCropMesh then normalises and
  // extends it.
  mm points = sourcePoints;
  if (mode.alignEyes) {
    AlignedCrop crop = cropAlignedOnEyes(sourcePicture, points, screenMode, ratio, mode.headroom, mode.edge, mode.zoom);
    applyGain(crop.pixels, cropGain);
    cropImage = crop.pixels.empty() ? Image() : Image::fromPixelsAsJpeg(crop.pixels, 0.8, sourcePicture.cache());
    cropFromImage = crop.fromImage;
    // The crop's top-left corner in image space.
    const cv::Matx22d turn(crop.fromImage(0, 0), crop.fromImage(0, 1), crop.fromImage(1, 0), crop.fromImage(1, 1));
    // A crop position is A * p + t, so the image point landing on (0, 0) is the inverse of A times
    // -t. Without rotation or scaling, t = (-120, -80) gives the corner (120, 80).
    const cv::Vec2d corner = turn.inv() * cv::Vec2d(-crop.fromImage(0, 2), -crop.fromImage(1, 2));
    xoff = static_cast<float>(corner[0]);
    yoff = static_cast<float>(corner[1]);
    // Indices below 130 take in the landmarks, eye centres and forehead points 120..126; the mesh
    // builder fills its ring and border points from 150 on itself.
    for (int i = 0; i < 130; ++i) {
      const double x = points.x[i], y = points.y[i];
      points.x[i] = static_cast<float>(crop.fromImage(0, 0) * x + crop.fromImage(0, 1) * y + crop.fromImage(0, 2));
      points.y[i] = static_cast<float>(crop.fromImage(1, 0) * x + crop.fromImage(1, 1) * y + crop.fromImage(1, 2));
    }
  } else {
    // Above 5 the ratio only selects the whole picture; its size and the headroom no longer
    // matter.
    CropResult crop = ratio > 5.0f ? cropWholePicture(sourcePicture, points, screenMode, mode.edge, mode.zoom)
                                   : cropAroundFace(sourcePicture, points, screenMode, ratio, mode.headroom, mode.edge,
                                                    mode.zoom);
    applyGain(crop.pixels, cropGain);
    cropImage = crop.pixels.empty() ? Image() : Image::fromPixelsAsJpeg(crop.pixels, 0.8, sourcePicture.cache());
    xoff = crop.left;
    yoff = crop.top;
    // This crop is only shifted, so the matrix is the identity with the negated corner as its
    // translation.
    cropFromImage = cv::Matx23d(1, 0, -static_cast<double>(xoff), 0, 1, -static_cast<double>(yoff));
    for (int i = 0; i < 130; ++i) {
      points.x[i] -= xoff;
      points.y[i] -= yoff;
    }
  }
  // Kept as a JPEG like the stored pictures, in a file of the run's work
  // folder rather than in memory (where it stays only when that cannot be
  // written): a long list of faces then costs disk, not memory.
  if (Image kept = cropImage.keptInWorkFile(paths::tempDir())) cropImage = kept;
  width = cropImage.width();
  height = cropImage.height();
  cropMesh = buildCropMesh(width, height, points, mode.facemode);
}

// The box is in the pixels of the source picture, not the crop, and is grown about its centre
// without clipping, so it may reach past the picture. A box from x = 200 to 300 has centre 250 and
// half width 50: a head shot (1.5) gives x = 175 and width 150, other modes (1.1) give 195 and
// 110.
cv::Rect2d FaceItem::faceRect(std::int32_t flag, const FaceModeCrop& mode) const {
  const bool headshot = mode.facemode == FaceMode::Headshot;
  double minX = sourcePoints.x[0], maxX = sourcePoints.x[0], minY = sourcePoints.y[0], maxY = sourcePoints.y[0];
  auto add = [&](int i) {
    minX = std::min(minX, static_cast<double>(sourcePoints.x[i]));
    maxX = std::max(maxX, static_cast<double>(sourcePoints.x[i]));
    minY = std::min(minY, static_cast<double>(sourcePoints.y[i]));
    maxY = std::max(maxY, static_cast<double>(sourcePoints.y[i]));
  };
  for (int i = 1; i < 66; ++i) add(i);
  if (flag != 0 || headshot) {
    for (int i = landmark::kForeheadFirst; i < landmark::kForeheadLast; ++i) add(i);
  }
  const double cx = (minX + maxX) * 0.5;
  const double cy = (minY + maxY) * 0.5;
  const double hx = (maxX - minX) * 0.5;
  const double hy = (maxY - minY) * 0.5;
  const double k = headshot ? 1.5 : 1.1;
  return cv::Rect2d(cx - k * hx, cy - k * hy, 2 * k * hx, 2 * k * hy);
}

}  // namespace fyrnel

// Making new faces: from a picture through the landmark detection, from the
// reference face without detection, and from a 68-point transfer file.
#include <cstring>

#include "detect/FaceLandmarks.h"
#include "detect/LandmarkDetector.h"
#include "face/FaceItem.h"
#include "face/FacePoints.h"
#include "face/PointFile.h"
#include "platform/Log.h"
#include "platform/Paths.h"
#include "platform/StoredNames.h"

namespace fyrnel {
namespace fs = std::filesystem;

namespace {

constexpr const char* kReferenceFace = stored::kReferenceFaceFile;
// Side of the square frame that createNoDetect scales the reference face's points from.
constexpr float kReferenceFrame = 1024.0f;

// Points that a caller does not set stay 0 rather than indeterminate.
mm zeroPoints() {
  mm p;
  std::memset(&p, 0, sizeof p);
  return p;
}

// Sets the fields that the ways of making a face here have in common; the callers then run
// adjustRatio with the crop ratio and screen mode they want.
std::shared_ptr<FaceItem> newFace(const Image& picture, const mm& points, const MorphSettings& settings) {
  auto face = std::make_shared<FaceItem>();
  face->sourcePicture = picture;
  face->sourcePoints = points;
  face->cropRatioScale = 1.0f;
  face->keepTime = settings.keepTime;
  face->transformTime = settings.transTime;
  return face;
}

}  // namespace

// Runs detection on the picture and builds an unsaved face from the largest face's landmarks; null
// when the picture, the face or its landmarks are missing. facesFound may be null; otherwise it is
// 0 for an unreadable picture and holds the detector's count even when no face is returned.
std::shared_ptr<FaceItem> FaceItem::prepareFromImage(const Image& picture, int* facesFound,
                                                     const MorphSettings& settings) {
  if (facesFound) *facesFound = 0;
  // Pictures are kept upright (orientation applied when decoded).
  if (!picture) {
    logLine("no face: the picture cannot be read");
    return nullptr;
  }
  LargestFace found = locateLargestFace(picture.pixels());
  if (facesFound) *facesFound = found.faces;
  if (!found.points) {
    logLine("no face found in the picture");
    return nullptr;
  }
  convert68To66(*found.points);
  mm points = zeroPoints();
  if (!copyDetectedPoints(found.points, points, 0, 0)) {
    logLine("no landmarks found in the picture");
    return nullptr;
  }
  addForeheadPoints(points);

  auto face = newFace(picture, points, settings);
  face->adjustRatio(settings.face.cropRatio, settings.screenMode, settings.face);
  return face;
}

// Builds an unsaved face from points the caller already has, without detection; the points are
// checked against the picture's size first.
std::shared_ptr<FaceItem> FaceItem::prepareFromPoints(const Image& picture, const mm& given,
                                                      const MorphSettings& settings) {
  if (!picture) {
    logLine("no face: the picture cannot be read");
    return nullptr;
  }
  if (!landmarksWithin(given, picture.width(), picture.height())) {
    logLine("the given points hold one that is not a number or lies far outside the picture");
    return nullptr;
  }
  mm points = zeroPoints();
  // Only points 0 to 67 and the forehead range, its last index included, are carried over;
  // whatever else the given record holds is dropped and stays 0.
  for (int i = 0; i <= landmark::kRightEyeCentre; ++i) {
    points.x[i] = given.x[i];
    points.y[i] = given.y[i];
  }
  for (int i = landmark::kForeheadFirst; i <= landmark::kForeheadLast; ++i) {
    points.x[i] = given.x[i];
    points.y[i] = given.y[i];
  }
  auto face = newFace(picture, points, settings);
  face->adjustRatio(settings.face.cropRatio, settings.screenMode, settings.face);
  return face;
}

// A face already stored for the url is returned before the picture is looked at. Otherwise a new
// one is prepared, given the url, marked as not built in and then saved; without a url the lookup
// is skipped but the face is still saved.
std::shared_ptr<FaceItem> FaceItem::createFromImage(const Image& picture, const std::optional<std::string>& url,
                                                    const MorphSettings& settings) {
  if (url) {
    if (auto stored = loadForPhoto(*url, settings)) return stored;
  }
  auto face = prepareFromImage(picture, nullptr, settings);
  if (!face) return nullptr;
  face->photoFile = url;
  face->isBuiltIn = false;
  // Saved while the face still holds the picture passed in. Only then is that swapped for the work
  // file's copy, and it stays when keptInWorkFile gives no image.
  face->saveToFile(settings.face);
  // From here the photo is read from a work file when it is needed again
  // (points, mirroring, another crop), not kept in memory.
  if (Image kept = face->sourcePicture.keptInWorkFile(paths::tempDir())) face->sourcePicture = kept;
  return face;
}

// Places the reference face's points on the picture instead of detecting any; the face is not
// saved here.
std::shared_ptr<FaceItem> FaceItem::createNoDetect(const Image& picture, const std::optional<std::string>& url,
                                                   const MorphSettings& settings) {
  if (!picture) {
    logLine("no face: the picture cannot be read");
    return nullptr;
  }
  const fs::path reference = paths::resourceDir() / kReferenceFace;
  std::optional<mm> points = readPointFile(reference);
  if (!points) {
    logLine("reference face %s is missing or shorter than %zu bytes", reference.c_str(), kPointFileSize);
    return nullptr;
  }
  if (!landmarksAreFinite(*points)) {
    logLine("reference face %s holds points that are not numbers", reference.c_str());
    return nullptr;
  }
  // Fit the reference frame into the centred square of the picture.
  const int W = picture.width();
  const int H = picture.height();
  mm& p = *points;
  // The shorter side sets the scale, and the longer axis is offset by half the difference. In a
  // 3000 x 2000 picture the reference point (512, 512) becomes (500 + 512 * 2000 / 1024, 512 *
  // 2000 / 1024) = (1500, 1000).
  for (int i = 0; i < 150; ++i) {
    if (W < H) {
      p.x[i] = p.x[i] * static_cast<float>(W) / kReferenceFrame;
      p.y[i] = static_cast<float>((H - W) / 2) + p.y[i] * static_cast<float>(W) / kReferenceFrame;
    } else {
      p.x[i] = static_cast<float>((W - H) / 2) + p.x[i] * static_cast<float>(H) / kReferenceFrame;
      p.y[i] = p.y[i] * static_cast<float>(H) / kReferenceFrame;
    }
  }
  auto face = newFace(picture, p, settings);
  face->adjustRatio(settings.face.cropRatio, settings.screenMode, settings.face);
  face->photoFile = url;
  return face;
}

// Makes a face from a transfer file and a picture file and saves it under the title. The checks
// all come before the save, so a refused input leaves nothing stored.
std::shared_ptr<FaceItem> FaceItem::createFromTransfer(const fs::path& path, const fs::path& imagepath,
                                                       const std::string& title, const MorphSettings& settings) {
  if (!paths::isSingleComponent(title)) {
    logLine("face name \"%s\" refused: not a single file name", title.c_str());
    return nullptr;
  }
  mm points = zeroPoints();
  const bool read = copyDetectedPoints(readTransferPoints(path), points, 0, 0);
  if (!read) {
    logLine("transfer file %s is not a 68-point file of 2052 bytes", path.c_str());
    return nullptr;
  }
  addForeheadPoints(points);
  // Points near the float range give eye centres and a forehead that are not
  // numbers; such a face could be stored but never loaded again.
  if (!landmarksAreFinite(points)) {
    logLine("transfer file %s holds points too far outside any picture", path.c_str());
    return nullptr;
  }
  Image picture = Image::fromFile(imagepath);
  if (!picture) {
    logLine("picture %s cannot be read; nothing stored", imagepath.c_str());
    return nullptr;
  }
  if (!landmarksWithin(points, picture.width(), picture.height())) {
    logLine("transfer file %s holds points far outside the picture", path.c_str());
    return nullptr;
  }
  auto face = newFace(picture, points, settings);
  // Ratio 0.6 and the square shape are fixed here, whatever settings.face.cropRatio and
  // settings.screenMode say.
  face->adjustRatio(0.6f, ScreenMode::Square, settings.face);
  face->photoFile = "";
  face->isBuiltIn = false;
  face->saveToFileNamed(title, settings.face);
  return face;
}

}  // namespace fyrnel

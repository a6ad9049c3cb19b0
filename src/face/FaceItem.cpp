/*
 * Turns a face into stored form: archive fields, the point editor's list, and picture, thumbnail
 * and point files in the documents folder. saveToFile settles a name first and then hands over to
 * writeFiles, which stops at the first file that fails. galleryName ties the stored parts
 * together, and isStored keeps the source picture from being encoded again on later saves. The
 * archive holds just the name and settings, so decoding needs the files to be there already.
 */
#include "face/FaceItem.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <optional>

#include <nlohmann/json.hpp>

#include "face/PointFile.h"
#include "face/TimeName.h"
#include "platform/JsonDepth.h"
#include "platform/JsonNumbers.h"
#include "platform/Log.h"
#include "platform/Paths.h"
#include "platform/StagedFile.h"
#include "platform/StoredNames.h"

namespace fyrnel {
namespace fs = std::filesystem;

FaceItem::FaceItem() {
  std::memset(&sourcePoints, 0, sizeof sourcePoints);
  std::memset(&cropMesh, 0, sizeof cropMesh);
}

// The crop picture, its offsets and the mesh are left out: initWithCoder loads the face by name,
// crops it again from the stored ratio and type, then repeats the mirroring if the flag is set.
void FaceItem::encodeWithCoder(KeyedArchiver& coder) const {
  coder.encodeString(stored::kFaceNameKey, galleryName);
  coder.encodeInt32(stored::kFaceTypeKey, isBuiltIn ? 1 : 0);
  coder.encodeFloat(stored::kFaceCropRatioKey, cropRatio);
  coder.encodeInt32(stored::kFaceCropTypeKey, storedCropType());
  coder.encodeFloat(stored::kFaceStillTimeKey, keepTime);
  coder.encodeFloat(stored::kFaceTransitionTimeKey, transformTime);
  coder.encodeInt32(stored::kFaceMirroredKey, flipped ? 1 : 0);
  if (origin.taken) coder.encodeInt64(stored::kFaceDateTakenKey, *origin.taken);
  // The size is written as a pair or not at all, since storedOrigin ignores one side without the
  // other.
  if (origin.width > 0 && origin.height > 0) {
    coder.encodeInt32(stored::kFacePhotoWidthKey, origin.width);
    coder.encodeInt32(stored::kFacePhotoHeightKey, origin.height);
  }
}

std::int32_t FaceItem::storedCropType() const {
  // A float holds INT32_MAX only as 2^31, one beyond the range: a plain cast
  // would be undefined.
  return json_numbers::toInt32(static_cast<double>(cropType));
}

// Both arrays must hold at least num entries; zero or a negative num gives an empty list.
std::vector<cv::Point2d> FaceItem::pointsArray(const float* x, const float* y, int num) {
  std::vector<cv::Point2d> out;
  out.reserve(num > 0 ? static_cast<std::size_t>(num) : 0);
  for (int i = 0; i < num; ++i) out.emplace_back(static_cast<double>(x[i]), static_cast<double>(y[i]));
  return out;
}

std::vector<cv::Point2d> FaceItem::readPointArray(std::int32_t flag, const FaceModeCrop& mode) const {
  int n = (mode.facemode == FaceMode::Face && flag == 0) ? 63 : 70;
  return pointList(sourcePoints, n);
}

// The counterpart of pointsOfList: five nose places (27, 28, 29, 32, 34) carry points 63 to 65 and
// the eye centres, and the forehead fills 63 to 69. Values are read from the untouched points, not
// the local copy, so overwriting 63 to 65 with the forehead cannot spoil what 27 to 29 received.
std::vector<cv::Point2d> FaceItem::pointList(const mm& points, int count) {
  float x[160];
  float y[160];
  std::memcpy(x, points.x, sizeof x);
  std::memcpy(y, points.y, sizeof y);
  auto take = [&](int to, int from) {
    x[to] = points.x[from];
    y[to] = points.y[from];
  };
  take(27, 63);
  take(28, 64);
  take(29, 65);
  take(32, landmark::kLeftEyeCentre);
  take(34, landmark::kRightEyeCentre);
  for (int i = 0; i < 7; ++i) take(63 + i, landmark::kForeheadFirst + i);
  return pointsArray(x, y, std::clamp(count, 0, 160));
}

// 2.5 stays 2.5, while 75 or infinity becomes 60.
float storedSeconds(double seconds) {
  if (!(seconds > 0.0)) return 0.0f;  // negative, zero or not a number
  return seconds < kMaxFaceSeconds ? static_cast<float>(seconds) : kMaxFaceSeconds;
}

fs::path FaceItem::docDir() { return paths::documentsDir(); }

fs::path FaceItem::facePath(int kind) {
  if (kind == 0) return docDir();
  return paths::resourceDir() / stored::kGalleryBundle;
}

fs::path FaceItem::fallbackPath() { return paths::resourceDir() / stored::kSampleProjectBundle; }

bool FaceItem::saveToFile(const FaceModeCrop& mode, bool recordInList) {
  if (!galleryName) {
    // The name is taken by linking the finished picture to it (link() fails
    // when the name exists), so two processes saving faces in the same second
    // never share one, and a name in the folder always has its whole picture.
    const fs::path dir = docDir();
    const bool withPicture = !isStored && sourcePicture;
    std::string error;
    std::optional<StagedFile> picture;
    // The picture is encoded and staged once, before the loop, so another attempt at a name
    // repeats only the claim.
    if (withPicture) {
      Bytes jpg = sourcePicture.jpegData(0.85);
      if (jpg.empty()) return false;
      picture = StagedFile::create(dir / "face.jpg", error);
      if (!picture || !picture->write(jpg, error) || !picture->finish(error)) {
        logLine("face not saved: %s", error.c_str());
        return false;
      }
    }
    for (int attempt = 0; attempt < 1000 && !galleryName; ++attempt) {
      std::string name = makeTimeName();
      const fs::path file = dir / (name + stored::kPictureExt);
      Claim claim = picture ? picture->commitNew(file, error) : claimName(file, error);
      if (claim == Claim::Failed) {
        logLine("face not saved: %s", error.c_str());
        return false;
      }
      if (claim == Claim::Taken) galleryName = name;
    }
    if (!galleryName) return false;
    // Keeps writeFiles below from encoding and writing the same picture a second time.
    if (withPicture) isStored = true;
  }
  return writeFiles(mode, recordInList);
}

// The point file goes first, the reverse of writing, so a removal cut short does not leave a point
// file without its picture. A file that is already missing is no error.
void FaceItem::removeFiles() const {
  if (!galleryName || !paths::isSingleComponent(*galleryName)) return;
  std::error_code ec;
  for (const char* suffix : {stored::kPointExt, stored::kThumbnailSuffix, stored::kPictureExt}) fs::remove(docDir() / (*galleryName + suffix), ec);
}

// Uses the name as given, without the exclusive claim saveToFile makes for a new one.
bool FaceItem::saveToFileNamed(const std::string& name, const FaceModeCrop& mode) {
  galleryName = name;
  return writeFiles(mode);
}

bool FaceItem::writeFiles(const FaceModeCrop& mode, bool recordInList) {
  if (!galleryName || !paths::isSingleComponent(*galleryName)) return false;
  const fs::path dir = docDir();
  const std::string& name = *galleryName;

  // The point file goes last: a face whose point file is there has its
  // picture too, even when the process dies half-way through.
  if (!isStored && sourcePicture) {
    Bytes jpg = sourcePicture.jpegData(0.85);
    if (jpg.empty() || !writeFileAtomic(dir / (name + stored::kPictureExt), jpg)) return false;
  }
  isStored = true;

  // Without a crop picture no thumbnail is written, and enumFaces leaves out faces that lack one.
  if (cropImage) {
    int w = cropImage.width();
    int h = cropImage.height();
    int s = static_cast<int>(std::lround(static_cast<double>(std::min(w, h))));
    // The square is centred: a 300 x 400 crop gives s = 300 at offset (0, 50).
    Image square = cropImage.cropped(cv::Rect((w - s) / 2, (h - s) / 2, s, s));
    Image thumb = square.limitSize(200);
    Bytes jpg = thumb.jpegData(0.7);
    if (jpg.empty() || !writeFileAtomic(dir / (name + stored::kThumbnailSuffix), jpg)) return false;
  }

  float defaultRatio = mode.cropRatio;
  // With a default of 0.8, a crop ratio of 0.6 is stored as 0.75. A default of zero gives NaN
  // rather than a division by zero.
  float relative = defaultRatio != 0.0f ? cropRatio / defaultRatio : NAN;
  if (!writePointFile(dir / (name + stored::kPointExt), sourcePoints, relative)) return false;

  // Comes after the point file, so the list gains no entry for a failed save; a list that cannot
  // be updated does not fail the save.
  if (recordInList) recordInFaceList();
  return true;
}

void FaceItem::recordInFaceList() {
  if (!galleryName || !photoFile) return;
  const fs::path file = docDir() / kListJsonName;
  nlohmann::ordered_json list = nlohmann::ordered_json::object();
  std::error_code ec;
  // symlink_status does not follow links, so a dangling link counts as present and ends in the
  // unreadable case below. A missing or empty file starts a new list.
  if (fs::exists(fs::symlink_status(file, ec)) && !fs::is_empty(file, ec)) {
    // A list that cannot be read is kept as it is, not replaced by one
    // holding only this face.
    auto bytes = readWholeFile(file, 64u << 20);
    auto parsed = bytes ? parseJsonBounded<nlohmann::ordered_json>(*bytes) : nlohmann::ordered_json();
    if (!bytes || parsed.is_discarded() || !parsed.is_object()) {
      logLine("%s cannot be read; left as it is, without face %s", file.c_str(), galleryName->c_str());
      return;
    }
    list = std::move(parsed);
  }
  // A photo already in the list now points to this face; other entries keep their value and order.
  list[*photoFile] = *galleryName;
  std::string text;
  try {
    text = list.dump(2);
  } catch (const nlohmann::json::exception&) {
    return;  // not serialisable (for example invalid UTF-8): keep the old file
  }
  if (!text.empty()) writeFileAtomic(file, text);
}

}  // namespace fyrnel

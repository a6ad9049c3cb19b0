// Decoding an archived face and the edits that end in a new crop: taking the
// point editor's list back, mirroring, re-cropping after mode changes.
#include <cstdint>
#include <cstring>
#include <optional>
#include <utility>

#include <opencv2/core.hpp>

#include "face/FaceItem.h"
#include "platform/Log.h"
#include "platform/Paths.h"
#include "platform/StoredNames.h"

namespace fyrnel {
namespace {

// Left-right pairs of the landmark layout; every other point mirrors onto itself.
constexpr std::pair<int, int> kMirrorPairs[] = {
    {0, 16},   {1, 15},   {2, 14},   {3, 13},   {4, 12},   {5, 11},   {6, 10},   {7, 9},
    {17, 26},  {18, 25},  {19, 24},  {20, 23},  {21, 22},  {36, 45},  {37, 44},  {38, 43},
    {39, 42},  {40, 47},  {41, 46},  {31, 35},  {32, 34},  {48, 54},  {49, 53},  {50, 52},
    {55, 59},  {56, 58},  {60, 62},  {63, 65},  {66, 67},  {120, 126}, {121, 125}, {122, 124},
};

// The largest side a stored photo size may have; anything else reads as unknown.
constexpr std::int64_t kMaxPhotoSide = 1 << 17;

// The integer stored under `key`; none when absent or not an integer.
std::optional<std::int64_t> storedInteger(const KeyedUnarchiver& coder, const char* key) {
  const auto it = coder.json().find(key);
  if (it == coder.json().end() || !(it->is_number_integer() || it->is_number_unsigned())) return std::nullopt;
  if (it->is_number_unsigned() && it->get<std::uint64_t>() > static_cast<std::uint64_t>(INT64_MAX)) return std::nullopt;
  return it->get<std::int64_t>();
}

// What the archive says of the photo the face was made from.
PhotoOrigin storedOrigin(const KeyedUnarchiver& coder) {
  PhotoOrigin origin;
  origin.taken = storedInteger(coder, stored::kFaceDateTakenKey);
  const std::optional<std::int64_t> w = storedInteger(coder, stored::kFacePhotoWidthKey);
  const std::optional<std::int64_t> h = storedInteger(coder, stored::kFacePhotoHeightKey);
  if (w && h && *w > 0 && *h > 0 && *w <= kMaxPhotoSide && *h <= kMaxPhotoSide) {
    origin.width = static_cast<int>(*w);
    origin.height = static_cast<int>(*h);
  }
  return origin;
}

}  // namespace

std::shared_ptr<FaceItem> FaceItem::initWithCoder(const KeyedUnarchiver& coder, const MorphSettings& settings) {
  std::optional<std::string> name = coder.decodeString(stored::kFaceNameKey);
  std::shared_ptr<FaceItem> face = name ? loadStored(*name, coder.decodeInt32(stored::kFaceTypeKey), settings) : nullptr;
  if (!face) {
    logLine("archived face %s: its files cannot be loaded", name ? name->c_str() : "(no name)");
    return std::make_shared<FaceItem>();
  }
  face->adjustRatioFromStored(coder.decodeFloat(stored::kFaceCropRatioKey), coder.decodeInt32(stored::kFaceCropTypeKey),
                              settings.face);
  // A damaged or foreign archive must not make a morph endless or negative.
  face->keepTime = storedSeconds(coder.decodeDouble(stored::kFaceStillTimeKey));
  face->transformTime = storedSeconds(coder.decodeDouble(stored::kFaceTransitionTimeKey));
  if (coder.decodeInt32(stored::kFaceMirroredKey) != 0) face->flip(settings);
  face->origin = storedOrigin(coder);
  return face;
}

void FaceItem::writePointArray(const std::vector<cv::Point2d>& list, const FaceModeCrop& mode) {
  const std::size_t n = list.size();
  if (n != 63 && n != 70) {
    logLine("point list of %zu entries ignored: 63 or 70 expected", n);
    return;
  }
  sourcePoints = pointsOfList(list, sourcePoints);

  adjustRatioFromStored(cropRatio, storedCropType(), mode);
  if (!isBuiltIn) saveToFile(mode);
}

mm FaceItem::pointsOfList(const std::vector<cv::Point2d>& list, const mm& base) {
  const std::size_t n = list.size();
  if (n != 63 && n != 70) return base;
  mm p = base;
  for (std::size_t i = 0; i < n; ++i) {
    p.x[i] = static_cast<float>(list[i].x);
    p.y[i] = static_cast<float>(list[i].y);
  }
  if (n == 70) {
    for (int i = 0; i < 7; ++i) {
      p.x[landmark::kForeheadFirst + i] = p.x[63 + i];
      p.y[landmark::kForeheadFirst + i] = p.y[63 + i];
    }
  }
  auto move = [&](int to, int from) {
    p.x[to] = p.x[from];
    p.y[to] = p.y[from];
  };
  // The list carries the inner lower lip and the eye centres in the nose's places.
  move(63, 27);
  move(64, 28);
  move(65, 29);
  move(66, 32);
  move(67, 34);
  // The nose follows from the points around it.
  p.x[32] = (p.x[31] + p.x[33]) * 0.5f;
  p.y[32] = (p.y[31] + p.y[33]) * 0.5f;
  p.x[34] = (p.x[33] + p.x[35]) * 0.5f;
  p.y[34] = (p.y[33] + p.y[35]) * 0.5f;
  p.x[27] = (p.x[21] + p.x[22] + p.x[39] + p.x[42]) * 0.25f;
  p.y[27] = (p.y[21] + p.y[22] + p.y[39] + p.y[42]) * 0.25f;
  p.x[28] = p.x[39] + p.x[42] - p.x[27];
  p.y[28] = p.y[39] + p.y[42] - p.y[27];
  p.x[29] = (p.x[28] + p.x[30]) * 0.5f;
  p.y[29] = (p.y[28] + p.y[30]) * 0.5f;
  return p;
}

void FaceItem::flip(const MorphSettings& settings) {
  flipped = !flipped;
  const float W = static_cast<float>(sourcePicture.width());
  if (sourcePicture) {
    cv::Mat mirrored;
    cv::flip(sourcePicture.pixels(), mirrored, 1);
    Image again = Image::fromPixelsAsJpeg(mirrored, 0.9, sourcePicture.cache());
    sourcePicture = again ? again : Image::fromPixels(mirrored, sourcePicture.cache());
    if (Image kept = sourcePicture.keptInWorkFile(paths::tempDir())) sourcePicture = kept;
  }
  sourcePoints = mirroredPoints(sourcePoints, W);
  adjustRatio(cropRatio, settings.screenMode, settings.face);
}

mm FaceItem::mirroredPoints(const mm& points, float width) {
  mm mirrored = points;
  for (int i = 0; i < 256; ++i) mirrored.x[i] = width - points.x[i];
  mm p = mirrored;
  for (auto [a, b] : kMirrorPairs) {
    p.x[a] = mirrored.x[b];
    p.y[a] = mirrored.y[b];
    p.x[b] = mirrored.x[a];
    p.y[b] = mirrored.y[a];
  }
  return p;
}

void FaceItem::reCreate(const MorphSettings& settings) {
  adjustRatio(settings.face.cropRatio * cropRatioScale, settings.screenMode, settings.face);
}

}  // namespace fyrnel

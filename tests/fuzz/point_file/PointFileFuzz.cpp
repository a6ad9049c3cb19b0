// The point file: decoded on its own, and read as a stored face beside its
// picture, cropped, mirrored and re-cropped in the modes the extra bytes pick.
#include "FuzzSupport.h"
#include "face/FacePoints.h"
#include "face/PointFile.h"

using namespace fyrnel;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const fuzz::Sandbox& box = fuzz::sandbox();
  std::span<const std::uint8_t> bytes(data, size);
  auto points = decodePointFile(bytes);
  FUZZ_CHECK(points.has_value() == (size >= kPointFileSize));
  if (points) {
    float r = relativeCropRatio(*points);
    FUZZ_CHECK(!std::isnan(r));
    Bytes again = encodePointFile(*points, points->x[landmark::kRelativeCropRatio]);
    FUZZ_CHECK(again.size() == kPointFileSize && std::equal(again.begin(), again.end(), data));
  }

  // Bytes after the block are ignored by the reader; the harness takes the
  // face mode and screen mode from them, as stored numbers.
  const FaceMode faceMode = faceModeFromStored(size > kPointFileSize ? data[kPointFileSize] % 3 : 0);
  const ScreenMode screenMode = screenModeFromStored(size > kPointFileSize + 1 ? data[kPointFileSize + 1] % 3 : 0);
  const MorphSettings settings = fuzz::settingsIn(faceMode, screenMode);
  // The picture "a.jpg" of the sandbox gets this point file beside it as "p".
  static const bool linked = [&] {
    std::filesystem::copy_file(box.documents / "a.jpg", box.documents / "p.jpg");
    return true;
  }();
  (void)linked;
  fuzz::putFile(box.documents / "p.pt", data, size);
  FaceRef face = FaceItem::loadStored("p", 0, settings);
  FUZZ_CHECK(!face || (points && landmarksAreFinite(*points)));
  if (!points) {
    FUZZ_CHECK(face == nullptr);
    // The rest of the way with the input padded to a whole block.
    Bytes block(data, data + size);
    block.resize(kPointFileSize, 0);
    fuzz::putFile(box.documents / "p.pt", block.data(), block.size());
    face = FaceItem::loadStored("p", 0, settings);
  }
  if (!face) return 0;
  fuzz::checkFace(*face);
  face->flip(settings);
  fuzz::checkFace(*face);
  face->reCreate(settings);
  fuzz::checkFace(*face);
  FUZZ_CHECK(face->readPointArray(1, settings.face).size() == 70);
  (void)face->faceRect(1, settings.face);
  return 0;
}

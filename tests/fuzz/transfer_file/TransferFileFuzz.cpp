// The 68-point transfer file: read through the detector's adapter and
// imported as a stored face beside a picture.
#include "FuzzSupport.h"
#include "detect/LandmarkDetector.h"
#include "face/FacePoints.h"
#include "face/PointFile.h"

using namespace fyrnel;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const fuzz::Sandbox& box = fuzz::sandbox();
  static const bool picture = [&] {
    std::filesystem::copy_file(box.documents / "a.jpg", box.input / "t.jpg");
    return true;
  }();
  (void)picture;
  const auto file = box.input / "t.pt";
  fuzz::putFile(file, data, size);

  const MorphSettings settings = fuzz::settingsIn(FaceMode::Face, ScreenMode::Square);
  std::optional<Landmarks> read = readTransferPoints(file);
  FUZZ_CHECK(!read || size == sizeof(Landmarks));
  if (read) FUZZ_CHECK(read->count == 66);
  if (size != sizeof(Landmarks)) {
    FUZZ_CHECK(FaceItem::createFromTransfer(file, box.input / "t.jpg", "t", settings) == nullptr);
    // The rest of the way with the input cut or padded to the right length.
    Bytes whole(data, data + std::min(size, sizeof(Landmarks)));
    whole.resize(sizeof(Landmarks), 0);
    fuzz::putFile(file, whole.data(), whole.size());
    size = whole.size();
  }

  std::error_code ec;
  std::filesystem::remove(box.documents / "t.pt", ec);
  FaceRef face = FaceItem::createFromTransfer(file, box.input / "t.jpg", "t", settings);
  FUZZ_CHECK(!face || size == sizeof(Landmarks));
  if (!face) {
    // Nothing is stored for a file that is refused.
    FUZZ_CHECK(!std::filesystem::exists(box.documents / "t.pt"));
    return 0;
  }
  fuzz::checkFace(*face);
  FUZZ_CHECK(face->galleryName == "t");
  auto stored = readPointFile(box.documents / "t.pt");
  FUZZ_CHECK(stored && landmarksAreFinite(*stored));
  return 0;
}

// Keyed archives of single objects: a face as projects store it (decoded
// from its stored files with the archived settings) and a project summary
// (N.inf) as the project list shows it.
#include "FuzzSupport.h"
#include "project/ProjectStore.h"
#include "project/ProjectSummary.h"

using namespace fyrnel;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const fuzz::Sandbox& box = fuzz::sandbox();
  const MorphSettings settings = fuzz::settingsIn(faceModeFromStored(size > 0 ? data[0] % 3 : 0),
                                                 screenModeFromStored(size > 1 ? data[1] % 3 : 0));
  auto coder = KeyedUnarchiver::fromText(std::string_view(reinterpret_cast<const char*>(data), size));
  if (coder) {
    FaceRef face = FaceItem::initWithCoder(*coder, settings);
    FUZZ_CHECK(face != nullptr);
    fuzz::checkFace(*face);
    std::string again = KeyedArchiver::archivedText(*face);
    FUZZ_CHECK(KeyedUnarchiver::fromText(again).has_value());
    if (auto info = ProjectSummary::initWithCoder(*coder)) (void)ProjectStore::durationText(info->fd);
  }
  fuzz::putFile(box.documents / "i.inf", data, size);
  if (auto shown = ProjectStore(box.documents).summary("i")) {
    FUZZ_CHECK(shown->count("photo") == 1 && shown->count("duration") == 1);
  }
  return 0;
}

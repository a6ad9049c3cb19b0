// A project's record file (N.dat, a keyed archive): loaded as the store
// loads it and used as rendering it would use it.
#include "FuzzSupport.h"
#include "project/ProjectStore.h"

using namespace fyrnel;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const fuzz::Sandbox& box = fuzz::sandbox();
  const MorphSettings settings = fuzz::settingsIn(FaceMode::Face, ScreenMode::Square);
  fuzz::putFile(box.documents / "p.dat", data, size);
  if (auto project = ProjectStore(box.documents).load("p", settings)) fuzz::useProject(*project);
  return 0;
}

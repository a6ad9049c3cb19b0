// The older JSON form of a project (N.js), read when N.dat is missing.
#include "FuzzSupport.h"
#include "project/ProjectStore.h"

using namespace fyrnel;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const fuzz::Sandbox& box = fuzz::sandbox();
  const MorphSettings settings = fuzz::settingsIn(FaceMode::Face, ScreenMode::Square);
  fuzz::putFile(box.documents / "j.js", data, size);
  std::shared_ptr<Project> project = ProjectStore(box.documents).load("j", settings);
  if (!project) return 0;
  FUZZ_CHECK(!project->faces.empty());
  for (const FaceRef& face : project->faces) FUZZ_CHECK(face && face->sourcePicture);
  fuzz::useProject(*project);
  return 0;
}

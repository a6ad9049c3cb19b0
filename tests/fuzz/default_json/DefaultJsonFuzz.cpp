// "default.json", the built-in sample set, read from the resources.
#include "FuzzSupport.h"
#include "face/SampleFaces.h"

using namespace fyrnel;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const fuzz::Sandbox& box = fuzz::sandbox();
  const MorphSettings settings = fuzz::settingsIn(FaceMode::WholePhoto, ScreenMode::Portrait);
  // Has to be in place before loadSampleFaces runs, and replaces the file left by the previous
  // input.
  fuzz::putFile(box.resources / "default.json", data, size);
  std::optional<std::string> music;
  double start = 0;
  std::vector<FaceRef> faces = loadSampleFaces(settings, &music, &start);
  for (const FaceRef& face : faces) {
    FUZZ_CHECK(face && face->sourcePicture);
    fuzz::checkFace(*face);
  }
  // Music belongs to a loaded set: when no face comes back, the music output must still be unset.
  if (faces.empty()) FUZZ_CHECK(!music.has_value());
  // A project is built only around at least one face.
  if (!faces.empty()) {
    Project project;
    project.faces = faces;
    fuzz::useProject(project);
  }
  return 0;
}

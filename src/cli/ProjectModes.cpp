#include "cli/ProjectModes.h"

#include "settings/Settings.h"

namespace fyrnel::cli {

std::optional<Modes> modesNamed(const std::string& name) {
  if (name == "portrait") return Modes{2, 2};
  if (name == "landscape") return Modes{2, 1};
  if (name == "headshot") return Modes{0, 0};
  if (name == "face") return Modes{1, 0};
  return std::nullopt;
}

MorphSettings applyProjectModes(FaceProj& project, MorphSettings settings) {
  settings.setFaceMode(faceModeFromStored(project.facemode));
  settings.screenMode = project.screenmode;
  for (const FaceRef& face : project.ar) {
    if (face) face->reCreate(settings);
  }
  return settings;
}

}  // namespace fyrnel::cli

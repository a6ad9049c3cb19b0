#include "cli/ProjectModes.h"

#include "cli/Progress.h"
#include "settings/Settings.h"

namespace fyrnel::cli {

std::optional<Modes> modesNamed(const std::string& name) {
  if (name == "portrait") return Modes{2, ScreenMode::Portrait};
  if (name == "landscape") return Modes{2, ScreenMode::Landscape};
  if (name == "headshot") return Modes{0, ScreenMode::Square};
  if (name == "face") return Modes{1, ScreenMode::Square};
  return std::nullopt;
}

std::optional<Modes> modesOption(const std::optional<std::string>& option, Modes fallback) {
  if (!option) return fallback;
  auto modes = modesNamed(*option);
  if (!modes) sayError("--mode must be portrait, landscape, headshot or face, not '" + *option + "'");
  return modes;
}

MorphSettings applyProjectModes(Project& project, MorphSettings settings) {
  settings.setFaceMode(faceModeFromStored(project.facemode));
  settings.screenMode = project.screenmode;
  settings.face.alignEyes = project.aligneyes;
  for (const FaceRef& face : project.ar) {
    if (face) face->reCreate(settings);
  }
  return settings;
}

}  // namespace fyrnel::cli

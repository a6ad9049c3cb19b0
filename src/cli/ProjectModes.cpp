/*
 * Turns mode names into pairs of face and screen mode, and carries a loaded project's modes into
 * the settings. Settings are taken by value, so callers must go on with the returned copy. The
 * project's faces, however, are changed in place.
 */
#include "cli/ProjectModes.h"

#include "cli/Progress.h"
#include "face/SeriesExposure.h"
#include "face/SeriesZoom.h"
#include "settings/Settings.h"

namespace fyrnel::cli {

std::optional<Modes> modesNamed(const std::string& name) {
  if (name == "portrait") return Modes{FaceMode::WholePhoto, ScreenMode::Portrait};
  if (name == "landscape") return Modes{FaceMode::WholePhoto, ScreenMode::Landscape};
  if (name == "headshot") return Modes{FaceMode::Headshot, ScreenMode::Square};
  if (name == "face") return Modes{FaceMode::Face, ScreenMode::Square};
  return std::nullopt;
}

std::optional<Modes> modesOption(const std::optional<std::string>& option, Modes fallback) {
  if (!option) return fallback;
  auto modes = modesNamed(*option);
  if (!modes) sayError("--mode must be portrait, landscape, headshot or face, not '" + *option + "'");
  return modes;
}

MorphSettings applyProjectModes(Project& project, MorphSettings settings) {
  settings.setFaceMode(project.faceMode());
  settings.screenMode = project.screenmode;
  settings.face.alignEyes = project.aligneyes;
  settings.face.edge = project.edge;
  // The settings must be complete before this loop, since each crop is made from them. Fitting and
  // exposure follow because they work on the series as a whole.
  for (const FaceRef& face : project.faces) {
    if (face) face->reCreate(settings);
  }
  fitSeriesInside(project.faces, settings);
  evenSeriesExposure(project.faces, project.matchexposure, settings);
  return settings;
}

}  // namespace fyrnel::cli

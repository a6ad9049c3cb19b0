#pragma once
// The screen and face modes a project is made in, as the command line names
// them, and bringing a loaded project's modes into the settings.
#include <optional>
#include <string>

#include "project/Project.h"

namespace fyrnel::cli {

struct Modes {
  FaceMode faceMode;
  ScreenMode screenMode;
};

// "portrait" (whole picture, 9:16), "landscape" (whole picture, 16:9),
// "headshot" (face with forehead and hair, square), "face" (face, square).
std::optional<Modes> modesNamed(const std::string& name);

// The modes a --mode option names, or `fallback` when it was not given; none
// (after saying why) when it names no mode.
std::optional<Modes> modesOption(const std::optional<std::string>& option, Modes fallback);

// The settings in the project's face and screen mode and eye alignment; the project's faces
// are re-cropped under them, keeping each face's own crop ratio relative to
// the mode's default.
MorphSettings applyProjectModes(Project& project, MorphSettings settings);

}  // namespace fyrnel::cli

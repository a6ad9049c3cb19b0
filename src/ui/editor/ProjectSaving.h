#pragma once
// Writing the project being edited into the project store.
#include <memory>
#include <optional>
#include <string>

#include "project/FaceProj.h"
#include "settings/Settings.h"

namespace editor {

// Writes the project under `name` (a new time-stamp name when none) with the
// screen mode and face mode its record holds (the summary's length follows the
// settings' repeat mode). Returns the name it was written under, or none when
// the project file could not be written. Safe on a worker while nothing else
// changes the project.
std::optional<std::string> writeProject(const std::shared_ptr<fyrnel::FaceProj>& project,
                                        const std::optional<std::string>& name,
                                        const fyrnel::MorphSettings& settings);

}  // namespace editor
